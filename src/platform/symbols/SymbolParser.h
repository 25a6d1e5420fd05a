#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/symbols/SymbolDef.h"

namespace rt {

// Reads a symbol file (docs/symbols.md). Bad symbols are left out and reported, one line each;
// the good ones are returned. Art paths become paths under `assetRoot`.
struct SymbolParseResult {
    std::vector<std::shared_ptr<SymbolDef>> symbols;
    std::vector<std::string> errors;
};

SymbolParseResult parseSymbols(std::string_view json, std::string_view sourceName,
                               const std::string& assetRoot);

// "#rrggbb", "0xrrggbb" or a number; false when it is none of them.
bool parseColor(const std::string& text, std::uint32_t& rgb);

}  // namespace rt
