#pragma once

#include <functional>
#include <string>

namespace rt {

// The system clipboard (text only). The window host installs the real one; without it the
// clipboard lives in memory, which is what tests see.
class Clipboard {
  public:
    static std::string getText();
    static void setText(const std::string& text);

    using Getter = std::function<std::string()>;
    using Setter = std::function<void(const std::string&)>;
    // Null functions restore the in-memory clipboard.
    static void setBackend(Getter get, Setter set);
};

}  // namespace rt
