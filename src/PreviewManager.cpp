/*
 * Scales, encodes and posts one bitmap to an address built from a configured template. sendPreview
 * picks the format, asks serviceUrl for the address and encode for the bytes, and passes both to
 * post, for a JPEG one timer event later. Failures and success alike end in finish, which calls
 * whatever callback the shared slot holds. The slot is filled at the start of a send, so an upload
 * has to end before the next begins, or its result goes to the newer callback.
 */
#include "PreviewManager.h"

#include <algorithm>

#include "classes/Player.h"
#include "platform/codec/JpegCodec.h"
#include "platform/codec/PngCodec.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Geometry.h"
#include "platform/net/Url.h"
#include "remoting/CallManager.h"
#include "utils/Config.h"
#include "utils/Log.h"
#include "utils/Updater.h"

namespace velto {

namespace {
PreviewManager::Callback& slot() {
    static PreviewManager::Callback callback;
    return callback;
}

// A text without the word stays as it is, so a template may leave out the pieces it does not need.
void replaceFirst(std::string& text, const std::string& word, const std::string& value) {
    auto pos = text.find(word);
    if (pos != std::string::npos) {
        text.replace(pos, word.size(), value);
    }
}
}  // namespace

void PreviewManager::finish(bool ok) {
    // Called through a copy: the callback may start another upload, which assigns the slot while
    // this function still runs.
    auto cb = slot();
    if (cb) {
        cb(ok);
    }
}

std::string PreviewManager::serviceUrl(const std::string& type, const std::string& name,
                                       const std::string& format) {
    auto tpl = Config::getStr("SEND_IMAGE_SERVICE");
    std::string site = Config::getStr("SITE_URL").value_or("");
    if (!tpl || tpl->empty()) {
        return "";
    }
    std::string url = *tpl;
    // The site goes in unencoded, as its scheme and slashes must survive; the pieces after it are
    // escaped.
    replaceFirst(url, "SITE_URL", site);
    // The words come from callers and the profile: encoded, so they stay one path or query
    // piece each.
    replaceFirst(url, "P_TYPE", rt::Url::encodeComponent(type));
    replaceFirst(url, "P_NAME", rt::Url::encodeComponent(name));
    int uid = Player::me() ? Player::me()->AMFUserId : 0;
    replaceFirst(url, "USER_ID", rt::Url::encodeComponent(std::to_string(uid)));
    replaceFirst(url, "EXTENSION", rt::Url::encodeComponent(format));
    // The template may name another host; the call layer keeps the session key to the
    // service's own origin whatever the address.
    return rt::Url::isHttp(url) ? url : "";
}

rt::ByteArray PreviewManager::encode(const rt::BitmapData& bitmap, const std::string& format,
                                     int quality) {
    rt::Image image(bitmap.width(), bitmap.height());
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Rows lie one after another: at width 4, the pixel x=1, y=2 has index 2 * 4 + 1 = 9.
            image.pixels[static_cast<std::size_t>(y) * image.width + x] = bitmap.getPixel32(x, y);
        }
    }
    auto out =
        format == "jpg" ? rt::JpegCodec::encode(image, quality) : rt::PngCodec::encode(image);
    return out.ok() ? out.value() : rt::ByteArray{};
}

void PreviewManager::sendPreview(const std::shared_ptr<rt::BitmapData>& bitmap,
                                 const std::string& type, const std::string& name,
                                 std::optional<int> quality, double scale, Callback callback) {
    // Stored before the checks, so that refused arguments are reported through finish too.
    slot() = std::move(callback);
    if (!bitmap || name.empty()) {
        Log::info("[PreviewManager::sendPreview] invalid arguments");
        finish(false);
        return;
    }
    std::shared_ptr<rt::BitmapData> source = bitmap;
    // A zero or negative scale keeps the full size. At 0.25, a 3 by 200 picture becomes 1 by 50:
    // 0.75 is cut to 0, then raised to 1.
    if (scale != 1 && scale > 0) {
        int w = std::max(1, static_cast<int>(bitmap->width() * scale));
        int h = std::max(1, static_cast<int>(bitmap->height() * scale));
        source = rt::BitmapData::create(w, h, true, 0);
        source->draw(*bitmap, rt::Matrix::scaling(scale, scale));
    }
    int q = quality ? *quality : Config::getInt("PREVIEW_QUALITY");
    std::string format = Config::getStr("PREVIEW_CONTENT_TYPE").value_or("png");
    if (type == "avatar" || type == "avatardebug") {
        format = "png";
    }
    std::string contentType = format == "jpg" ? "image/jpeg" : "image/" + format;
    std::string url = serviceUrl(type, name, format);
    if (url.empty()) {
        Log::warning("[PreviewManager::sendPreview] no upload address");
        finish(false);
        return;
    }
    if (format == "jpg") {
        // Encoded now, posted on the next frame, as a slower encoder would complete.
        rt::ByteArray bytes = encode(*source, format, q);
        Updater::timer().addEventFromNow(
            0, [url, contentType, bytes] { post(url, contentType, bytes); });
    } else {
        post(url, contentType, encode(*source, "png", q));
    }
}

void PreviewManager::post(const std::string& url, const std::string& contentType,
                          const rt::ByteArray& bytes) {
    // An empty array is how encode tells of a failure.
    if (bytes.empty()) {
        Log::error("[PreviewManager::sendPreview] encoding failed");
        finish(false);
        return;
    }
    CallManager::postData(
        url, rt::Value::bytes(bytes), contentType, [](const rt::Value&) { finish(true); },
        [](const CallError& e) {
            Log::error("[PreviewManager::onError]", e.msg.value_or(""), e.code);
            finish(false);
        });
}

}  // namespace velto
