#pragma once

#include <string>
#include <vector>

namespace velto {

// A named way of rendering an avatar into 2D: one entry for each 2D animation made.
class AvatarRenderPreset {
  public:
    struct Entry {
        std::string name3d;  // the model's 3D animation
        std::string name2d;  // the name it plays under
        double precision = 1;
        std::string emotion = "NORMAL";
        double scaleX = 1, scaleY = 1;  // of a 100 x 300 frame
        double cut = 1;                 // the share of the frame's height kept from the top
        int frameWidth() const { return int(100 * scaleX); }
        int frameHeight() const { return int(300 * scaleY); }
    };

    // The entries of a preset, empty for a name outside the table; "public" followed by 2 or 3
    // is drawn here for "pupitre". At low quality every entry is a single frame.
    static std::vector<Entry> entries(const std::string& name, bool lowQuality);
};

}  // namespace velto
