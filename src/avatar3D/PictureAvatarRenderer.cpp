/*
 * Answers a request for an avatar with a flat picture: the caller gets the Avatar2D at once, with
 * the default symbol under each animation name, and a framed profile picture replaces that symbol
 * if one loads. The progress and complete listeners run later, from a timer event, through a job
 * kept in waiting_. Taking a job out of waiting_ cancels its events. The job holds its avatar
 * weakly, so an avatar nobody else keeps gets no events.
 */
#include "avatar3D/PictureAvatarRenderer.h"

#include <algorithm>

#include "classes/social/SocialAPI.h"
#include "platform/display/Bitmap.h"
#include "platform/symbols/SymbolLibrary.h"
#include "utils/Tools.h"
#include "utils/Updater.h"

namespace velto {

const std::vector<std::string>& PictureAvatarRenderer::ANIMATIONS() {
    static const std::vector<std::string> names = {"wait",        "emotion_happy", "emotion_angry",
                                                   "emotion_cry", "happy",         "warm"};
    return names;
}

PictureAvatarRenderer::~PictureAvatarRenderer() {
    // The timer events capture this, so they must be gone before the object is.
    Updater::timer().clearEvents(this);
}

std::shared_ptr<Avatar2D> PictureAvatarRenderer::renderAvatar(const Request& request,
                                                              Listener complete,
                                                              Listener progress) {
    auto avatar = Avatar2D::create();
    auto picture = rt::SymbolLibrary::shared().create("mcAvatarDefault");
    for (const std::string& name : ANIMATIONS()) {
        avatar->setAnimation(name, picture);
    }
    // A player without a fuid, or with an empty one, keeps the default picture.
    if (request.player && request.player->fuid && !request.player->fuid->empty()) {
        if (auto url = SocialAPI::getProfilePictureUrl(*request.player->fuid)) {
            loadPicture(avatar, *url);
        }
    }
    auto job = std::make_shared<Job>(Job{avatar, std::move(complete), std::move(progress)});
    waiting_.push_back(job);
    // Even with a delay of 0 the listeners go through the timer, so the caller already holds the
    // returned avatar when they run.
    Updater::timer().addEventFromNow(
        0, [this, job] { deliver(job); }, this);
    return avatar;
}

void PictureAvatarRenderer::deliver(const std::shared_ptr<Job>& job) {
    auto found = std::find(waiting_.begin(), waiting_.end(), job);
    if (found == waiting_.end()) {
        return;
    }
    // The job leaves the list before its listeners run, so a listener may call reset or request
    // another avatar without disturbing this delivery.
    waiting_.erase(found);
    auto avatar = job->avatar.lock();
    if (!avatar || avatar->released()) {
        return;
    }
    if (job->progress) {
        job->progress(avatar);
    }
    // The progress listener may have released the avatar, hence the second check.
    if (job->complete && !avatar->released()) {
        job->complete(avatar);
    }
}

void PictureAvatarRenderer::loadPicture(const std::shared_ptr<Avatar2D>& avatar,
                                        const std::string& url) {
    auto frame = std::dynamic_pointer_cast<rt::DisplayObjectContainer>(
        rt::SymbolLibrary::shared().create("mcAvatarFrame"));
    if (!frame) {
        return;
    }
    std::weak_ptr<Avatar2D> weakAvatar = avatar;
    std::weak_ptr<rt::DisplayObjectContainer> weakFrame = frame;
    // The loader lives in the frame and the frame in the avatar: a released avatar lets the
    // load go, so a picture that arrives late is drawn nowhere.
    auto loader = Tools::loadBitmap(
        url, PICTURE_SIZE, PICTURE_SIZE,
        [weakAvatar, weakFrame](const std::shared_ptr<rt::Bitmap>&) {
            auto a = weakAvatar.lock();
            auto f = weakFrame.lock();
            if (!a || !f || a->released()) {
                return;
            }
            for (const std::string& name : ANIMATIONS()) {
                a->setAnimation(name, f);
            }
            // Playing again makes the replaced animation the one on show; an avatar that has
            // played nothing yet starts on "wait".
            a->play(a->currentAnimation().empty() ? "wait" : a->currentAnimation());
        });
    if (auto holder = frame->findChild<rt::DisplayObjectContainer>("container_pic")) {
        holder->addChild(loader);
    }
    // Held by the avatar until it is released.
    frame->setVisible(false);
    avatar->addChild(frame);
}

void PictureAvatarRenderer::reset(bool) {
    waiting_.clear();
    Updater::timer().clearEvents(this);
}

}  // namespace velto
