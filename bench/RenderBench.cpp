// Render time of an 800 x 480 frame: 300 display objects (252 shapes, 40 text fields, 6
// bitmaps, 2 filtered shapes), drawn static and with everything moving. Targets, one core: a
// static frame under 2 ms, an animated one under 8 ms. On a shared machine run it with
// --benchmark_repetitions=5 and compare medians.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Shape.h"
#include "platform/display/Sprite.h"
#include "platform/render/HeadlessHost.h"
#include "platform/text/TextField.h"

namespace {

struct Scene {
    rt::HeadlessHost host{800, 480};
    std::vector<rt::DisplayObjectPtr> objects;

    Scene() {
        auto& stage = host.stage();
        for (int i = 0; i < 252; ++i) {
            auto s = rt::Shape::create();
            auto& g = s->graphics();
            std::uint32_t c = 0x102030u * std::uint32_t(i % 7 + 1);
            if (i % 3 == 0) {
                g.beginFill(c & 0xFFFFFF);
                g.drawCircle(0, 0, 10 + i % 12);
            } else if (i % 3 == 1) {
                g.lineStyle(2, 0xFFFFFF);
                g.beginFill(c & 0xFFFFFF, 0.8);
                g.drawRoundRect(-15, -10, 30, 20, 8);
            } else {
                g.beginGradientFill(rt::GradientType::LINEAR, {0xFF0000, 0x0000FF}, {1, 1},
                                    {0, 255}, rt::Matrix::createGradientBox(40, 20, 0, -20, -10));
                g.drawRect(-20, -10, 40, 20);
            }
            g.endFill();
            add(s, i);
        }
        for (int i = 0; i < 40; ++i) {
            auto t = rt::TextField::create();
            t->setWidth(120);
            t->setHeight(20);
            t->setText("Player " + std::to_string(i) + " 1250 pts");
            add(t, i * 7 + 3);
        }
        auto data = rt::BitmapData::create(64, 64, true, 0x8033CC33);
        for (int i = 0; i < 6; ++i) {
            add(rt::Bitmap::create(data, true), i * 31 + 5);
        }
        for (int i = 0; i < 2; ++i) {
            auto s = rt::Shape::create();
            s->graphics().beginFill(0xFFE066);
            s->graphics().drawCircle(0, 0, 25);
            s->setFilters({rt::GlowFilter{0xFF8800, 1, 12, 12, 2, 2}});
            add(s, i * 97 + 11);
        }
        (void)stage;
        host.step();
    }
    void add(rt::DisplayObjectPtr o, int seed) {
        o->setPosition(std::fmod(seed * 37.0, 780) + 10, std::fmod(seed * 53.0, 460) + 10);
        host.stage().addChild(o);
        objects.push_back(std::move(o));
    }
    // Every object moves; shapes and bitmaps also turn (text at a new angle or size every frame
    // would re-rasterise its glyphs each time, which views never do).
    void move(int frame) {
        for (std::size_t i = 0; i < objects.size(); ++i) {
            auto& o = objects[i];
            o->setX(o->x() + std::sin(frame * 0.1 + double(i)) * 2);
            o->setY(o->y() + std::cos(frame * 0.1 + double(i)) * 2);
            if (!dynamic_cast<rt::TextField*>(o.get())) {
                o->setRotation(o->rotation() + 1);
            }
        }
    }
};

void BM_StaticFrame(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        scene.host.step();
    }
    state.SetLabel("target < 2 ms (nothing changed: the last picture is kept)");
}
BENCHMARK(BM_StaticFrame)->Unit(benchmark::kMillisecond);

void BM_StaticFrameRedrawn(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        rt::DisplayObject::bumpChangeSerial();
        scene.host.step();
    }
    state.SetLabel("the same scene drawn again in full each frame");
}
BENCHMARK(BM_StaticFrameRedrawn)->Unit(benchmark::kMillisecond);

void BM_AnimatedFrame(benchmark::State& state) {
    Scene scene;
    int frame = 0;
    for (auto _ : state) {
        scene.move(++frame);
        scene.host.step();
    }
    state.SetLabel("target < 8 ms on one core, all 300 objects moving");
}
BENCHMARK(BM_AnimatedFrame)->Unit(benchmark::kMillisecond);

std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

void BM_MemoryPerObject(benchmark::State& state) {
    for (auto _ : state) {
        std::size_t before = heapInUse();
        std::vector<std::shared_ptr<rt::Shape>> shapes;
        for (int i = 0; i < 1000; ++i) {
            auto s = rt::Shape::create();
            s->graphics().beginFill(0xFF0000);
            s->graphics().drawRect(0, 0, 10, 10);
            shapes.push_back(s);
        }
        std::size_t shapeBytes = (heapInUse() - before) / 1000;
        before = heapInUse();
        std::vector<std::shared_ptr<rt::Sprite>> sprites;
        for (int i = 0; i < 1000; ++i) {
            sprites.push_back(rt::Sprite::create());
        }
        std::size_t spriteBytes = (heapInUse() - before) / 1000;
        state.counters["shape_bytes"] = double(shapeBytes);
        state.counters["empty_sprite_bytes"] = double(spriteBytes);
        state.counters["sizeof_Shape"] = double(sizeof(rt::Shape));
        state.counters["sizeof_MovieClip"] = double(sizeof(rt::MovieClip));
    }
    state.SetLabel(
        "memory per display object: heap bytes of a one-rectangle shape, an empty sprite");
}
BENCHMARK(BM_MemoryPerObject)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
