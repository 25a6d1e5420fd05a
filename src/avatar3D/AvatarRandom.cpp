/*
 * Gives the random numbers, from the installed source when there is one and otherwise from an
 * engine seeded once, at its first use.
 */
#include "avatar3D/AvatarRandom.h"

#include <random>

#include "platform/core/StaticResets.h"

namespace velto {

namespace {
std::function<double()>& source() {
    static std::function<double()> s;
    return s;
}
[[maybe_unused]] const bool RESET_REGISTERED =
    rt::StaticResets::add(VELTO_LAYER, "AvatarRandom", [] { AvatarRandom::set(nullptr); });
}  // namespace

double AvatarRandom::next() {
    if (source()) {
        double r = source()();
        // An installed source may leave [0, 1), so its number is clamped: 1 becomes 0.9999999999,
        // and below(100) then gives 99.
        return r < 0 ? 0 : r >= 1 ? 0.9999999999 : r;
    }
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.0, 1.0)(engine);
}

int AvatarRandom::below(int n) {
    if (n <= 0) {
        return 0;
    }
    int v = int(next() * n);
    return v >= n ? n - 1 : v;
}

void AvatarRandom::set(std::function<double()> random) {
    source() = std::move(random);
}

}  // namespace velto
