/*
 * Finds, downloads and shows player pictures, over a process-wide cache of widgets held by size
 * and then by id. getPicture builds a widget, caches it and calls load, which picks an address
 * from the ids still held. The reply ends in onLoaded, or in onFailed, which gives up one source
 * and tries the next. fuid_ and lastChance_ carry the progress through the sources, so load and
 * onFailed have to be changed together. The cache shares ownership of its widgets until
 * deletePicture or reset disposes them.
 */
#include "view/ProfilePicture.h"

#include <cstdlib>
#include <map>

#include "classes/social/SocialAPI.h"
#include "platform/codec/JpegCodec.h"
#include "platform/codec/PngCodec.h"
#include "platform/core/StaticResets.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/TweenProps.h"
#include "platform/tween/Tweener.h"
#include "utils/Config.h"
#include "utils/Log.h"
#include "utils/Tools.h"
#include "view/AvatarPictureUrl.h"

namespace velto {

namespace {

// A size of 0 in deletePicture stands for these sizes; a new size constant belongs here too, or
// its widgets would stay cached after such a call.
const int SIZES[] = {ProfilePicture::SIZE_25, ProfilePicture::SIZE_50, ProfilePicture::SIZE_70,
                     ProfilePicture::SIZE_90};

// Per size, the widgets by key.
std::map<int, std::map<std::string, std::shared_ptr<ProfilePicture>>>& cache() {
    // Built on first use, so the order of static initialisation across files does not matter.
    static std::map<int, std::map<std::string, std::shared_ptr<ProfilePicture>>> c;
    return c;
}

[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "ProfilePicture", [] { ProfilePicture::reset(); });

void replaceFirst(std::string& text, const std::string& word, const std::string& value) {
    auto pos = text.find(word);
    if (pos != std::string::npos) {
        text.replace(pos, word.size(), value);
    }
}

// "123" and 123 name the same player.
bool sameId(const std::string& a, const std::string& b) {
    if (a == b) {
        return true;
    }
    // Both strings must be numbers to their last character: "7" and "007" match, "7" and "7a" do
    // not.
    char* endA = nullptr;
    char* endB = nullptr;
    double x = std::strtod(a.c_str(), &endA), y = std::strtod(b.c_str(), &endB);
    return !a.empty() && !b.empty() && *endA == '\0' && *endB == '\0' && x == y;
}

// A user id of "0" means no user, the same as an empty one.
bool hasId(const std::string& id) {
    return !id.empty() && id != "0";
}

std::shared_ptr<rt::BitmapData> decode(const std::string& bytes) {
    auto data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // JPEG data starts with the bytes ff d8; everything else goes to the PNG decoder. The size is
    // tested first so that short replies are not read past their end.
    bool jpeg = bytes.size() > 2 && data[0] == 0xff && data[1] == 0xd8;
    auto image =
        jpeg ? rt::JpegCodec::decode(data, bytes.size()) : rt::PngCodec::decode(data, bytes.size());
    if (!image.ok() || image.value().width <= 0 || image.value().height <= 0) {
        return nullptr;
    }
    const rt::Image& i = image.value();
    return rt::BitmapData::fromPixels(i.width, i.height, i.pixels.data());
}

}  // namespace

std::shared_ptr<ProfilePicture> ProfilePicture::getPicture(const std::string& fuid,
                                                           const std::string& userId, int size) {
    if (fuid.empty() && !hasId(userId)) {
        return std::shared_ptr<ProfilePicture>(new ProfilePicture("", "", size));
    }
    // The same choice must be made by whoever calls deletePicture: a widget made with both ids is
    // filed under the social id alone.
    std::string key = fuid.empty() ? userId : fuid;
    auto& bySize = cache()[size];
    auto it = bySize.find(key);
    if (it != bySize.end()) {
        return it->second;
    }
    auto widget = std::shared_ptr<ProfilePicture>(new ProfilePicture(fuid, userId, size));
    bySize[key] = widget;
    // load uses shared_from_this, so it can run only once a shared_ptr owns the widget, never from
    // the constructor.
    widget->load();
    return widget;
}

void ProfilePicture::deletePicture(const std::string& key, int size) {
    if (key.empty()) {
        return;
    }
    if (size == 0) {
        for (int s : SIZES) {
            deletePicture(key, s);
        }
        return;
    }
    auto& bySize = cache()[size];
    auto it = bySize.find(key);
    if (it == bySize.end()) {
        return;
    }
    // Keeps the widget alive after the erase, since dispose and the user id are still needed.
    auto widget = it->second;
    bySize.erase(it);
    widget->dispose();
    // A widget filed under a social id with user id "42" also clears "42" at the listed sizes. One
    // filed under its own user id matches the key, which ends the recursion.
    if (hasId(widget->userId_) && !sameId(widget->userId_, key)) {
        deletePicture(widget->userId_, 0);
    }
}

void ProfilePicture::reset() {
    for (auto& [size, widgets] : cache()) {
        for (auto& [key, widget] : widgets) {
            widget->dispose();
        }
    }
    cache().clear();
}

ProfilePicture::ProfilePicture(std::string fuid, std::string userId, int size)
    : SymbolClip("mcProfilePicture"),
      size_(size),
      fuid_(std::move(fuid)),
      userId_(std::move(userId)) {
    // Size 70 picks the frame "S70". A size without its own frame uses "S50", while size_ keeps
    // the requested value for the download and the scaling.
    std::string label = "S" + std::to_string(size);
    if (!hasLabel(label)) {
        label = "S50";
    }
    gotoAndStop(label);
    clipAnonym_ = bind<rt::MovieClip>("clipAnonym");
    containerPic_ = bind<rt::MovieClip>("container_pic");
    clipAnonym_->gotoAndStop(label);
}

ProfilePicture::~ProfilePicture() {
    if (request_) {
        request_->cancel();
    }
}

bool ProfilePicture::load(std::string url) {
    std::string sz = std::to_string(size_);
    if (url.empty() && !fuid_.empty()) {
        url = SocialAPI::getProfilePictureUrl(fuid_).value_or("");
        if (url.empty()) {
            url = Config::getStr("SOCIAL_PICTURE_URL").value_or("");
            replaceFirst(url, "FUID", fuid_);
        }
        if (!url.empty()) {
            // At size 50 a plain address gains "?width=50&height=50"; one that already has a query
            // gains "&width=50&height=50".
            url += (url.find('?') == std::string::npos ? "?" : "&") + std::string("width=") + sz +
                   "&height=" + sz;
        }
    }
    // Also reached with a social id when neither SocialAPI nor the configuration gave an address.
    if (url.empty() && hasId(userId_)) {
        int uid = std::atoi(userId_.c_str());
        url = AvatarPictureUrl::thumbnail(uid, size_) + "?width=" + sz + "&height=" + sz +
              "&userId=" + userId_;
    }
    if (url.empty()) {
        return false;
    }
    // Stays hidden during the download; onFailed shows it again once the sources run out.
    clipAnonym_->setVisible(false);
    requested_ = url;
    if (!request_) {
        request_ = std::make_shared<TimedRequest>();
    }
    rt::HttpRequest request;
    request.url = url;
    request.maxReplyBytes = Tools::MAX_BITMAP_BYTES;
    // The callback holds the widget weakly, so a pending download does not keep it alive.
    std::weak_ptr<ProfilePicture> weak =
        std::static_pointer_cast<ProfilePicture>(shared_from_this());
    request_->send(std::move(request), TimedRequest::DOWNLOAD_TIMEOUT_MS,
                   [weak](const rt::HttpResponse& r) {
                       auto self = weak.lock();
                       if (!self) {
                           return;
                       }
                       // The status is not read: what is no picture fails as one.
                       auto data = r.ok() ? decode(r.body) : nullptr;
                       if (data) {
                           self->onLoaded(rt::Bitmap::create(data));
                       } else {
                           self->onFailed();
                       }
                   });
    return true;
}

void ProfilePicture::onFailed() {
    if (!fuid_.empty()) {
        Log::warning("[ProfilePicture] no social picture for", fuid_);
        // Clearing the id makes load skip the social source and go on to the user id. The cache
        // key is not changed by this.
        fuid_.clear();
        if (!load()) {
            clipAnonym_->setVisible(true);
        }
        return;
    }
    Log::warning("[ProfilePicture] no picture at", requested_);
    auto tpl = Config::getStr("THUMB_IMAGE_URL");
    // The template is tried once per widget: lastChance_ is set before the load, so a second
    // failure falls through to the anonymous figure.
    if (!lastChance_ && hasId(userId_) && tpl && !tpl->empty()) {
        std::string url = *tpl;
        std::string sz = std::to_string(size_);
        replaceFirst(url, "USER_ID", userId_);
        replaceFirst(url, "P_WIDTH", sz);
        replaceFirst(url, "P_HEIGHT", sz);
        replaceFirst(url, "SITE_URL", Config::getStr("SITE_URL").value_or(""));
        lastChance_ = true;
        load(url);
        return;
    }
    clipAnonym_->setVisible(true);
}

void ProfilePicture::onLoaded(const std::shared_ptr<rt::Bitmap>& bitmap) {
    clipAnonym_->setVisible(false);
    if (picture_) {
        containerPic_->removeChild(picture_);
    }
    picture_ = bitmap;
    bitmap->setSmoothing(true);
    double w = bitmap->width(), h = bitmap->height();
    // The longer side is fitted to size_ and the picture centred on the container's origin. At
    // size 50 a 200 by 100 picture gets scale 0.25, x -25 and y -12.5.
    double scale = size_ / (w > h ? w : h);
    if (scale != 1) {
        bitmap->setScaleX(scale);
        bitmap->setScaleY(scale);
    }
    bitmap->setX(-w * scale / 2);
    bitmap->setY(-h * scale / 2);
    containerPic_->addChild(bitmap);
    containerPic_->setAlpha(0);
    rt::Tweener::to(time_, containerPic_, 0.3, rt::prop::ALPHA, 1.0);
}

// Leaves the cache alone, so deletePicture and reset drop the entry themselves. The widget must
// still be owned by a shared_ptr here, because leaving the parent calls shared_from_this.
void ProfilePicture::dispose() {
    if (request_) {
        request_->cancel();
    }
    time_.end();
    if (picture_) {
        containerPic_->removeChild(picture_);
        picture_.reset();
    }
    if (auto* p = parent()) {
        p->removeChild(shared_from_this());
    }
}

}  // namespace velto
