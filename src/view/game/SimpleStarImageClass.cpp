/*
 * Hands stars to particle emitters and takes them back without being told when a particle ends. A
 * new particle takes a star from the shared pool, or a fresh one when the pool is empty, and the
 * periodic sweep finds returned stars by their lack of a parent. `all` keeps each star made until
 * a reset, so the number of stars follows the highest demand.
 */
#include "view/game/SimpleStarImageClass.h"

#include <algorithm>

#include "platform/net/WallTimers.h"
#include "platform/particles/Particle.h"

namespace velto {

namespace {
struct Shared {
    std::vector<std::shared_ptr<MySimpleStar>> pool;
    std::vector<std::shared_ptr<MySimpleStar>> all;
    std::vector<const MySimpleStar*> pooled;  // membership of `pool`, kept sorted
    rt::WallTimers::Id sweep = 0;
};
Shared& shared() {
    static Shared s;
    return s;
}
}  // namespace

SimpleStarImageClass::SimpleStarImageClass() {
    Shared& s = shared();
    // Zero means no sweep is running; later instances share the first one's timer.
    if (s.sweep == 0) {
        s.sweep = rt::WallTimers::setInterval([] { returnToPool(); }, SWEEP_INTERVAL);
    }
}

void SimpleStarImageClass::initialize(rt::Emitter&, rt::Particle& particle) {
    Shared& s = shared();
    if (s.pool.empty()) {
        auto star = MySimpleStar::create();
        s.all.push_back(star);
        particle.image = star;
        return;
    }
    auto star = std::move(s.pool.back());
    s.pool.pop_back();
    // Erases without checking for a match: it relies on `pool` and `pooled` holding the same
    // stars.
    s.pooled.erase(std::lower_bound(s.pooled.begin(), s.pooled.end(), star.get()));
    particle.image = std::move(star);
}

void SimpleStarImageClass::returnToPool() {
    Shared& s = shared();
    for (const auto& star : s.all) {
        if (star->parent()) {
            continue;
        }
        auto at = std::lower_bound(s.pooled.begin(), s.pooled.end(), star.get());
        if (at != s.pooled.end() && *at == star.get()) {
            continue;
        }
        s.pooled.insert(at, star.get());
        s.pool.push_back(star);
    }
}

const std::vector<std::shared_ptr<MySimpleStar>>& SimpleStarImageClass::pool() {
    return shared().pool;
}

const std::vector<std::shared_ptr<MySimpleStar>>& SimpleStarImageClass::allParticles() {
    return shared().all;
}

void SimpleStarImageClass::reset() {
    Shared& s = shared();
    rt::WallTimers::clear(s.sweep);
    // Also sets `sweep` to zero, so the next constructor starts a timer again.
    s = Shared();
}

}  // namespace velto
