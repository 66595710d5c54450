// The network inputs of both platforms: each input's stream of packets
// (src/inputs) behind a lock, so that payloads may arrive on the threads
// that read the sockets while the window's thread takes the pictures.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "inputs/input_stream.h"
#include "platform/network.h"

namespace lampgrid::inputs {

class NetworkReceivers final : public NetworkInputs {
public:
    // `wake` is called (on the delivering thread) when something came that
    // the window should take; at most once until the window has taken it.
    explicit NetworkReceivers(std::function<void()> wake = nullptr);

    // Adds an input; false with the reason when its URL is refused.
    bool add(const std::string& url, std::string& error);
    std::size_t size() const;
    // An input given up (removed in the Outputs dialog): nothing it gets counts.
    void retire(std::size_t index);
    std::vector<InputSpec> specs() const;

    // A payload that came to input `index` (from 0) at `ns` from `from`.
    // True when it completed a picture or was a sound sync packet.
    bool deliver(std::size_t index, std::span<const std::uint8_t> payload, std::int64_t ns, const std::string& from);

    std::size_t pictureInputs() const override;
    std::vector<ReceivedPicture> takePictures() override;
    bool expire(std::int64_t ns) override;
    std::string describe(std::int64_t ns) override;
    bool soundInput() const override;
    std::optional<ReceivedSound> latestSound() override;
    std::string describeSound(std::int64_t ns) override;

    // Counts, for the tests and benchmarks.
    std::uint64_t taken() const;
    std::uint64_t dropped() const;

private:
    static constexpr std::size_t kMostWaiting = 4096;  // pictures kept for a window that is held up
    void queue(const outputs::ScanPicture& picture, std::int64_t ns);

    mutable std::mutex mutex_;
    std::vector<InputStream> streams_;
    std::vector<bool> retired_;
    std::deque<ReceivedPicture> waiting_;
    std::optional<ReceivedSound> sound_;
    std::function<void()> wake_;
    std::atomic<bool> woken_{false};
};

}  // namespace lampgrid::inputs
