#pragma once

namespace devserver {

class DevServer;

// The music extracts and what goes with them: "/extracts/<id>.<mp3|m4a>" streamed in pieces
// (slowed down by the control key extractDelayMs), "getmusic/getSpectrum" (the spectrum file
// of an extract, raw) and "getmusic/setExtractError" (a client's report of an extract that
// failed, kept for tests). Files come from data/extracts/, written by tools/make-sounds.py.
class ExtractArea {
  public:
    static void install(DevServer& server);

    // The size of each streamed piece.
    static constexpr int PIECE_BYTES = 4096;
};

}  // namespace devserver
