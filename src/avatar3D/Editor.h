#pragma once

namespace velto {

// The avatar editor's part locks, read by every random dressing in the mode "editor".
struct Editor {
    static inline bool headLocked = false;
    static inline bool bodyLocked = false;
    static inline bool legsLocked = false;
};

}  // namespace velto
