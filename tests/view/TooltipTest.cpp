/*
 * The tests send mouse events straight to small sprites registered with Tooltip and then read the
 * one shared tooltip clip and Tooltip's static state. They cover when the clip appears and goes on
 * desktop and on low-quality mobile, how a registration is replaced or altered, and where the clip
 * is placed. Tooltip::current() changes at once, while the clip's alpha and visibility may follow
 * over time, so the tests check the two separately and let time pass with settle().
 */
#include "view/Tooltip.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/display/MouseEvent.h"
#include "platform/display/Sprite.h"
#include "view/popup/WayInWorld.h"

namespace velto {
namespace {

class TooltipTest : public test::WayInWorld {
  protected:
    // Puts a filled 40 by 40 square on the stage. With the default position it covers 100 to 140
    // both ways, so pointer()'s default point of 110, 110 lies inside it.
    std::shared_ptr<rt::Sprite> target(double x = 100, double y = 100) {
        auto s = rt::Sprite::create();
        s->graphics().beginFill(0x336699);
        s->graphics().drawRect(0, 0, 40, 40);
        s->graphics().endFill();
        s->setX(x);
        s->setY(y);
        stage->addChild(s);
        return s;
    }
    // Dispatches the event on the sprite itself, without a hit test. The stage position is only
    // data for the tooltip, so it may lie far from the sprite.
    static void pointer(const std::shared_ptr<rt::Sprite>& t, const char* type, double x = 110,
                        double y = 110) {
        rt::MouseEvent e(type);
        e.stageX = x;
        e.stageY = y;
        t->dispatchEvent(e);
    }
    std::shared_ptr<rt::MovieClip> clip() { return Tooltip::instance(); }
};

TEST_F(TooltipTest, DesktopFadesInAfterTheRestAndOutOnLeaving) {
    auto t = target();
    Tooltip::addTooltip(t, "TOOLTIP_COINS");
    pointer(t, rt::MouseEvent::MOUSE_OVER);
    EXPECT_TRUE(clip()->visible());
    EXPECT_EQ(Tooltip::current(), t.get());
    EXPECT_EQ(Tooltip::shownText(), Texts::get("TOOLTIP_COINS"));
    // After 240 ms the clip is visible but still fully transparent; 260 ms later the fade is under
    // way, and a further second is more than enough to end it.
    settle(240);
    EXPECT_EQ(clip()->alpha(), 0);
    settle(260);
    EXPECT_GT(clip()->alpha(), 0);
    EXPECT_LT(clip()->alpha(), 1);
    settle(1000);
    EXPECT_EQ(clip()->alpha(), 1);
    pointer(t, rt::MouseEvent::MOUSE_OUT);
    EXPECT_EQ(Tooltip::current(), nullptr);
    // The target is released immediately, but the clip must stay visible for its fade-out, which
    // is over within 310 ms.
    EXPECT_TRUE(clip()->visible());
    settle(310);
    EXPECT_FALSE(clip()->visible());
}

TEST_F(TooltipTest, LowQualityShowsAtOnceWhilePressedAndHidesOnRelease) {
    Device::type = Device::TYPE_MOBILE;
    Device::quality = Device::QUALITY_LOW;
    auto t = target();
    Tooltip::addTooltip(t, "TOOLTIP_COINS");
    // In this mode hovering does nothing. The press shows the clip at full alpha and the release
    // hides it, with no time passing in between.
    pointer(t, rt::MouseEvent::MOUSE_OVER);
    EXPECT_EQ(Tooltip::current(), nullptr);
    pointer(t, rt::MouseEvent::MOUSE_DOWN);
    EXPECT_TRUE(clip()->visible());
    EXPECT_EQ(clip()->alpha(), 1);
    pointer(t, rt::MouseEvent::MOUSE_UP);
    EXPECT_FALSE(clip()->visible());
}

TEST_F(TooltipTest, SecondRegistrationReplacesTheFirstAndHidesIt) {
    auto t = target();
    Tooltip::addTooltip(t, "TOOLTIP_COINS");
    pointer(t, rt::MouseEvent::MOUSE_OVER);
    Tooltip::addTooltip(t, "TOOLTIP_HUD_TUTO");
    EXPECT_EQ(Tooltip::current(), nullptr);
    EXPECT_EQ(Tooltip::textIdOf(t), "TOOLTIP_HUD_TUTO");
    // The pointer has to leave and enter again, because registering anew hides the old tooltip
    // without showing the new one.
    pointer(t, rt::MouseEvent::MOUSE_OUT);
    pointer(t, rt::MouseEvent::MOUSE_OVER);
    EXPECT_EQ(Tooltip::shownText(), Texts::get("TOOLTIP_HUD_TUTO"));
}

TEST_F(TooltipTest, TextChangeWithoutArgumentsKeepsThemAndRefreshesAtOnce) {
    auto t = target();
    Tooltip::addTooltip(t, "TOOLTIP_HUD_XP", {rt::Value(40), rt::Value(3)});
    pointer(t, rt::MouseEvent::MOUSE_OVER);
    EXPECT_EQ(Tooltip::shownText(), Texts::get("TOOLTIP_HUD_XP", 40, 3));
    // No arguments are passed, so the stored 40 and 3 stay and the new text takes 40 as its first.
    // The shown text changes without another mouse event.
    Tooltip::changeTooltipText(t, "POPUP_UNLOCK_PLAYLISTS_TITLE");
    EXPECT_EQ(Tooltip::shownText(), Texts::get("POPUP_UNLOCK_PLAYLISTS_TITLE", 40));
}

TEST_F(TooltipTest, AnyPointerOutEndsTheTooltipShownAndChildrenFindNothing) {
    auto a = target(100, 100);
    auto b = target(300, 100);
    Tooltip::addTooltip(a, "TOOLTIP_COINS");
    Tooltip::addTooltip(b, "TOOLTIP_HUD_TUTO");
    pointer(a, rt::MouseEvent::MOUSE_OVER);
    // The pointer leaves b although a's tooltip is the one shown, and that still ends it.
    pointer(b, rt::MouseEvent::MOUSE_OUT);
    EXPECT_EQ(Tooltip::current(), nullptr);

    auto child = rt::Sprite::create();
    a->addChild(child);
    rt::MouseEvent over(rt::MouseEvent::MOUSE_OVER);
    // The child has no registration of its own, and its parent's is not used for it.
    child->dispatchEvent(over);
    EXPECT_EQ(Tooltip::current(), nullptr);
}

TEST_F(TooltipTest, EmptyTextAndUnknownSkinsStaySilentOrNormal) {
    auto t = target();
    // Registering without a text is allowed: hovering then shows nothing until changeTooltipText
    // supplies one.
    Tooltip::addTooltip(t);
    pointer(t, rt::MouseEvent::MOUSE_OVER);
    EXPECT_EQ(Tooltip::current(), nullptr);
    Tooltip::changeTooltipText(t, "TOOLTIP_COINS");
    Tooltip::changeTooltipType(t, "PURPLE");
    pointer(t, rt::MouseEvent::MOUSE_OVER);
    // An unknown type name falls back to the normal skin instead of being stored.
    EXPECT_EQ(Tooltip::typeOf(t), Tooltip::TYPE_NORMAL);
    Tooltip::changeTooltipType(t, Tooltip::TYPE_WARNING);
    EXPECT_EQ(Tooltip::typeOf(t), Tooltip::TYPE_WARNING);
}

TEST_F(TooltipTest, FlipsLeftAtTheRightEdgeAndAboveAtTheBottom) {
    auto t = target();
    Tooltip::addTooltip(t, "TOOLTIP_COINS");
    const struct {
        double x, y;
        bool right, below;
    } cases[] = {{100, 100, true, true},
                 {790, 100, false, true},
                 {100, 470, true, false},
                 {790, 470, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        pointer(t, rt::MouseEvent::MOUSE_OVER, c.x, c.y);
        // The clip's origin is compared with the pointer: a larger x means it lies to the right, a
        // larger y below. Each axis flips alone, so the four cases pair both outcomes.
        EXPECT_EQ(clip()->x() > c.x, c.right);
        EXPECT_EQ(clip()->y() > c.y, c.below);
        pointer(t, rt::MouseEvent::MOUSE_OUT, c.x, c.y);
    }
}

TEST_F(TooltipTest, ARegistrationNeverKeepsItsObjectAlive) {
    std::weak_ptr<rt::Sprite> weak;
    {
        // The sprite is not put on the stage, which would own it too. Leaving the block then drops
        // the last reference, unless the registration held one.
        auto t = rt::Sprite::create();
        weak = t;
        Tooltip::addTooltip(t, "TOOLTIP_COINS");
    }
    EXPECT_TRUE(weak.expired());
}

TEST_F(TooltipTest, TheTooltipLiesAboveThePopups) {
    auto layer = ui->container_tooltip();
    // A higher child index is drawn later and so on top. The clip must also really sit in that
    // layer, which the next check covers.
    EXPECT_GT(ui->getChildIndex(layer.get()), ui->getChildIndex(ui->container_popups().get()));
    EXPECT_EQ(clip()->parent(), layer.get());
}

}  // namespace
}  // namespace velto
