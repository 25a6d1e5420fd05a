#pragma once

#include <memory>

#include "avatar3D/Item.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Sprite.h"

namespace velto {

// The icon of one catalogue item: its group's icon clip, sent to the item's frame.
class ItemView : public rt::Sprite {
  public:
    static std::shared_ptr<ItemView> create(std::shared_ptr<rt::MovieClip> clip = nullptr,
                                            ItemPtr item = nullptr);
    const std::shared_ptr<rt::MovieClip>& clip() const { return clip_; }
    void setClip(std::shared_ptr<rt::MovieClip> clip);

  protected:
    ItemView() = default;

  private:
    std::shared_ptr<rt::MovieClip> clip_;
};

}  // namespace velto
