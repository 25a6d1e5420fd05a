#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/sound/SoundData.h"
#include "platform/sound/StreamDecoder.h"

namespace rt {

// Decodes whole files already in memory (the sounds shipped with the application) one after
// another, beside the frame loop: each sound is there, growing, from the moment it is queued.
// One file decodes at a time, so that dozens of effects handed over at once neither start as
// many threads nor leave their memory spread over as many heaps.
class DecodingQueue {
  public:
    DecodingQueue() = default;
    // Ends the sounds still queued (with an error) and waits for the one decoding.
    ~DecodingQueue();
    DecodingQueue(const DecodingQueue&) = delete;
    DecodingQueue& operator=(const DecodingQueue&) = delete;

    // The sound the file decodes into; it completes, with the reason when the file is damaged.
    std::shared_ptr<SoundData> add(std::string bytes, StreamDecoder::Format format);
    // Waits (in real time, up to `timeoutMs`) until every file queued so far is decoded.
    bool waitIdle(int timeoutMs = 5000) const;

  private:
    struct Job {
        std::string bytes;
        StreamDecoder::Format format;
        std::shared_ptr<SoundData> sound;
    };
    void run();

    mutable std::mutex m_;
    std::condition_variable cv_;
    mutable std::condition_variable idle_;
    std::deque<Job> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace rt
