// The board's picture sent to LED hardware of today: each output named by a
// URL gets the picture of every completed scan, as its pacing lets through,
// and a dark frame when the refresh stops. Everything here runs on the
// thread that writes to the port; the packets leave from each output's own
// sender thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "outputs/output_stream.h"
#include "platform/board/board_tap.h"
#include "platform/outputs/packet_sender.h"

namespace lampgrid::outputs {

class BoardOutputs final : public BoardObserver {
public:
    struct Options {
        Cid cid{};                       // E1.31's component identifier
        std::size_t maxPendingFrames = 4;  // per output; 0 keeps every frame
        std::function<void(const std::string&)> report;  // one line for the user
    };

    explicit BoardOutputs(Options options);
    // Sends what is still waiting (at most a moment), then stops the senders.
    ~BoardOutputs() override;

    // Adds the output `url` names. When it cannot be used (a bad URL, an
    // unknown host, a serial device missing or busy) says why and returns
    // false; the other outputs go on.
    bool add(const std::string& url);
    std::size_t size() const { return outputs_.size(); }
    std::vector<std::string> urls() const;

    void scanCompleted(const std::bitset<kCells>& picture, std::int64_t ns) override;
    void refreshStopped(std::int64_t ns) override;

    // The program ends: every output that is showing a picture gets its
    // switch-off frames; then waits until all is sent, at most until `deadline`.
    void finish(std::chrono::steady_clock::time_point deadline);
    // Sends `picture` to every output now, outside the pacing.
    void sendNow(const ScanPicture& picture);

    // For tests and benchmarks: the frames each output sent and dropped.
    std::uint64_t sentFrames() const;
    std::uint64_t droppedFrames() const;

private:
    struct Output {
        OutputStream stream;
        std::unique_ptr<PacketSender> sender;
        bool live = false;  // has sent a picture since it was last switched off
    };
    void reportFailures();

    Options options_;
    std::vector<std::unique_ptr<Output>> outputs_;
    // The first scan to complete after the refresh starts is the one before
    // it (or the start sequence's): the board completes a scan only when the
    // next one begins.
    bool refreshing_ = false;
};

// The E1.31 CID of this installation: made once, kept in the settings.
Cid installationCid();
// The CID of the simulator, the same on every machine: 16 bytes of 0x4C.
Cid simulatorCid();

}  // namespace lampgrid::outputs
