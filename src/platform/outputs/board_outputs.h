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
#include <optional>
#include <string>
#include <vector>

#include "outputs/output_stream.h"
#include "platform/board/board_tap.h"
#include "platform/outputs/art_poll_responder.h"
#include "platform/outputs/packet_sender.h"

namespace lampgrid::outputs {

class BoardOutputs final : public BoardObserver {
public:
    struct Options {
        Cid cid{};                       // E1.31's component identifier
        std::size_t maxPendingFrames = 4;  // per output; 0 keeps every frame
        std::function<void(const std::string&)> report;  // one line for the user
        // Answer Art-Net's ArtPoll on this UDP port while an Art-Net output
        // is on; 0: not at all.
        std::uint16_t artPollPort = 0;
        // Called with a frame's time (the scan's) before its packets are
        // handed on: the simulator waits there for that moment of the
        // script's time in wall-clock time. None: at once.
        std::function<void(std::int64_t ns)> pace{};
    };

    explicit BoardOutputs(Options options);
    // Sends what is still waiting (at most a moment), then stops the senders.
    ~BoardOutputs() override;

    // What the user sees of one output.
    struct Entry {
        std::string url;
        bool enabled = true;
        bool saved = false;   // kept for the next start (added in the dialog)
        std::string error;    // why it cannot be used; empty when it works
    };

    // Adds the output `url` names. When it cannot be used (a bad URL, an
    // unknown host, a serial device missing or busy) says why, keeps it as an
    // entry that stays off, and returns false; the other outputs go on.
    // With `wait` false it does not wait for the output to open (a name
    // lookup can take seconds, a handler must not): a failure then comes
    // through checkFailures(). An output already in the list is not added
    // again; `enabled` switches it on.
    bool add(const std::string& url, bool enabled = true, bool saved = false, bool wait = true);
    std::vector<Entry> entries() const;
    // Switching an output off while it shows a picture sends its dark frame.
    void setEnabled(std::size_t index, bool enabled);
    void remove(std::size_t index);
    // The outputs that work and are on.
    std::size_t active() const;

    // A scan the refresh wrote from one picture goes out as its pacing lets
    // it; a scan that mixes two pictures never does (the next scan, whole,
    // carries the new picture). scanCompleted() takes the scan as one
    // picture.
    void scanCompleted(const std::bitset<kCells>& picture, std::int64_t ns) override;
    void completedScan(const std::bitset<kCells>& picture, std::int64_t ns, bool onePicture) override;
    void refreshStopped(std::int64_t ns) override;

    // A scan completes at one of a row's writes, and the row stays lit until
    // the refresh reaches its wait: the work of sending (packets, and waking
    // the sender's thread, a system call and another core's wake-up) would
    // light that row longer. With `on`, a completed scan is only noted, and
    // its work is done by runDeferred(), which the program calls where the
    // refresh waits. Whatever comes next (another scan, the refresh
    // stopping, a change to the list, the end) does it first, so the order
    // of the frames is the same either way.
    void deferScans(bool on);
    void runDeferred();

    // The program ends: every output that is showing a picture gets its
    // switch-off frames; then waits until all is sent, at most until `deadline`.
    void finish(std::chrono::steady_clock::time_point deadline);
    // Sends `picture` to every output that is on, now, outside the pacing.
    void sendNow(const ScanPicture& picture);

    // Reports what went wrong on the senders' threads since the last look;
    // an output that cannot be used any more gets its reason and stays off.
    // True when an entry changed so since the last call. Looked at at every
    // scan and switch-off too, which leave the answer for this call.
    bool checkFailures();

    // For tests: whether ArtPoll is answered now.
    bool answersArtPoll() const { return artPoll_ != nullptr; }

    // For tests and benchmarks: the frames the outputs sent and dropped.
    std::uint64_t sentFrames() const;
    std::uint64_t droppedFrames() const;
    // Completed scans not sent because they mixed two pictures.
    std::uint64_t mixedScans() const { return mixedScans_; }

private:
    struct Output {
        Entry entry;
        std::optional<OutputStream> stream;     // none when it cannot be used
        std::unique_ptr<PacketSender> sender;
        bool live = false;  // has sent a picture since it was last switched off
        bool sends() const { return sender && entry.enabled; }
    };
    void switchOff(Output& o);
    void sendScan(const ScanPicture& picture, std::int64_t ns, bool onePicture);
    // Takes the senders' failures; sets entriesChanged_ when one turned an
    // output off.
    void collectFailures();
    // Listens for ArtPoll while an Art-Net output is on, with its universes.
    void updateArtPoll();

    Options options_;
    std::vector<std::unique_ptr<Output>> outputs_;
    // Senders of removed outputs, kept until their last frames have gone.
    std::vector<std::unique_ptr<PacketSender>> retired_;
    // The first scan to complete after the refresh starts is the one before
    // it (or the start sequence's): the board completes a scan only when the
    // next one begins.
    bool refreshing_ = false;
    bool entriesChanged_ = false;
    bool defer_ = false;
    struct Scan {
        ScanPicture picture;
        std::int64_t ns;
        bool onePicture;
    };
    std::optional<Scan> deferred_;
    std::uint64_t mixedScans_ = 0;
    std::unique_ptr<ArtPollResponder> artPoll_;
    bool artPollRefused_ = false;  // said once
};

// The E1.31 CID of this installation: made once, kept in the settings.
Cid installationCid();
// The CID of the simulator, the same on every machine: 16 bytes of 0x4C.
Cid simulatorCid();

}  // namespace lampgrid::outputs
