/*
 * Holds one scene with a male and a female avatar model and renders them, request by request, into
 * Avatar2D objects. loadContent brings in both models in turn; renderAvatar then describes a
 * request and puts it in waiting_. The pose, clothes and emotion of a request are set on the
 * shared models, which is why requests take turns: next() picks the lowest priority number,
 * dresses the model and starts the Avatar2D's load, and onRunningEnded calls next() again when
 * that load completes, fails or is unloaded.
 */
#include "view/threeD/View3D.h"

#include <algorithm>

#include "avatar3D/A3DStyle.h"
#include "avatar3D/AvatarProps.h"
#include "avatar3D/AvatarRandom.h"
#include "platform/core/StaticResets.h"
#include "platform/display/Stage.h"
#include "utils/Device.h"
#include "utils/Log.h"
#include "utils/Updater.h"
#include "view/threeD/AvatarRenderPreset.h"

namespace velto {

namespace {
// The most recently built view, not owned: the destructor and the static reset clear it.
View3D* current = nullptr;

[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "View3D", [] { current = nullptr; });
}  // namespace

View3D* View3D::instance() {
    return current;
}

std::shared_ptr<View3D> View3D::create(
    std::function<std::shared_ptr<rt::DisplayObjectContainer>()> host) {
    // The constructor is private, which rules out make_shared, and the object must live in a
    // shared_ptr because its methods call shared_from_this.
    return std::shared_ptr<View3D>(new View3D(std::move(host)));
}

View3D::View3D(std::function<std::shared_ptr<rt::DisplayObjectContainer>()> host)
    : host_(std::move(host)), view_(rt::SceneView::create(WIDTH, HEIGHT)) {
    current = this;
    cameraTarget_ = view_->scene()->addChild(rt::Node3D::create("cameraTarget"), "cameraTarget");
    view_->camera()->setTarget(cameraTarget_);
    cameraTarget_->setZ(float(MODEL_Z));
    view_->setVisible(false);
}

View3D::~View3D() {
    artWait_.disconnect();
    modelListener_.disconnect();
    runningComplete_.disconnect();
    runningUnloaded_.disconnect();
    // A newer view may have taken the slot, and destroying an older one must not empty it.
    if (current == this) {
        current = nullptr;
    }
}

void View3D::loadContent(const rt::Value&, bool) {
    // Holds the view for the length of the call, in case a listener of the event drops the last
    // outside reference.
    auto self = shared_from_this();
    if (loaded_) {
        loadingProgress_ = 1;
        dispatchEvent(makeEvent(LoadingEvent::LOADING_COMPLETE));
        return;
    }
    // A call made during a load starts nothing and sends nothing; the events of the load under way
    // serve that caller too.
    if (loading_) {
        return;
    }
    loading_ = true;
    loadingProgress_ = 0;
    avatarM_ = KVAvatar::create("avatarM", "data/3d/avatar/avatarM.xml");
    avatarF_ = KVAvatar::create("avatarF", "data/3d/avatar/avatarF.xml");
    // The female model starts only from the male one's completion, so modelListener_ can serve
    // both in turn.
    loadModel(avatarM_, [this] { loadModel(avatarF_, [this] { onModelsLoaded(); }); });
}

void View3D::loadModel(const KVAvatarPtr& model, std::function<void()> then) {
    modelListener_.disconnect();
    modelListener_ = model->loadingEvent().add([this, then](const LoadingEvent& e) {
        auto self = shared_from_this();
        if (e.type() == LoadingEvent::LOADING_PROGRESS) {
            // Both models count for half: the first at 1 and the second at 0.5 report 0.75.
            loadingProgress_ = (avatarM_->loadingProgress() + avatarF_->loadingProgress()) / 2;
            dispatchEvent(makeEvent(LoadingEvent::LOADING_PROGRESS));
        } else if (e.type() == LoadingEvent::LOADING_COMPLETE) {
            // Disconnected before then(), which may store the next model's listener in this same
            // member; cutting it afterwards would silence that load.
            modelListener_.disconnect();
            then();
        } else if (e.type() == LoadingEvent::LOADING_ERROR) {
            modelListener_.disconnect();
            // Reopens the way for a later loadContent, which builds both models afresh.
            loading_ = false;
            dispatchEvent(makeEvent(LoadingEvent::LOADING_ERROR, e.error()));
        }
    });
    model->loadContent();
}

void View3D::onModelsLoaded() {
    for (const auto& model : {avatarM_, avatarF_}) {
        view_->scene()->addChild(model->node(), model->name());
        // Made now, so that every 2D capture finds its model's layer.
        view_->layerOf(model->node());
        model->setSceneView(view_);
    }
    avatar_ = avatarM_;
    reset();
    switchTo();
    loading_ = false;
    // Set before the event goes out, so a listener that calls loadContent again gets the immediate
    // completion.
    loaded_ = true;
    loadingProgress_ = 1;
    dispatchEvent(makeEvent(LoadingEvent::LOADING_COMPLETE));
}

void View3D::reset() {
    if (auto host = host_ ? host_() : nullptr) {
        host->addChild(view_);
        if (auto* stage = host->stage()) {
            // Centres the view's corner on the host's origin: a stage 760 wide gives x = -380.
            view_->setX(-stage->stageWidth() / 2.0);
            view_->setY(-stage->stageHeight() / 2.0);
        }
    }
    view_->setAlpha(1);
    view_->setVisible(false);
    view_->camera()->setTransform(rt::Matrix4());
    cameraTarget_->setTransform(rt::Matrix4());
    cameraTarget_->setY(0);
    cameraTarget_->setZ(float(MODEL_Z));
    for (const auto& model : {avatarM_, avatarF_}) {
        // The models do not exist before loadContent, and reset() can be called that early.
        if (model) {
            model->placeAtRest();
        }
    }
    view_->stopRendering();
}

void View3D::switchTo(std::optional<std::string> sex, bool keep) {
    if (!avatarM_ || !avatarF_) {
        return;
    }
    std::string letter = sex ? *sex : (AvatarRandom::next() < 0.5 ? "M" : "F");
    KVAvatarPtr next = letter == "M" ? avatarM_ : avatarF_;
    KVAvatarPtr other = next == avatarM_ ? avatarF_ : avatarM_;
    // The placement is copied only when the model really changes. For the height, a current y of
    // 25 over a rest of 10, with a next rest of 4, gives 19.
    if (keep && avatar_ && next != avatar_) {
        const auto& from = avatar_->node();
        const auto& to = next->node();
        to->setX(from->x());
        // Each model stands at its own height: the offset from rest carries over, not the y.
        to->setY(float(from->y() - avatar_->restY() + next->restY()));
        to->setZ(from->z());
        to->setRotationX(from->rotationX());
        next->setRotationY(avatar_->rotationY());
        to->setRotationZ(from->rotationZ());
        to->setScaleX(from->scaleX());
        to->setScaleY(from->scaleY());
        to->setScaleZ(from->scaleZ());
        to->setAlpha(from->alpha());
        to->setVisible(from->visible());
    }
    avatar_ = next;
    // Hidden last: when the models swap, this is the one whose visibility was copied above, and
    // hiding it earlier would hide both.
    other->node()->setVisible(false);
}

void View3D::randomizeAvatar(std::optional<std::string> sex, int skin, const std::string& mode) {
    switchTo(std::move(sex), true);
    if (!avatar_) {
        return;
    }
    // A skin of -1 stands for no fixed skin and is passed on as an empty optional.
    avatar_->randomize(mode == "default" ? A3DStyle::RANDOM_DEFAULT : mode,
                       skin == -1 ? std::nullopt : std::optional<int>(skin));
}

void View3D::loadAvatar(const std::string& json) {
    if (json.empty()) {
        randomizeAvatar();
        return;
    }
    AvatarProps props(json);
    switchTo(props.sexe() == "M" ? "M" : "F", true);
    if (avatar_) {
        avatar_->loadAvatarProps(&props);
    }
}

void View3D::initAvatarBeforeRender(const std::string& json, double rotationY, double zOffset) {
    loadAvatar(json);
    if (!avatar_) {
        return;
    }
    avatar_->setRotationY(rotationY);
    avatar_->node()->setZ(float(MODEL_Z + zOffset));
    avatar_->hideShadow();
}

// Takes the sex from the request instead of choosing one, because the Avatar2D was already created
// on that model. Going through loadAvatar with an empty description would draw a sex again and
// could dress the other model.
void View3D::dress(const std::string& json, const std::string& sex, double angle, double zOffset) {
    switchTo(sex, true);
    if (!avatar_) {
        return;
    }
    if (json.empty()) {
        avatar_->randomize(A3DStyle::RANDOM_DEFAULT);
    } else {
        AvatarProps props(json);
        avatar_->loadAvatarProps(&props);
    }
    avatar_->setRotationY(angle);
    avatar_->node()->setZ(float(MODEL_Z + zOffset));
    avatar_->hideShadow();
}

void View3D::setAvatarEmotion(const std::string& label) {
    // Acts on the model now shown, not on one tied to a request. The emotion callbacks of
    // renderAvatar rely on this, which holds as long as the running request's model is current.
    if (avatar_) {
        avatar_->setEmotion(label);
    }
}

std::shared_ptr<Avatar2D> View3D::renderAvatar(const Request& request, Listener complete,
                                               Listener progress) {
    std::string json;
    // A request without a player or description leaves the text empty, which leads to a random
    // avatar.
    if (request.player && request.player->avatarProps) {
        json = *request.player->avatarProps;
    }
    return renderAvatar(json, request.rotation, request.zOffset, std::move(complete),
                        std::move(progress), request.preset, request.highPriority);
}

std::shared_ptr<Avatar2D> View3D::renderAvatar(const std::string& json, double angle,
                                               double zOffset, Listener onComplete,
                                               Listener onProgress, const std::string& preset,
                                               bool highPriority) {
    Log::info("[View3D::renderAvatar]", preset, highPriority ? "high priority" : "");
    auto entries = AvatarRenderPreset::entries(preset, Device::quality == Device::QUALITY_LOW);
    // Read once: the sex drawn for a description that names none holds for the whole request.
    AvatarProps props(json);
    std::string sex = props.sexe() == "M" ? "M" : "F";
    KVAvatarPtr model = sex == "M" ? avatarM_ : avatarF_;
    auto avatar = Avatar2D::create(model, preset);
    // With no entries the avatar is returned unqueued and before the listeners are attached, so
    // neither callback will be called by this request.
    if (entries.empty()) {
        return avatar;
    }
    for (const auto& e : entries) {
        avatar->addAnimation(e.name3d, e.frameWidth(), e.frameHeight(), 1, e.cut, e.precision,
                             e.name2d, [this, label = e.emotion] { setAvatarEmotion(label); });
    }
    // The listener is stored in the avatar's own event; a shared pointer in it would form a cycle
    // and keep the avatar alive.
    std::weak_ptr<Avatar2D> weak = avatar;
    avatar->loadingEvent().add([weak, onProgress, onComplete](const LoadingEvent& e) {
        auto a = weak.lock();
        if (!a) {
            return;
        }
        // An error matches neither branch, so callers who must know of a failure have to listen to
        // the avatar themselves.
        if (e.type() == LoadingEvent::LOADING_PROGRESS && onProgress) {
            onProgress(a);
        } else if (e.type() == LoadingEvent::LOADING_COMPLETE && onComplete) {
            onComplete(a);
        }
    });
    // The dressing step takes the lower number, so it runs first also at high priority.
    long priority = highPriority ? (highCounter_ -= 2) : (lowCounter_ += 2) - 1;
    // Ordinary requests are numbered 1, 3, 5 and high ones -2, -4, -6, so an ascending sort gives
    // the latest high request first and the others in the order made. An empty description stays
    // empty, which tells dress() to randomize.
    waiting_.push_back(
        {priority, avatar, json.empty() ? std::string() : props.toString(), sex, angle, zOffset});
    next();
    return avatar;
}

void View3D::next() {
    // A load that ends at once comes back here through onRunningEnded. The inner call returns and
    // the loop below takes the next request, so a long queue does not deepen the stack.
    if (inNext_) {
        return;
    }
    inNext_ = true;
    while (!running_ && !waiting_.empty()) {
        std::stable_sort(waiting_.begin(), waiting_.end(), [](const Waiting& a, const Waiting& b) {
            return a.priority < b.priority;
        });
        Waiting w = std::move(waiting_.front());
        waiting_.erase(waiting_.begin());
        // Released while it waited: passed over before any dressing is spent on it.
        if (w.avatar->released()) {
            continue;
        }
        dress(w.json, w.sex, w.angle, w.zOffset);
        running_ = w.avatar;
        // Drops the entries that are gone, released or complete, so the list kept for resetQueue
        // does not grow with every request.
        std::erase_if(started_, [](const std::weak_ptr<Avatar2D>& s) {
            auto a = s.lock();
            return !a || a->released() || a->isComplete();
        });
        started_.push_back(w.avatar);
        std::weak_ptr<Avatar2D> weak = w.avatar;
        // Connected before loadContent, so that an immediate end is not missed. An error ends the
        // turn as well as a completion, otherwise one failed render would block the queue.
        runningComplete_ = w.avatar->loadingEvent().add([this, weak](const LoadingEvent& e) {
            if (e.type() != LoadingEvent::LOADING_PROGRESS) {
                onRunningEnded(weak.lock());
            }
        });
        // Unloading the avatar early also has to free the turn.
        runningUnloaded_ = w.avatar->unloaded().add([this, weak] { onRunningEnded(weak.lock()); });
        if (avatar_ && avatar_->wornArtsLoading()) {
            // A file worn by this dressing is on its way: frames taken now would miss it.
            artWaitEnd_ = Updater::totalTime() + ART_WAIT_MS;
            artWait_ = Updater::addListener(
                [this] {
                    // Checked on each frame: rendering starts when the worn files are in, or after
                    // ART_WAIT_MS even if they are not, so a file that never comes cannot hold the
                    // queue.
                    if (!avatar_ || !avatar_->wornArtsLoading() ||
                        Updater::totalTime() >= artWaitEnd_) {
                        startRunning();
                    }
                },
                this);
            // Leaves before the loadContent below. running_ stays set, so later calls to next()
            // start nothing until this request has had its turn.
            break;
        }
        w.avatar->loadContent();
    }
    inNext_ = false;
}

void View3D::startRunning() {
    artWait_.disconnect();
    // The local copy keeps the avatar alive through the call, since a load that ends at once
    // resets running_.
    if (auto running = running_) {
        running->loadContent();
    }
}

void View3D::onRunningEnded(const std::shared_ptr<Avatar2D>& avatar) {
    // A late event from an avatar that no longer holds the turn must not end another one's.
    if (!avatar || avatar != running_) {
        return;
    }
    // Cleared before next(), which fills these same members for the following request.
    runningComplete_.disconnect();
    runningUnloaded_.disconnect();
    artWait_.disconnect();
    running_.reset();
    next();
}

void View3D::resetQueue(bool unload) {
    waiting_.clear();
    artWait_.disconnect();
    runningComplete_.disconnect();
    runningUnloaded_.disconnect();
    running_.reset();
    if (unload) {
        // Moved out before the loop: a listener run by unloadContent might ask for a new render,
        // and that would append to started_ while it is being walked.
        auto started = std::move(started_);
        started_.clear();
        for (auto& s : started) {
            if (auto a = s.lock()) {
                a->unloadContent();
            }
        }
    }
}

}  // namespace velto
