#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Result.h"
#include "platform/three/Matrix4.h"

namespace rt {

// The node tracks of a COLLADA animation file: for each animation element, each direct
// source whose id ends with "output" is one track of 4 x 4 matrices (16 numbers each, row by
// row), named after its id up to the first "-". The root may be a whole document or
// library_animations alone.
class ColladaAnimationFile {
  public:
    static constexpr std::size_t MAX_BYTES = 32u << 20;
    static constexpr std::size_t MAX_CHANNELS = 1024;
    static constexpr std::size_t MAX_MATRICES = 20'000;  // per channel
    static constexpr std::size_t MAX_TOTAL_VALUES = 8'000'000;

    struct Channel {
        std::string name;
        // The numbers in file order: the text split at single spaces, a piece that is no
        // number giving NaN and an empty piece 0.
        std::vector<float> values;
        std::size_t matrixCount() const { return values.size() / 16; }
        // Matrix i (from 0), which the caller keeps in range.
        Matrix4 matrix(std::size_t i) const {
            return Matrix4::fromRows(std::span<const float>(values).subspan(16 * i, 16));
        }
    };

    // An error names the file.
    static Result<ColladaAnimationFile> read(std::string_view text, const std::string& fileName);

    const std::vector<Channel>& channels() const { return channels_; }
    std::vector<Channel>& channels() { return channels_; }
    // The first channel's matrix count; 0 without channels.
    std::size_t totalFrames() const {
        return channels_.empty() ? 0 : channels_.front().matrixCount();
    }

  private:
    std::vector<Channel> channels_;
};

}  // namespace rt
