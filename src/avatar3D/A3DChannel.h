#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/three/Matrix4.h"

namespace velto {

// One node's track of an animation: a 4 x 4 matrix per frame, built on first use.
class A3DChannel {
  public:
    A3DChannel(std::string name, std::vector<float> values);
    const std::string& name() const { return name_; }
    int length() const { return int(values_.size() / 16); }
    // Null outside 0 .. length - 1.
    const rt::Matrix4* getMatrix(int i);

  private:
    std::string name_;
    std::vector<float> values_;
    std::vector<std::optional<rt::Matrix4>> matrices_;
};

}  // namespace velto
