#include "platform/sound/DecodingQueue.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <utility>

namespace rt {

DecodingQueue::~DecodingQueue() {
    std::deque<Job> left;
    {
        std::lock_guard lock(m_);
        stopping_ = true;
        left.swap(jobs_);
    }
    cv_.notify_all();
    for (Job& j : left) {
        j.sound->finish("stopped");
    }
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::shared_ptr<SoundData> DecodingQueue::add(std::string bytes, StreamDecoder::Format format) {
    auto sound = SoundData::growing();
    {
        std::lock_guard lock(m_);
        jobs_.push_back({std::move(bytes), format, sound});
        if (!thread_.joinable()) {
            thread_ = std::thread([this] { run(); });
        }
    }
    cv_.notify_all();
    return sound;
}

bool DecodingQueue::waitIdle(int timeoutMs) const {
    std::unique_lock lock(m_);
    return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [this] { return jobs_.empty() && !busy_; });
}

void DecodingQueue::run() {
    // The effects decode while the player waits on the screen: this thread, and the decoders
    // it starts, give way to the frame thread on a busy machine.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
    std::unique_lock lock(m_);
    for (;;) {
        if (jobs_.empty() && busy_) {
            // What the decoders held while they worked is given back, not kept mapped, before
            // the queue says it is idle.
            lock.unlock();
            malloc_trim(0);
            lock.lock();
            if (jobs_.empty()) {
                busy_ = false;
                idle_.notify_all();
            }
            continue;
        }
        cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) {
            return;
        }
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        {
            StreamDecoder decoder(job.format, job.sound);
            decoder.feed(job.bytes);
            job.bytes = {};
            decoder.end();
            while (!job.sound->complete() && !decoder.waitIdle(100)) {
                std::lock_guard stop(m_);
                if (stopping_) {
                    break;
                }
            }
        }
        lock.lock();
    }
}

}  // namespace rt
