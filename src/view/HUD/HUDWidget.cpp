#include "view/HUD/HUDWidget.h"

#include "platform/display/Shape.h"

namespace velto {

HUDWidget::HUDWidget(std::uint32_t color) {
    // The header measures a widget by its "zone".
    auto zone = rt::Shape::create();
    zone->setName("zone");
    zone->graphics().beginFill(0x000000, 0);
    zone->graphics().drawRect(0, 0, SIZE, SIZE);
    zone->graphics().endFill();
    addChild(zone);
    auto& g = graphics();
    g.beginFill(color);
    g.drawRoundRect(2, 2, SIZE - 4, SIZE - 4, 10, 10);
    g.endFill();
}

}  // namespace velto
