// Render time of an 800 x 480 frame: 300 display objects (252 shapes, 40 text fields, 6
// bitmaps, 2 filtered shapes), drawn in full, with everything moving, and with one object
// moving (also among ten times as many, the others in still containers); and a glow drawn
// again. Each case draws
// the same primitives with hand-written cairo in the same iterations (interleaved, so that a loaded
// machine slows both alike) and prints the ratio to that reference beside its target. Run it pinned
// to one core in a Release build (taskset -c N build-release/RenderBench --benchmark_repetitions=5)
// and compare medians.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <pango/pangocairo.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/MovieClip.h"
#include "platform/display/Shape.h"
#include "platform/display/Sprite.h"
#include "platform/render/HeadlessHost.h"
#include "platform/text/TextField.h"

namespace {

// Compares the display list with direct cairo calls on the same picture. Scene builds the objects
// and records the kind of each; Reference walks those two lists in the same order and draws every
// entry by hand at the object's current position. The function compare() ties them together: in
// each iteration it changes the scene untimed, times the host's step, then times the reference, so
// both sides work from the same state. The still-frame and memory cases stand apart and have no
// reference.
constexpr int W = 800, H = 480;

// Recorded beside each object. It selects the drawing code and the reach in Reference, and tells
// Scene::move which objects must not be turned.
enum class Kind { CIRCLE, ROUND_RECT, GRADIENT, TEXT, BITMAP, GLOW, DOT };

struct Scene {
    rt::HeadlessHost host{W, H};
    // Runs parallel to kinds: entry i of both describes the same object. Reference depends on this
    // and on the order, which is also the stacking order on the stage.
    std::vector<rt::DisplayObjectPtr> objects;
    std::vector<Kind> kinds;
    // One half-transparent image (alpha 0x80) shared by the six bitmaps; the reference paints from
    // its surface as well.
    std::shared_ptr<rt::BitmapData> data = rt::BitmapData::create(64, 64, true, 0x8033CC33);
    // Where add() puts new objects. It is null while build() runs, so the first 300 go directly on
    // the stage, and later points to the container being filled.
    std::shared_ptr<rt::Sprite> group;

