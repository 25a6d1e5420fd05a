#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Value.h"

namespace rt {
class BitmapData;
}

namespace velto {

// Uploads one image (avatar pictures, the private-game image, a report's screenshot) to the
// configured image service. One upload at a time: the callback slot is shared.
class PreviewManager {
  public:
    using Callback = std::function<void(bool ok)>;

    static void sendPreview(const std::shared_ptr<rt::BitmapData>& bitmap, const std::string& type,
                            const std::string& name, std::optional<int> quality = std::nullopt,
                            double scale = 1, Callback callback = {});

    // The upload address for these words, or "" when the template is missing or the address
    // is no http or https address.
    static std::string serviceUrl(const std::string& type, const std::string& name,
                                  const std::string& format);
    // The pixels as the encoder takes them.
    static rt::ByteArray encode(const rt::BitmapData& bitmap, const std::string& format,
                                int quality);

  private:
    static void post(const std::string& url, const std::string& contentType,
                     const rt::ByteArray& bytes);
    static void finish(bool ok);
};

}  // namespace velto
