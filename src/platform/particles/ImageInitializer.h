#pragma once

#include <functional>

#include "platform/particles/Emitter.h"
#include "platform/particles/Initializer.h"

namespace rt {

// Gives each new particle its display image from a factory.
class ImageInitializer : public Initializer {
  public:
    using Factory = std::function<DisplayObjectPtr()>;
    explicit ImageInitializer(Factory make) : make_(std::move(make)) {}
    void initialize(Emitter&, Particle& p) override { p.image = make_(); }

  private:
    Factory make_;
};

}  // namespace rt
