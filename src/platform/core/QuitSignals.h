#pragma once

namespace rt {

// SIGINT and SIGTERM as a request to quit: the handler only notes it, and the frame loop that
// reads `requested` leaves by the program's normal quit path (its store flushed). A second
// signal before that ends the program at once, as the default would.
class QuitSignals {
  public:
    // Replaces whatever handlers were there (the window library's too).
    static void install();
    static bool requested();
    // Tests: forgets a request and puts the default handlers back.
    static void reset();
};

}  // namespace rt
