#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "avatar3D/Avatar2D.h"
#include "avatar3D/IAvatarRenderer.h"
#include "avatar3D/KVAvatar.h"
#include "platform/display/DisplayObjectContainer.h"
#include "platform/three/SceneView.h"
#include "utils/LoadableContent.h"

namespace velto {

// The one 3D scene of the application: both avatar models, dressed from a description and
// rendered under a preset into an Avatar2D. Render requests wait in one queue and run one at a
// time, high priority first (the latest first), the others in the order made.
class View3D : public LoadableContent, public IAvatarRenderer {
  public:
    static constexpr int WIDTH = 760;
    static constexpr int HEIGHT = 600;
    static constexpr double MODEL_Z = 300;
    // The longest a request waits for the files of the arts it dressed before it renders.
    static constexpr double ART_WAIT_MS = 3000;

    // Null before the first one is made.
    static View3D* instance();
    // `host`: the application object's display root, where `reset` puts the view.
    static std::shared_ptr<View3D> create(
        std::function<std::shared_ptr<rt::DisplayObjectContainer>()> host = {});
    ~View3D() override;

    // Loads both models, male first; LOADING_ERROR names the file that failed.
    void loadContent(const rt::Value& args = {}, bool async = true) override;
    // The view is never unloaded.
    void unloadContent() override {}

    // The description (JSON; empty for a random avatar), the angle in degrees and the z offset.
    std::shared_ptr<Avatar2D> renderAvatar(const std::string& json, double angle, double zOffset,
                                           Listener onComplete = {}, Listener onProgress = {},
                                           const std::string& preset = "pupitre",
                                           bool highPriority = false);
    std::shared_ptr<Avatar2D> renderAvatar(const Request& request, Listener complete,
                                           Listener progress = {}) override;
    // Forgets every waiting request; the running one renders on unheeded, or with `unload`
    // every started one is unloaded too.
    void reset(bool unload) override { resetQueue(unload); }
    void resetQueue(bool unload = false);
    std::size_t numWaiting() const { return waiting_.size(); }
    bool busy() const { return running_ != nullptr; }

    // Back in the application object, hidden, camera and models at their rest placement.
    void reset();
    // "M" gives the male model, anything else the female one, none draws one.
    void switchTo(std::optional<std::string> sex = std::nullopt, bool keep = true);
    void randomizeAvatar(std::optional<std::string> sex = std::nullopt, int skin = -1,
                         const std::string& mode = "default");
    void loadAvatar(const std::string& json = "");
    void initAvatarBeforeRender(const std::string& json, double rotationY = 0, double zOffset = 0);
    void singleRender() { view_->singleRender(); }
    void setAvatarEmotion(const std::string& label);
    // A memory clean-up hook; it does nothing.
    static void cleanUpMemory() {}

    const std::shared_ptr<rt::SceneView>& view() const { return view_; }
    const KVAvatarPtr& avatar() const { return avatar_; }
    const KVAvatarPtr& avatarM() const { return avatarM_; }
    const KVAvatarPtr& avatarF() const { return avatarF_; }
    const rt::Node3DPtr& cameraTarget() const { return cameraTarget_; }

  private:
    explicit View3D(std::function<std::shared_ptr<rt::DisplayObjectContainer>()> host);
    struct Waiting {
        long priority;
        std::shared_ptr<Avatar2D> avatar;
        std::string json;
        std::string sex;
        double angle, zOffset;
    };
    void loadModel(const KVAvatarPtr& model, std::function<void()> then);
    void onModelsLoaded();
    void next();
    void dress(const std::string& json, const std::string& sex, double angle, double zOffset);
    void onRunningEnded(const std::shared_ptr<Avatar2D>& avatar);
    // Renders the running request once its worn arts have arrived (or waited long enough).
    void startRunning();

    std::function<std::shared_ptr<rt::DisplayObjectContainer>()> host_;
    std::shared_ptr<rt::SceneView> view_;
    rt::Node3DPtr cameraTarget_;
    KVAvatarPtr avatarM_, avatarF_, avatar_;
    rt::Connection modelListener_;
    bool loading_ = false, loaded_ = false;

    std::vector<Waiting> waiting_;
    std::shared_ptr<Avatar2D> running_;
    rt::Connection runningComplete_, runningUnloaded_;
    std::vector<std::weak_ptr<Avatar2D>> started_;
    long highCounter_ = 0, lowCounter_ = 0;
    bool inNext_ = false;
    rt::Connection artWait_;
    double artWaitEnd_ = 0;
};

}  // namespace velto
