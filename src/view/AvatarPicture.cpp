/*
 * Runs two flows over one shared state. Loading answers from a cache kept per user and type; on a
 * miss it downloads the picture, stores it and calls itself again to answer from the cache. Saving
 * renders the local player, draws the first frame of each listed pose and uploads them in turn,
 * each answer starting the next, until one callback tells the overall result. A fully successful
 * save sets the "avatarSaved" option, which makes later downloads of the local player's pictures
 * ask for a reload.
 */
#include "view/AvatarPicture.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "avatar3D/Avatar2D.h"
#include "avatar3D/AvatarRenderer.h"
#include "classes/Player.h"
#include "platform/core/StaticResets.h"
#include "platform/display/BitmapData.h"
#include "platform/render/DrawToBitmap.h"
#include "utils/AssetManager.h"
#include "utils/LocalStorage.h"
#include "utils/Log.h"
#include "view/AvatarPictureUrl.h"
#include "view/IPictureUpload.h"

namespace velto {

namespace {

// The poses that can be saved, in upload order. A name in the save list that is not here is passed
// over.
const char* const POSES[] = {AvatarPictureUrl::WAIT, AvatarPictureUrl::EMOTION_HAPPY,
                             AvatarPictureUrl::EMOTION_ANGRY};

struct State {
    // Per user, the pictures loaded so far; the serial tells a map made after a dispose from
    // the one a download started for.
    struct UserPictures {
        std::map<std::string, AvatarPicture::Picture> byType;
        int serial = 0;
    };
    std::map<int, UserPictures> users;
    // Counts across all users, so a user disposed and loaded again gets a new serial: 1 at first,
    // say, and 3 later if another user took 2 in between.
    int serial = 0;
    std::vector<std::string> saveList;
    std::function<void(bool)> saveCallback;
    std::shared_ptr<Avatar2D> rendering;
};

State& st() {
    static State s;
    return s;
}

[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "AvatarPicture", [] { AvatarPicture::reset(); });

}  // namespace

void AvatarPicture::load(int userId, std::string type, Callback callback) {
    if (userId == 0) {
        return;
    }
    if (type.empty()) {
        type = AvatarPictureUrl::WAIT;
    }
    auto& s = st();
    auto user = s.users.find(userId);
    if (user != s.users.end()) {
        auto it = user->second.byType.find(type);
        if (it != user->second.byType.end()) {
            // On a cache hit the callback runs before load() returns, so callers must be ready for
            // an answer at once.
            if (callback) {
                callback(it->second);
            }
            return;
        }
    } else {
        // The entry is made when the download starts, so that the reply has a serial to check
        // against. It holds no picture yet, and has() stays false.
        user = s.users.emplace(userId, State::UserPictures{{}, ++s.serial}).first;
    }
    int serial = user->second.serial;
    std::string url = AvatarPictureUrl::of(userId, type);
    // After a save, a copy of the player's own picture fetched earlier may be out of date, so it
    // is asked for anew. The option is read for the local player only.
    bool force = Player::me() && Player::me()->AMFUserId == userId &&
                 LocalStorage::getUserOption("avatarSaved", false).toBoolean();
    auto onComplete = [userId, type, serial, callback](const LoadingEvent& e) {
        auto& s = st();
        auto user = s.users.find(userId);
        auto asset = e.contentAs<Asset>();
        // A reply for a disposed user ends here without a callback. If the user was loaded again
        // meanwhile, the entry exists but its serial differs, say 2 against the captured 1.
        if (user == s.users.end() || user->second.serial != serial) {
            return;
        }
        // Nothing is stored for an unusable picture, so the next load of it tries again.
        if (!asset || !asset->image() || asset->image()->width <= 0) {
            if (callback) {
                callback(nullptr);
            }
            return;
        }
        const rt::Image& image = *asset->image();
        user->second.byType[type] =
            rt::BitmapData::fromPixels(image.width, image.height, image.pixels.data());
        // The picture is in the map now, so this call takes the cache branch and starts no second
        // download.
        load(userId, type, callback);
    };
    auto onError = [url, callback](const LoadingEvent& e) {
        Log::warning("[AvatarPicture::load] no picture at", url, e.error());
        if (callback) {
            callback(nullptr);
        }
    };
    AssetManager::load(url, onComplete, {}, onError, AssetManager::Reload(force), false, false,
                       std::string(Asset::GRAPHIC));
}

bool AvatarPicture::has(int userId, const std::string& type) {
    auto user = st().users.find(userId);
    return user != st().users.end() && user->second.byType.count(type) != 0;
}

void AvatarPicture::dispose(int userId) {
    auto& s = st();
    auto user = s.users.find(userId);
    if (user == s.users.end()) {
        return;
    }
    // Must come before the erase, since the map's keys give the addresses to unload.
    for (const auto& [type, picture] : user->second.byType) {
        AssetManager::unload(AvatarPictureUrl::of(userId, type));
    }
    s.users.erase(user);
}

void AvatarPicture::save(std::optional<std::vector<std::string>> types,
                         std::function<void(bool)> callback) {
    if (!Player::me()) {
        return;
    }
    auto& s = st();
    // Set before the rendering is requested, because uploadNext() reads the list and callback from
    // the state and not from arguments.
    s.saveList = types.value_or(std::vector<std::string>{});
    s.saveCallback = std::move(callback);
    IAvatarRenderer::Request request;
    request.player = Player::me();
    request.rotation = 0;
    request.zOffset = -120;
    request.preset = "pupitre_mobile";
    s.rendering = AvatarRenderer::get().renderAvatar(
        request, [](const std::shared_ptr<Avatar2D>& avatar) { onRendered(avatar); });
}

AvatarPicture::Picture AvatarPicture::firstFrame(const std::shared_ptr<Avatar2D>& avatar,
                                                 const std::string& name) {
    if (!avatar || !avatar->play(name)) {
        return nullptr;
    }
    rt::Rect bounds = avatar->getBounds(avatar.get());
    // Rounded up so that a fractional edge is not cut off: bounds of 80.2 by 120.6 give a bitmap
    // of 81 by 121.
    int w = static_cast<int>(std::ceil(bounds.width)),
        h = static_cast<int>(std::ceil(bounds.height));
    if (w <= 0 || h <= 0) {
        return nullptr;
    }
    auto picture = rt::BitmapData::create(w, h, true, 0);
    // The avatar's bounds need not start at its origin. With bounds.x at -40 the drawing is
    // shifted right by 40, which puts its left edge at column 0.
    rt::drawToBitmap(*picture, *avatar, rt::Matrix::translation(-bounds.x, -bounds.y));
    return picture;
}

void AvatarPicture::onRendered(const std::shared_ptr<Avatar2D>& avatar) {
    uploadNext(avatar, 0, true);
}

// One upload at a time: the image service answers each before the next is sent, so every
// outcome is heard.
void AvatarPicture::uploadNext(const std::shared_ptr<Avatar2D>& avatar, std::size_t index,
                               bool ok) {
    auto& s = st();
    for (; index < std::size(POSES); ++index) {
        const std::string pose = POSES[index];
        if (std::find(s.saveList.begin(), s.saveList.end(), pose) == s.saveList.end()) {
            continue;
        }
        Picture picture = firstFrame(avatar, pose);
        if (!picture) {
            Log::warning("[AvatarPicture::save] no frame for", pose);
            // A pose without a frame counts as a failure, but the poses after it are still tried.
            ok = false;
            continue;
        }
        // The position and result so far travel in the callback. Once ok is false it stays false,
        // yet the remaining poses are still sent: if the second of three is refused, the third
        // goes out and the save reports false.
        PictureUpload::get().send(
            picture, "avatar", pose, std::nullopt, 1,
            [avatar, index, ok](bool taken) { uploadNext(avatar, index + 1, ok && taken); });
        return;
    }
    if (ok) {
        LocalStorage::setUserOption("avatarSaved", true);
    }
    // An older save that ends late must not release the avatar of a newer one.
    if (avatar == s.rendering) {
        s.rendering.reset();
    }
    // Taken out of the state before the call, so that a callback which starts another save does
    // not have the new one's callback wiped.
    auto callback = std::move(s.saveCallback);
    s.saveCallback = {};
    if (callback) {
        callback(ok);
    }
}

void AvatarPicture::reset() {
    // Drops the cache together with a waiting save's list and callback, which is not called.
    st() = State{};
}

}  // namespace velto
