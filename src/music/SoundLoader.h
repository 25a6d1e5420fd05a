#pragma once

#include <cstddef>
#include <string>

#include "platform/core/Signal.h"

namespace velto {

// Loads audio files (MP3, and AAC in M4A) by address into the sound-effects library under a
// name, progressively: the file is decoded on a thread of its own while it downloads, and the
// load "starts" with the first decoded audio, when the sound is registered and can already be
// played; it completes once the whole file is decoded. Reports arrive between frames.
class SoundLoader {
  public:
    // Starts a load; a load already running under that name is dropped, its reports never
    // come. `bufferMs` is the caller's buffer setting, passed on as it is (logged only).
    static void load(const std::string& url, const std::string& name, int bufferMs = 0);
    // Decodes a file already in memory (a sound shipped with the application) on a decoding
    // thread; the sound is registered at once and plays as far as it is decoded.
    static void loadBytes(const std::string& name, std::string bytes, bool m4a = false);
    // Whether a load under that name has not completed or failed yet.
    static bool isLoading(const std::string& name);
    // Whether audio has been decoded under that name (loaded, or still loading and playable).
    static bool hasAudio(const std::string& name);
    // Moves a sound, loaded or still loading, to another name (replacing what that name held);
    // false when the old name holds nothing.
    static bool rename(const std::string& from, const std::string& to);
    // Drops the load under that name, if any; what was decoded stays registered.
    static void cancel(const std::string& name);

    static rt::Signal<const std::string&>& onLoadStarted();
    // The name, the bytes received and the bytes announced (0 when not announced).
    static rt::Signal<const std::string&, std::size_t, std::size_t>& onLoadProgress();
    static rt::Signal<const std::string&>& onLoadCompleted();
    // The name and the reason: a failed download, or a damaged or truncated file.
    static rt::Signal<const std::string&, const std::string&>& onLoadFailed();

    // Moves the loads on: called once a frame by the loader itself; tests may call it.
    static void poll();
    // Tests and benchmarks: waits (in real time, bounded) until the decoding threads have
    // decoded every byte received so far.
    static void settle();
    // Tests: drops the loads and every listener.
    static void reset();
};

}  // namespace velto
