/*
 * Turns one server record into an entry, leaving the catalogue's own four fields at their
 * defaults. A record that is not an object gives a default entry, not null.
 */
#include "classes/playlist/PlaylistEntry.h"

#include <cmath>

namespace velto {

namespace {

// Empty for null, undefined, NaN and infinity, so each caller can choose a default or keep the
// absence.
std::optional<double> number(const rt::Value& v) {
    if (v.isNullish()) {
        return std::nullopt;
    }
    double n = v.toNumber();
    return std::isfinite(n) ? std::optional<double>(n) : std::nullopt;
}

}  // namespace

std::shared_ptr<PlaylistEntry> PlaylistEntry::fromValue(const rt::Value& record) {
    auto e = std::make_shared<PlaylistEntry>();
    if (!record.isObject()) {
        return e;
    }
    if (!record["playlistId"].isNullish()) {
        e->playlistId = record["playlistId"].toString();
    }
    // Absence is kept here; the catalogue turns it into 0 once it has linked the entry to its
    // playlist.
    e->nbFree = number(record["nbFree"]);
    e->tStart = number(record["tStart"]).value_or(0);
    e->tEnd = number(record["tEnd"]).value_or(0);
    e->nbAccess = number(record["nbAccess"]).value_or(0);
    e->overload = record["overload"];
    e->sfsId = record["sfsId"];
    e->xpBoost = number(record["xpBoost"]);
    // Read as every game record's integers are: cut and wrapped at 32 bits, never out of range.
    if (number(record["nbFreeGames"])) {
        e->nbFreeGames = record["nbFreeGames"].toInt();
    }
    return e;
}

}  // namespace velto
