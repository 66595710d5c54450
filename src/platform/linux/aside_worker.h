// Jobs that the window's thread must not wait for (writing a copy of the
// work to disk), run one after another on a thread of their own.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace lampgrid {

class AsideWorker {
public:
    AsideWorker() = default;
    // Lets the jobs given so far run, then stops.
    ~AsideWorker();
    AsideWorker(const AsideWorker&) = delete;
    AsideWorker& operator=(const AsideWorker&) = delete;

    // The thread starts with the first job.
    void run(std::function<void()> job);
    // Returns once every job given so far has run, or after `limitMs`;
    // false in the latter case.
    bool finish(int limitMs);

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace lampgrid
