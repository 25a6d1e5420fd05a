#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/core/Result.h"
#include "platform/core/Value.h"

namespace rt {

// Builds a ZIP archive in memory, every entry deflated.
class ZipWriter {
  public:
    void add(std::string name, ByteArray data) {
        entries_.emplace_back(std::move(name), std::move(data));
    }
    // The archive's bytes; fails on an empty or duplicate name.
    Result<ByteArray> finish() const;

    // An archive of one deflated entry.
    static Result<ByteArray> single(std::string name, ByteArray data) {
        ZipWriter w;
        w.add(std::move(name), std::move(data));
        return w.finish();
    }

  private:
    std::vector<std::pair<std::string, ByteArray>> entries_;
};

}  // namespace rt
