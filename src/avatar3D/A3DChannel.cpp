/*
 * Cuts a flat list of floats into matrices of 16 values per frame and keeps each one once built;
 * values left over after the last full 16 make no frame.
 */
#include "avatar3D/A3DChannel.h"

#include <span>

namespace velto {

A3DChannel::A3DChannel(std::string name, std::vector<float> values)
    : name_(std::move(name)), values_(std::move(values)) {
    matrices_.resize(std::size_t(length()));
}

const rt::Matrix4* A3DChannel::getMatrix(int i) {
    if (i < 0 || i >= length()) {
        return nullptr;
    }
    auto& slot = matrices_[std::size_t(i)];
    if (!slot) {
        // Frame 2 reads values 32 to 47.
        slot =
            rt::Matrix4::fromRows(std::span<const float>(values_).subspan(16 * std::size_t(i), 16));
    }
    return &*slot;
}

}  // namespace velto
