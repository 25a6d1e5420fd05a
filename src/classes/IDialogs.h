#pragma once

#include <functional>
#include <string>

#include "utils/ServiceSlot.h"

namespace velto {

// A message dialog as a model asks for it: its texts already resolved.
struct DialogMessage {
    std::string popupId;
    std::string text;                  // rich text
    std::string title;                 // rich text
    std::string closeLabel = "CLOSE";  // a text id
    bool queued = false;               // wait until no popup is open, rather than open at once
    std::function<void()> onClosed;
};

// The generic dialogs of the popup framework, opened by models that cannot see the views.
class IDialogs {
  public:
    using Answer = std::function<void(const std::string& answer)>;
    virtual ~IDialogs() = default;

    virtual void message(const DialogMessage& message) = 0;
    // The error dialog of an error code, opened at once; empty title and button take the
    // defaults, an empty popup id leaves it unnamed.
    virtual void error(const std::string& code, const std::string& titleId,
                       const std::string& buttonId, const std::string& popupId) = 0;
    // A yes/no question of text ids; `done` receives "yes", or anything else for no.
    virtual void askYesNo(const std::string& messageId, const std::string& titleId,
                          const std::string& yesId, const std::string& noId,
                          const std::string& popupId, Answer done) = 0;
};

// Shows nothing: a message counts as closed at once and a question as answered no, so a
// caller waiting on one always goes on.
class NullDialogs : public IDialogs {
  public:
    void message(const DialogMessage& message) override {
        if (message.onClosed) {
            message.onClosed();
        }
    }
    void error(const std::string&, const std::string&, const std::string&,
               const std::string&) override {}
    void askYesNo(const std::string&, const std::string&, const std::string&, const std::string&,
                  const std::string&, Answer done) override {
        if (done) {
            done("no");
        }
    }
};

using Dialogs = ServiceSlot<IDialogs, NullDialogs>;

}  // namespace velto
