#include "AvatarLoading.h"

#include "avatar3D/ItemsManager.h"

#include "utils/Updater.h"
#include "utils/events/LoadingEvent.h"

namespace velto {

namespace {

// Stands in for the avatar subsystem's 3D view until it exists: reports half-way, then
// complete, one frame apart.
class View3DStandIn : public ILoadable {
  public:
    void loadContent(const rt::Value& = {}, bool = true) override {
        auto self = std::static_pointer_cast<View3DStandIn>(shared_from_this());
        std::weak_ptr<View3DStandIn> weak = self;
        Updater::timer().addEventNextFrame([weak] {
            if (auto s = weak.lock()) {
                s->setLoadingProgress(0.5);
                Updater::timer().addEventNextFrame([weak] {
                    if (auto s2 = weak.lock()) {
                        s2->setLoadingProgress(1);
                    }
                });
            }
        });
    }
    void unloadContent() override {}
    double loadingProgress() const override { return progress_; }
    void setLoadingProgress(double p) override {
        progress_ = p;
        events_.dispatch(
            LoadingEvent(p < 1 ? LoadingEvent::LOADING_PROGRESS : LoadingEvent::LOADING_COMPLETE,
                         shared_from_this()));
    }
    rt::Signal<const LoadingEvent&>* loadingEvents() override { return &events_; }

  private:
    double progress_ = 0;
    rt::Signal<const LoadingEvent&> events_;
};

}  // namespace

AvatarLoading AvatarLoading::standIn() {
    AvatarLoading a;
    a.loadItems = [](const std::vector<std::string>& files, std::function<void()> done,
                     std::function<void(double)> progress) {
        for (const auto& f : files) {
            ItemsManager::addFile(f);
        }
        ItemsManager::load(std::move(done), std::move(progress));
    };
    a.makeView3D = [] { return std::make_shared<View3DStandIn>(); };
    a.loadCatalog = [] { ItemsManager::loadCatalog(); };
    return a;
}

}  // namespace velto
