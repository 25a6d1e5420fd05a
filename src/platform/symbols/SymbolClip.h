#pragma once

#include <concepts>
#include <string>
#include <type_traits>

#include "platform/symbols/SymbolLibrary.h"

namespace rt {

// The base of a view class that extends an editor symbol: it is built with the symbol's
// timeline and binds its named children by path, failing loudly (MissingChildError naming the
// symbol and the path) when one is missing.
class SymbolClip : public MovieClip {
  public:
    const std::string& symbolName() const { return symbol_; }
    // Empty unless the clip was built as a stand-in and its symbol, or a child it binds, was
    // missing or damaged: then the first such problem, naming the symbol and its file.
    const std::string& buildProblem() const { return problem_; }

  protected:
    // What building does with a symbol that is missing or incomplete: throw (the default), or
    // carry on with empty stand-ins for what is missing and note the problem, for a view whose
    // owner checks buildProblem() before showing it.
    enum class OnDamage { THROW, STAND_IN };

    explicit SymbolClip(std::string symbol, const SymbolLibrary& library = SymbolLibrary::shared());
    SymbolClip(std::string symbol, OnDamage onDamage,
               const SymbolLibrary& library = SymbolLibrary::shared());

    template <class T>
    std::shared_ptr<T> bind(std::string_view path) const {
        if (onDamage_ == OnDamage::STAND_IN) {
            auto found = findPath(path);
            if (auto o = std::dynamic_pointer_cast<T>(found)) {
                return o;
            }
            if (auto standIn = standInFor<T>()) {
                noteMissing(path, found != nullptr);
                return standIn;
            }
        }
        return findChild<T>(path);
    }
    std::string describe() const override { return symbol_; }
    // As the container's, with the symbol's file named in the log.
    [[noreturn]] void throwMissing(std::string_view path, bool wrongType) const override;

  private:
    // An empty object of the class asked for, or null for a class that has no plain factory.
    template <class T>
    static std::shared_ptr<T> standInFor() {
        if constexpr (std::is_base_of_v<T, MovieClip>) {
            return MovieClip::create();
        } else if constexpr (requires {
                                 { T::create() } -> std::convertible_to<std::shared_ptr<T>>;
                             }) {
            return T::create();
        } else {
            return nullptr;
        }
    }
    void noteMissing(std::string_view path, bool wrongType) const;
    void noteProblem(const std::string& problem) const;

    std::string symbol_;
    std::string source_;
    OnDamage onDamage_ = OnDamage::THROW;
    mutable std::string problem_;
};

}  // namespace rt
