#include "platform/symbols/SymbolClip.h"

#include "platform/core/Diagnostics.h"
#include "platform/symbols/SymbolDef.h"

namespace rt {

SymbolClip::SymbolClip(std::string symbol, const SymbolLibrary& library)
    : symbol_(std::move(symbol)) {
    library.populate(*this, symbol_);
    if (const SymbolDef* def = library.find(symbol_)) {
        source_ = def->source;
    }
}

void SymbolClip::throwMissing(std::string_view path, bool wrongType) const {
    // A damaged file is found from the log: the one that defines the incomplete symbol.
    Diagnostics::error("[SymbolClip::bind] " + symbol_ + " of " + source_ + " lacks '" +
                       std::string(path) + "'");
    MovieClip::throwMissing(path, wrongType);
}

}  // namespace rt
