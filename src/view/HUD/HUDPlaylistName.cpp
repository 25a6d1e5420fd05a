#include "view/HUD/HUDPlaylistName.h"

namespace velto {

std::shared_ptr<HUDPlaylistName> HUDPlaylistName::create() {
    return std::shared_ptr<HUDPlaylistName>(new HUDPlaylistName());
}

HUDPlaylistName::HUDPlaylistName() : HUDWidget(0x95a5a6) {}

}  // namespace velto
