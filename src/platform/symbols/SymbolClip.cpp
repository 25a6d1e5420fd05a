/*
 * Gives a clip its symbol's timeline during construction and decides what a missing symbol or
 * child leads to. Either the exception reaches the caller, or the first problem is kept and
 * building goes on.
 */
#include "platform/symbols/SymbolClip.h"

#include "platform/core/Diagnostics.h"
#include "platform/symbols/SymbolDef.h"

namespace rt {

SymbolClip::SymbolClip(std::string symbol, const SymbolLibrary& library)
    : SymbolClip(std::move(symbol), OnDamage::THROW, library) {}

SymbolClip::SymbolClip(std::string symbol, OnDamage onDamage, const SymbolLibrary& library)
    : symbol_(std::move(symbol)), onDamage_(onDamage) {
    // Looked up before populating so that later messages can name the file; it stays empty for an
    // unknown symbol.
    if (const SymbolDef* def = library.find(symbol_)) {
        source_ = def->source;
    }
    if (onDamage_ == OnDamage::THROW) {
        library.populate(*this, symbol_);
        return;
    }
    // Only these two kinds of exception become a noted problem; others still leave the
    // constructor.
    try {
        library.populate(*this, symbol_);
    } catch (const SymbolError& e) {
        noteProblem(e.what());
    } catch (const MissingChildError& e) {
        noteProblem(e.what());
    }
}

void SymbolClip::throwMissing(std::string_view path, bool wrongType) const {
    // A damaged file is found from the log: the one that defines the incomplete symbol.
    Diagnostics::error("[SymbolClip::bind] " + symbol_ + " of " + source_ + " lacks '" +
                       std::string(path) + "'");
    MovieClip::throwMissing(path, wrongType);
}

void SymbolClip::noteMissing(std::string_view path, bool wrongType) const {
    noteProblem(symbol_ + " of " + (source_.empty() ? "no file" : source_) +
                (wrongType ? ": child of another class at '" : ": no child '") + std::string(path) +
                "'");
}

// Each problem is logged, but only the first is kept. It is callable from the const bind(), hence
// the mutable field.
void SymbolClip::noteProblem(const std::string& problem) const {
    Diagnostics::error("[SymbolClip] " + problem);
    if (problem_.empty()) {
        problem_ = problem;
    }
}

}  // namespace rt
