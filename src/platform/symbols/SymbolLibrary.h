#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display/MovieClip.h"
#include "platform/symbols/TextFieldDef.h"

namespace rt {

struct SymbolDef;
class BitmapData;

// Raised when a symbol that code asks for does not exist.
class SymbolError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// The editor symbols, loaded from JSON files (format: docs/symbols.md), and the builder of
// clips from them.
class SymbolLibrary {
  public:
    using ClassFactory = std::function<std::shared_ptr<DisplayObject>()>;

    SymbolLibrary();
    ~SymbolLibrary();
    SymbolLibrary(const SymbolLibrary&) = delete;
    SymbolLibrary& operator=(const SymbolLibrary&) = delete;

    // The library the application loads at start-up and views build from.
    static SymbolLibrary& shared();

    // Loads every *.json file of a folder, in name order. Art paths in the files are relative
    // to `assetRoot` (the folder's parent's parent, data/, when empty). Returns the problems
    // found, one line each ("file: message"); the symbols of sound files are kept.
    std::vector<std::string> loadDirectory(const std::string& dir, std::string assetRoot = "");
    std::vector<std::string> loadFile(const std::string& path, std::string assetRoot = "");
    std::vector<std::string> loadString(std::string_view json, std::string_view sourceName,
                                        std::string assetRoot = "");
    void clear();

    bool has(std::string_view symbol) const;
    std::vector<std::string> symbolNames() const;

    // A new clip of the symbol (or of the class registered for it); null, reported, when the
    // symbol is unknown.
    DisplayObjectPtr create(std::string_view symbol) const;
    std::shared_ptr<MovieClip> createClip(std::string_view symbol) const;
    // Gives an existing clip (a view class's own) the symbol's timeline; throws SymbolError
    // when the symbol is unknown.
    void populate(MovieClip& clip, std::string_view symbol) const;

    // What a symbol lacks of the children (dotted paths, looked up on every frame and through
    // nested symbols) and frame labels that a view needs: one line each, as
    // "mcX: missing child a.b" or "mcX: missing label OVER". Empty when complete.
    std::vector<std::string> checkContract(std::string_view symbol,
                                           const std::vector<std::string>& childPaths,
                                           const std::vector<std::string>& labels = {}) const;

    // Builds the class instead of a plain clip wherever the symbol is placed, nested too.
    // The class populates itself from the symbol (see SymbolClip).
    void registerClass(std::string symbol, ClassFactory factory);

    // The text module registers how text field children are made; until then they are
    // placeholders that only hold their box.
    static void setTextFieldFactory(TextFieldFactory factory);
    static DisplayObjectPtr createTextField(const TextFieldDef& spec);

    // Internal: the definition of a symbol, or null.
    const SymbolDef* find(std::string_view symbol) const;
    // Internal: a picture of the library's art, loaded once (PNG or SVG at a size).
    std::shared_ptr<BitmapData> art(const std::string& path, int width = 0, int height = 0) const;

    // Objects one placed symbol may build, its nested symbols and every frame included: far
    // above the largest page that ships.
    static constexpr std::size_t MAX_OBJECTS = 20000;

  private:
    // Refuses, as damaged, each symbol whose whole expansion builds more than MAX_OBJECTS
    // objects (symbols that place each other more than once grow exponentially).
    void refuseOverBudget(std::vector<std::string>& errors);

    std::map<std::string, std::shared_ptr<const SymbolDef>, std::less<>> symbols_;
    std::map<std::string, ClassFactory, std::less<>> classes_;
    mutable std::map<std::string, std::shared_ptr<BitmapData>> art_;
};

}  // namespace rt
