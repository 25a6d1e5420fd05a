#pragma once

namespace velto {

// The avatar editor's part locks, read by every random dressing in the mode "editor". They
// outlive the editor: the editor is `Editor`, which carries them as its own.
struct EditorLocks {
    static inline bool headLocked = false;
    static inline bool bodyLocked = false;
    static inline bool legsLocked = false;
};

}  // namespace velto
