#pragma once

namespace devserver {

class DevServer;

// The player's interface language: "go/setLanguage" with `uid` and `lang`.
class LanguageArea {
  public:
    static void install(DevServer& server);
};

}  // namespace devserver
