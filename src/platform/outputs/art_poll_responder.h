// Answers Art-Net's ArtPoll while an Art-Net output sends, so that consoles
// and node managers find this program: a thread of its own listens on UDP
// port 6454 of every address and replies with the universes sent.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lampgrid::outputs {

class ArtPollResponder {
public:
    // Listens on `port`; when it cannot, why() says so and nothing runs.
    explicit ArtPollResponder(std::uint16_t port);
    ~ArtPollResponder();
    ArtPollResponder(const ArtPollResponder&) = delete;
    ArtPollResponder& operator=(const ArtPollResponder&) = delete;

    // Empty when it listens, else why not (one line for the user).
    const std::string& why() const { return why_; }
    // The 15-bit Port-Addresses the replies name, in order.
    void setPortAddresses(std::vector<std::uint16_t> addresses);
    // Polls answered so far.
    std::uint64_t answered() const { return answered_.load(); }

private:
    void run();

    int socket_ = -1;
    int wake_[2] = {-1, -1};   // a pipe: a byte ends the thread
    std::string why_;
    std::mutex mutex_;
    std::vector<std::uint16_t> addresses_;
    std::atomic<std::uint64_t> answered_{0};
    std::thread thread_;
};

}  // namespace lampgrid::outputs
