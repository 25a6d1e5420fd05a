#include "platform/symbols/SymbolClip.h"

namespace rt {

SymbolClip::SymbolClip(std::string symbol, const SymbolLibrary& library)
    : symbol_(std::move(symbol)) {
    library.populate(*this, symbol_);
}

}  // namespace rt
