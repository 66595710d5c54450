/*
 * Runs queued jobs one at a time, in the order given, on a thread that run() starts. One mutex
 * guards the queue and both flags, and loop() signals finish() when nothing is left.
 */
#include "platform/linux/aside_worker.h"

#include <chrono>

namespace lampgrid {

AsideWorker::~AsideWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void AsideWorker::run(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
    }
    wake_.notify_one();
}

bool AsideWorker::finish(int limitMs) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return jobs_.empty() && !busy_; });
}

void AsideWorker::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // An empty queue here means stopping_ is set; jobs queued before the destructor still run
        // first.
        if (jobs_.empty()) return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        // Unlocked, so run() can queue more meanwhile.
        lock.unlock();
        job();
        lock.lock();
        busy_ = false;
        if (jobs_.empty()) idle_.notify_all();
    }
}

}  // namespace lampgrid