    // The 300 objects, then `groups` containers of 300 still dots each over the whole screen.
    explicit Scene(int groups = 0) {
        build(0);
        for (int g = 1; g <= groups; ++g) {
            group = rt::Sprite::create();
            host.stage().addChild(group);
            for (int i = 0; i < 300; ++i) {
                auto s = rt::Shape::create();
                s->graphics().beginFill(colorOf(i));
                s->graphics().drawRect(-1.5, -1.5, 3, 3);
                s->graphics().endFill();
                add(s, g * 1000 + i, Kind::DOT);
            }
        }
        // Draws the scene once, so that the first measured frame does not pay for the initial
        // drawing.
        host.step();
    }
    // The 252 shapes must come first: their loop number is then their index in objects, and
    // Reference::draw works out colour and circle radius again from that index. The spread shifts
    // the seeds and so the positions.
    void build(int spread) {
        for (int i = 0; i < 252; ++i) {
            auto s = rt::Shape::create();
            auto& g = s->graphics();
            if (i % 3 == 0) {
                g.beginFill(colorOf(i));
                g.drawCircle(0, 0, 10 + i % 12);
            } else if (i % 3 == 1) {
                g.lineStyle(2, 0xFFFFFF);
                g.beginFill(colorOf(i), 0.8);
                g.drawRoundRect(-15, -10, 30, 20, 8);
            } else {
                g.beginGradientFill(rt::GradientType::LINEAR, {0xFF0000, 0x0000FF}, {1, 1},
                                    {0, 255}, rt::Matrix::createGradientBox(40, 20, 0, -20, -10));
                g.drawRect(-20, -10, 40, 20);
            }
            g.endFill();
            add(s, spread + i,
                i % 3 == 0   ? Kind::CIRCLE
                : i % 3 == 1 ? Kind::ROUND_RECT
                             : Kind::GRADIENT);
        }
        for (int i = 0; i < 40; ++i) {
            auto t = rt::TextField::create();
            t->setWidth(120);
            t->setHeight(20);
            t->setText(label(i));
            add(t, spread + i * 7 + 3, Kind::TEXT);
        }
        for (int i = 0; i < 6; ++i) {
            add(rt::Bitmap::create(data, true), spread + i * 31 + 5, Kind::BITMAP);
        }
        for (int i = 0; i < 2; ++i) {
            auto s = rt::Shape::create();
            s->graphics().beginFill(0xFFE066);
            s->graphics().drawCircle(0, 0, 25);
            s->setFilters({rt::GlowFilter{0xFF8800, 1, 12, 12, 2, 2}});
            add(s, spread + i * 97 + 11, Kind::GLOW);
        }
    }
    // Gives seven colours in turn, from 0x102030 for i = 0 to 0x70E150 for i = 6. At factors 6 and
    // 7 the blue part carries into green, but the product still fits in 24 bits.
    static std::uint32_t colorOf(int i) {
        return (0x102030u * std::uint32_t(i % 7 + 1)) & 0xFFFFFF;
    }
    static std::string label(int i) { return "Player " + std::to_string(i) + " 1250 pts"; }
    // The position follows from the seed alone, so every run has the same layout, with x in 10 to
    // 790 and y in 10 to 470. Seed 120, for example, gives x = 4440 mod 780 + 10 = 550 and y =
    // 6360 mod 460 + 10 = 390.
    void add(rt::DisplayObjectPtr o, int seed, Kind kind) {
        o->setPosition(std::fmod(seed * 37.0, 780) + 10, std::fmod(seed * 53.0, 460) + 10);
        if (group) {
            group->addChild(o);
        } else {
            host.stage().addChild(o);
        }
        objects.push_back(std::move(o));
        kinds.push_back(kind);
    }
    // Every object moves; shapes and bitmaps also turn (text at a new angle or size every frame
    // would re-rasterise its glyphs each time, which views never do).
    void move(int frame) {
        for (std::size_t i = 0; i < objects.size(); ++i) {
            auto& o = objects[i];
            // The sine and cosine steps add up to a circle of about 20 pixels radius, closed after
            // some 63 frames, so objects do not wander off however long the run lasts. Adding i
            // puts each at a different point of its circle.
            o->setX(o->x() + std::sin(frame * 0.1 + double(i)) * 2);
            o->setY(o->y() + std::cos(frame * 0.1 + double(i)) * 2);
            if (kinds[i] != Kind::TEXT) {
                o->setRotation(o->rotation() + 1);
            }
        }
    }
};

// The hand-written program: the same primitives straight to cairo, from the scene's positions.
struct Reference {
    // Members are initialised in the order of declaration, so the surface has to stay above the
    // context made from it.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    cairo_t* cr = cairo_create(surface);
    // One layout per text field, in the order the fields appear in the scene; draw() counts
    // through them in step.
    std::vector<PangoLayout*> layouts;
    cairo_pattern_t* gradient = cairo_pattern_create_linear(-20, 0, 20, 0);
    std::vector<unsigned char> plane, copy;

    explicit Reference(const Scene& scene) {
        cairo_pattern_add_color_stop_rgb(gradient, 0, 1, 0, 0);
        cairo_pattern_add_color_stop_rgb(gradient, 1, 0, 0, 1);
        PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 12");
        for (std::size_t i = 0; i < scene.objects.size(); ++i) {
            if (scene.kinds[i] == Kind::TEXT) {
                PangoLayout* l = pango_cairo_create_layout(cr);
                pango_layout_set_font_description(l, font);
                // The field is 120 wide; the text gets 116, which leaves the 2-pixel margin on
                // either side that draw() starts from.
                pango_layout_set_width(l, 116 * PANGO_SCALE);
                pango_layout_set_text(l, Scene::label(int(layouts.size()) % 40).c_str(), -1);
                layouts.push_back(l);
            }
        }
        // Each layout keeps its own copy of the description, so this one can go.
        pango_font_description_free(font);
        // Coarser than cairo's default of 0.1: curves are split into fewer segments, which makes
        // the reference faster and the comparison stricter.
        cairo_set_tolerance(cr, 0.25);
    }
    ~Reference() {
        for (auto* l : layouts) {
            g_object_unref(l);
        }
        cairo_pattern_destroy(gradient);
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }

