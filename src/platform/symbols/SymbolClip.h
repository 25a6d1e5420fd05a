#pragma once

#include <string>

#include "platform/symbols/SymbolLibrary.h"

namespace rt {

// The base of a view class that extends an editor symbol: it is built with the symbol's
// timeline and binds its named children by path, failing loudly (MissingChildError naming the
// symbol and the path) when one is missing.
class SymbolClip : public MovieClip {
  public:
    const std::string& symbolName() const { return symbol_; }

  protected:
    explicit SymbolClip(std::string symbol, const SymbolLibrary& library = SymbolLibrary::shared());

    template <class T>
    std::shared_ptr<T> bind(std::string_view path) const {
        return findChild<T>(path);
    }
    std::string describe() const override { return symbol_; }
    // As the container's, with the symbol's file named in the log.
    [[noreturn]] void throwMissing(std::string_view path, bool wrongType) const override;

  private:
    std::string symbol_;
    std::string source_;
};

}  // namespace rt
