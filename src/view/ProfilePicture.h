#pragma once

#include <memory>
#include <string>

#include "platform/core/Lifetime.h"
#include "platform/symbols/SymbolClip.h"
#include "utils/TimedRequest.h"

namespace rt {
class Bitmap;
}

namespace velto {

// The square picture of a player in a list: the social network's picture, else the thumbnail
// of the stored avatar picture, else the configured thumbnail template, else an anonymous
// figure. Widgets are shared per player and size, so a list rebuilt downloads once.
class ProfilePicture : public rt::SymbolClip {
  public:
    static constexpr int SIZE_25 = 25;
    static constexpr int SIZE_50 = 50;
    static constexpr int SIZE_70 = 70;
    static constexpr int SIZE_90 = 90;

    // The widget of that player (social id first, else user id; "" for none) and size; a
    // fresh uncached one showing the anonymous figure when both ids are empty. Showing it in
    // a second place takes it out of the first.
    static std::shared_ptr<ProfilePicture> getPicture(const std::string& fuid = "",
                                                      const std::string& userId = "",
                                                      int size = SIZE_50);
    // Disposes and forgets the widget of `key` at `size`, at every size for 0, and the same
    // player's widgets cached under his user id.
    static void deletePicture(const std::string& key, int size = 0);
    static void reset();

    ~ProfilePicture() override;
    // Ends the download, drops the picture and leaves the parent.
    void dispose();

    int size() const { return size_; }
    const std::string& fuid() const { return fuid_; }
    const std::string& userId() const { return userId_; }
    bool lastChance() const { return lastChance_; }
    // The address last asked for; "" before any.
    const std::string& requestedUrl() const { return requested_; }
    const std::shared_ptr<rt::MovieClip>& clipAnonym() const { return clipAnonym_; }
    const std::shared_ptr<rt::MovieClip>& containerPic() const { return containerPic_; }
    const std::shared_ptr<rt::Bitmap>& picture() const { return picture_; }

  private:
    ProfilePicture(std::string fuid, std::string userId, int size);
    // Starts the next source, or the given address; false when there was none.
    bool load(std::string url = "");
    void onLoaded(const std::shared_ptr<rt::Bitmap>& bitmap);
    void onFailed();

    int size_;
    std::string fuid_;
    std::string userId_;
    bool lastChance_ = false;
    std::string requested_;
    std::shared_ptr<rt::MovieClip> clipAnonym_;
    std::shared_ptr<rt::MovieClip> containerPic_;
    std::shared_ptr<rt::Bitmap> picture_;
    std::shared_ptr<TimedRequest> request_;
    rt::Lifetime time_;
};

}  // namespace velto
