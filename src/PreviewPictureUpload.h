#pragma once

#include "view/IPictureUpload.h"

namespace velto {

// The views' picture uploads through the preview manager.
class PreviewPictureUpload : public IPictureUpload {
  public:
    void send(const std::shared_ptr<rt::BitmapData>& bitmap, const std::string& type,
              const std::string& name, std::optional<int> quality, double scale,
              Callback callback) override;
};

}  // namespace velto
