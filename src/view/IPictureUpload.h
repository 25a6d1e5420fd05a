#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "utils/ServiceSlot.h"

namespace rt {
class BitmapData;
}

namespace velto {

// Uploads one picture to the configured image service, as the shell's preview manager does;
// `callback` hears whether the service took it.
class IPictureUpload {
  public:
    using Callback = std::function<void(bool ok)>;

    virtual ~IPictureUpload() = default;
    virtual void send(const std::shared_ptr<rt::BitmapData>& bitmap, const std::string& type,
                      const std::string& name, std::optional<int> quality, double scale,
                      Callback callback) = 0;
};

// Without the shell: nothing is uploaded and every upload fails at once.
class NoPictureUpload : public IPictureUpload {
  public:
    void send(const std::shared_ptr<rt::BitmapData>&, const std::string&, const std::string&,
              std::optional<int>, double, Callback callback) override {
        if (callback) {
            callback(false);
        }
    }
};

using PictureUpload = ServiceSlot<IPictureUpload, NoPictureUpload>;

}  // namespace velto