    // Splits 0xRRGGBB into the 0 to 1 channels cairo expects: 0xFF8800 becomes 1, 0.53 and 0.
    static void rgb(cairo_t* c, std::uint32_t v, double a = 1) {
        cairo_set_source_rgba(c, ((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0,
                              (v & 0xFF) / 255.0, a);
    }
    // How far an object of a kind reaches from its position (turned, glow included).
    static double reach(Kind k) {
        switch (k) {
            case Kind::TEXT:
                return 125;
            case Kind::BITMAP:
                return 91;
            case Kind::GLOW:
                return 40;
            case Kind::DOT:
                return 3;
            default:
                return 25;
        }
    }

    // A glow as a program would write it: the shape's coverage, two box-blur passes each way,
    // the strength, then the colour through that mask and the shape over it.
    void glow(cairo_t* c, double x, double y) {
        // R is half of the filter's blur of 12, so the box is 13 pixels wide. The mask of 80
        // leaves 15 pixels around the circle, more than the 12 that two passes can spread, so the
        // glow is not cut off.
        constexpr int R = 6, SIDE = 2 * 40;
        cairo_surface_t* a8 = cairo_image_surface_create(CAIRO_FORMAT_A8, SIDE, SIDE);
        cairo_t* m = cairo_create(a8);
        cairo_arc(m, SIDE / 2.0, SIDE / 2.0, 25, 0, 2 * M_PI);
        cairo_fill(m);
        cairo_destroy(m);
        // Cairo requires a flush before its pixels are touched directly, and the mark_dirty call
        // after the last write.
        cairo_surface_flush(a8);
        unsigned char* d = cairo_image_surface_get_data(a8);
        int stride = cairo_image_surface_get_stride(a8);
        std::vector<int> line(SIDE);
        for (int pass = 0; pass < 2; ++pass) {
            for (int dir = 0; dir < 2; ++dir) {
                for (int k = 0; k < SIDE; ++k) {
                    // Direction 0 blurs along rows and 1 along columns; p is the start of line k
                    // and step the distance between neighbouring pixels on it.
                    unsigned char* p = dir ? d + k : d + k * stride;
                    int step = dir ? stride : 1;
                    for (int i = 0; i < SIDE; ++i) {
                        // The result is written back in place, while the window still needs the
                        // old values behind it, so the line is copied first.
                        line[i] = p[i * step];
                    }
                    // A running sum makes the cost independent of R. It starts with the first six
                    // pixels; each step adds the one entering on the right, writes the rounded
                    // mean, then drops the one leaving on the left. Pixels beyond the edge count
                    // as 0: on a line of 255s the first result is (7 x 255 + 6) / 13 = 137, and
                    // from the seventh pixel on it is 255.
                    int sum = 0;
                    for (int i = 0; i < R; ++i) {
                        sum += line[i];
                    }
                    for (int i = 0; i < SIDE; ++i) {
                        sum += i + R < SIDE ? line[i + R] : 0;
                        p[i * step] = static_cast<unsigned char>((sum + R) / (2 * R + 1));
                        sum -= i - R >= 0 ? line[i - R] : 0;
                    }
                }
            }
        }
        for (int yy = 0; yy < SIDE; ++yy) {
            for (int xx = 0; xx < SIDE; ++xx) {
                // The strength of 2. Without the limit a value such as 137 would become 274 and
                // wrap round to 18 in a byte.
                d[yy * stride + xx] =
                    static_cast<unsigned char>(std::min(255, d[yy * stride + xx] * 2));
            }
        }
        cairo_surface_mark_dirty(a8);
        rgb(c, 0xFF8800);
        // Shifted by half the mask, so that its centre falls on the object: at (400, 240) the
        // corner lies at (360, 200).
        cairo_mask_surface(c, a8, x - SIDE / 2.0, y - SIDE / 2.0);
        cairo_surface_destroy(a8);
        rgb(c, 0xFFE066);
        cairo_arc(c, x, y, 25, 0, 2 * M_PI);
        cairo_fill(c);
    }

    // Paints the white background and then the objects, all of them or, with a clip, those whose
    // reach touches it. The outer save and restore keep the clip from carrying over into the next
    // call.
    void draw(const Scene& scene, cairo_surface_t* bitmap, const rt::Rect* clip = nullptr) {
        cairo_save(cr);
        if (clip) {
            cairo_rectangle(cr, clip->x, clip->y, clip->width, clip->height);
            cairo_clip(cr);
        }
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        std::size_t text = 0;
        for (std::size_t i = 0; i < scene.objects.size(); ++i) {
            const auto& o = *scene.objects[i];
            Kind k = scene.kinds[i];
            // The counter has to move on before the clip test below; otherwise a skipped field
            // would hand its layout to the next one.
            PangoLayout* layout = k == Kind::TEXT ? layouts[text++] : nullptr;
            double r = reach(k);
            if (clip && (o.x() + r < clip->x || o.x() - r > clip->right() || o.y() + r < clip->y ||
                         o.y() - r > clip->bottom())) {
                continue;
            }
            // A glow is drawn without the object's rotation, which makes no difference to a
            // circle.
            if (k == Kind::GLOW) {
                glow(cr, o.x(), o.y());
                continue;
            }
            cairo_save(cr);
            cairo_translate(cr, o.x(), o.y());
            cairo_rotate(cr, o.rotation() * M_PI / 180);
            switch (k) {
                case Kind::CIRCLE:
                    rgb(cr, Scene::colorOf(int(i)));
                    cairo_arc(cr, 0, 0, 10 + int(i) % 12, 0, 2 * M_PI);
                    cairo_fill(cr);
                    break;
                case Kind::ROUND_RECT: {
                    // The scene passes 8 to drawRoundRect as the full width of the corner ellipse,
                    // hence a radius of 4 here.
                    double x = -15, y = -10, w = 30, h = 20, rr = 4;
                    cairo_new_sub_path(cr);
                    cairo_arc(cr, x + w - rr, y + rr, rr, -M_PI / 2, 0);
                    cairo_arc(cr, x + w - rr, y + h - rr, rr, 0, M_PI / 2);
                    cairo_arc(cr, x + rr, y + h - rr, rr, M_PI / 2, M_PI);
                    cairo_arc(cr, x + rr, y + rr, rr, M_PI, 3 * M_PI / 2);
                    cairo_close_path(cr);
                    rgb(cr, Scene::colorOf(int(i)), 0.8);
                    // Keeps the path for the outline, which goes over the fill as in the scene.
                    cairo_fill_preserve(cr);
                    cairo_set_line_width(cr, 2);
                    rgb(cr, 0xFFFFFF);
                    cairo_stroke(cr);
                    break;
                }
                case Kind::GRADIENT:
                    cairo_rectangle(cr, -20, -10, 40, 20);
                    // Set after the translation and rotation, since cairo fixes a pattern to the
                    // coordinates in force at this call; that makes the gradient turn with its
                    // shape.
                    cairo_set_source(cr, gradient);
                    cairo_fill(cr);
                    break;
                case Kind::TEXT:
                    cairo_move_to(cr, 2, 2);
                    rgb(cr, 0);
                    pango_cairo_show_layout(cr, layout);
                    break;
                case Kind::DOT:
                    rgb(cr, Scene::colorOf(int(i)));
                    cairo_rectangle(cr, -1.5, -1.5, 3, 3);
                    cairo_fill(cr);
                    break;
                case Kind::BITMAP:
                    cairo_set_source_surface(cr, bitmap, 0, 0);
                    cairo_rectangle(cr, 0, 0, 64, 64);
                    cairo_fill(cr);
                    break;
                default:
                    break;
            }
            cairo_restore(cr);
        }
        cairo_restore(cr);
        // Completes pending drawing inside the timed call, so its cost is counted.
        cairo_surface_flush(surface);
    }
};

double seconds(const std::function<void()>& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times ours (the benchmark's figure) and the reference in the same iterations and reports
// both, the ratio and its target.
void compare(benchmark::State& state, const std::function<void()>& setUp,
             const std::function<void()>& ours, const std::function<void()>& reference,
             double target, const char* what) {
    double mine = 0, theirs = 0;
    for (auto _ : state) {
        // Runs outside both timings, so moving the objects or marking them as changed is charged
        // to neither side. It must come first, because the reference reads the positions it leaves
        // behind.
        setUp();
        double t = seconds(ours);
        theirs += seconds(reference);
        mine += t;
        state.SetIterationTime(t);
    }
    double n = double(state.iterations());
    // A ratio of the two totals, not a mean of ratios, so one very short iteration cannot distort
    // it.
    double ratio = theirs > 0 ? mine / theirs : 0;
    state.counters["ref_ms"] = theirs / n * 1e3;
    state.counters["ratio"] = ratio;
    state.counters["target"] = target;
    char text[160];
    std::snprintf(text, sizeof text, "%s: %.2fx the hand-written cairo (target %s %.2fx) %s", what,
                  ratio, target < 1 ? "<=" : "<", target, ratio <= target ? "met" : "MISSED");
    state.SetLabel(text);
}

void BM_StaticFrame(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        scene.host.step();
    }
    state.SetLabel("nothing changed: nothing is drawn");
}
BENCHMARK(BM_StaticFrame)->Unit(benchmark::kMillisecond);

void BM_FullRedraw(benchmark::State& state) {
    Scene scene;
    Reference ref(scene);
    // Together with the serial raised before each step, this makes the host draw the whole stage
    // although nothing moved, which matches a reference called without a clip.
    scene.host.setDamageRegions(false);
    compare(
        state, [] { rt::DisplayObject::bumpChangeSerial(); }, [&] { scene.host.step(); },
        [&] { ref.draw(scene, scene.data->surface()); }, 1.1, "the whole still scene drawn again");
}
BENCHMARK(BM_FullRedraw)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_AnimatedFrame(benchmark::State& state) {
    Scene scene;
    Reference ref(scene);
    int frame = 0;
    compare(
        state, [&] { scene.move(++frame); }, [&] { scene.host.step(); },
        [&] { ref.draw(scene, scene.data->surface()); }, 0.75, "all 300 objects moving");
}
BENCHMARK(BM_AnimatedFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// One circle moving among 300 objects, or among 3,000 (state.range(0)): the 300 and nine
// containers of still dots.
void BM_OneObjectMoving(benchmark::State& state) {
    // 300 gives no extra containers, 3000 gives nine.
    const int groups = int(state.range(0)) / 300 - 1;
    Scene scene(groups);
    Reference ref(scene);
    auto& mover = scene.objects[120];  // a circle in the middle of the crowd
    int frame = 0;
    // Written by the set-up and read by the reference in the same iteration; both lambdas capture
    // it by reference.
    rt::Rect box;
    compare(
        state,
        [&] {
            double x0 = mover->x(), y0 = mover->y();
            // Ten frames to the right and ten to the left, so the circle swings over 15 pixels and
            // stays in its neighbourhood.
            mover->setX(x0 + (++frame % 20 < 10 ? 1.5 : -1.5));
            double r = Reference::reach(Kind::CIRCLE);
            // Covers the old place as well as the new one, since both must be repainted. Going
            // from x = 550 to 551.5 with a reach of 25, it starts at 525 and is 51.5 wide.
            box = rt::Rect{std::min(x0, mover->x()) - r, y0 - r, std::fabs(mover->x() - x0) + 2 * r,
                           2 * r};
            // Rounded out to whole pixels. Flooring can pull the left edge back by almost a pixel,
            // and the extra 1 keeps the right edge from being cut for it.
            box = {std::floor(box.x), std::floor(box.y), std::ceil(box.width) + 1,
                   std::ceil(box.height) + 1};
        },
        [&] { scene.host.step(); }, [&] { ref.draw(scene, scene.data->surface(), &box); },
        groups > 0 ? 1.5 : 2,
        groups > 0 ? "one circle moving among 3,000 objects, against a redraw of its box"
                   : "one circle moving among 300 objects, against a redraw of its box");
}
BENCHMARK(BM_OneObjectMoving)->Arg(300)->Arg(3000)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_GlowRedrawn(benchmark::State& state) {
    // One glowing circle turning (the glow must be made again each frame) on an empty stage.
    rt::HeadlessHost host(W, H);
    auto s = rt::Shape::create();
    s->graphics().beginFill(0xFFE066);
    s->graphics().drawCircle(0, 0, 25);
    s->setFilters({rt::GlowFilter{0xFF8800, 1, 12, 12, 2, 2}});
    s->setPosition(400, 240);
    host.stage().addChild(s);
    host.step();
    // This scene has the usual 300 objects, but it serves just to construct the Reference; the
    // timed lambda calls glow() directly and draws none of them.
    Scene none;
    Reference ref(none);
    // Reaches 45 pixels from the centre, beyond the 40 of the glow's mask, so the background wipe
    // removes the previous glow completely.
    rt::Rect box{400 - 45, 240 - 45, 90, 90};
    compare(
        state, [&] { s->setRotation(s->rotation() + 1); }, [&] { host.step(); },
        [&] {
            cairo_save(ref.cr);
            cairo_rectangle(ref.cr, box.x, box.y, box.width, box.height);
            cairo_clip(ref.cr);
            cairo_set_source_rgb(ref.cr, 1, 1, 1);
            cairo_paint(ref.cr);
            ref.glow(ref.cr, 400, 240);
            cairo_restore(ref.cr);
        },
        1.2, "a glow made again");
}
BENCHMARK(BM_GlowRedrawn)->UseManualTime()->Unit(benchmark::kMicrosecond);

std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

void BM_MemoryPerObject(benchmark::State& state) {
    for (auto _ : state) {
        std::size_t before = heapInUse();
        // The vector's own storage is part of the reading. It grows by doubling to about 1,024
        // pointers of 16 bytes, which adds some 16 bytes to each object's figure.
        std::vector<std::shared_ptr<rt::Shape>> shapes;
        for (int i = 0; i < 1000; ++i) {
            auto s = rt::Shape::create();
            s->graphics().beginFill(0xFF0000);
            s->graphics().drawRect(0, 0, 10, 10);
            shapes.push_back(s);
        }
        std::size_t shapeBytes = (heapInUse() - before) / 1000;
        // Taken while the shapes are still alive, so no freed memory can lower the second reading;
        // the difference is unsigned and would wrap if it did.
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
// One pass is enough, since the result is in the counters and another pass would overwrite them.
BENCHMARK(BM_MemoryPerObject)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
