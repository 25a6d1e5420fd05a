#pragma once

#include <functional>
#include <string>

#include "utils/ServiceSlot.h"

namespace velto {

// Switches texts and configuration to another language.
class ILanguageSwitch {
  public:
    virtual ~ILanguageSwitch() = default;

    // `done` runs once the language is in, or at once when refused.
    virtual void switchLang(const std::string& lang, std::function<void()> done) = 0;
};

// Refuses every switch.
class NullLanguageSwitch : public ILanguageSwitch {
  public:
    void switchLang(const std::string&, std::function<void()> done) override {
        if (done) {
            done();
        }
    }
};

using LanguageSwitch = ServiceSlot<ILanguageSwitch, NullLanguageSwitch>;

}  // namespace velto
