#include <algorithm>

#include "app/form1.h"

namespace lampgrid {

namespace {

// The show's own timer: how often it looks at the sources' silence and
// brings its message line up to date.
constexpr int kNetworkTickMs = 100;

constexpr std::int64_t kNsPerMs = 1'000'000;

std::uint16_t recordedDuration(std::int64_t ns) {
    const std::int64_t ms = (ns + kNsPerMs / 2) / kNsPerMs;
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(ms, kMinFrameDuration, kMaxFrameDuration));
}

}  // namespace

bool Form1::startNetworkShow() {
    if (Running != 0) return false;
    // The whole run, the frames it records included, is one undo step: the
    // store as it was before is kept whole.
    beginCapture(run_, {});
    storeReplaced(Store(Frames), FrameDurations(Durations));
    controls.check1.visible = false;
    controls.timer[kNetworkTimer].setInterval(kNetworkTickMs);
    startShow(kNetworkTimer);
    NetworkOn = 1;
    NetworkRecording = 0;
    lastReceived_.reset();
    const std::int64_t now = platform.clock.monotonicNs();
    NetworkMessage = network && network->pictureInputs() > 0
                         ? network->describe(now)
                         : "Network: no input; name one with --input URL or in \"Outputs…\"";
    // What came before the show started is not shown; the next picture is.
    if (network) network->takePictures();
    return true;
}

void Form1::networkReceived() {
    if (!network) return;
    std::vector<ReceivedPicture> pictures = network->takePictures();
    if (NetworkOn == 0 || pictures.empty()) return;
    for (const ReceivedPicture& p : pictures) {
        if (NetworkRecording == 1) recordReceived(p);
        lastReceived_ = p;
    }
    showReceived(pictures.back());
    NetworkMessage = network->describe(platform.clock.monotonicNs());
}

void Form1::showReceived(const ReceivedPicture& picture) {
    for (int k = 0; k < kCells; ++k) controls.cell[k] = picture.cells[static_cast<std::size_t>(k)] == 1;
    Zapmat();
    if (MatrixOff == 1) setAllCells(false);
}

void Form1::Timer7_Timer() {
    if (NetworkOn == 0 || !network) return;
    const std::int64_t now = platform.clock.monotonicNs();
    // A source that stopped leaves the board dark, never a stale picture.
    if (network->expire(now)) networkReceived();
    NetworkMessage = network->pictureInputs() > 0 ? network->describe(now) : NetworkMessage;
}

bool Form1::toggleNetworkRecording() {
    if (NetworkOn == 0) return false;
    if (NetworkRecording == 1) {
        stopNetworkRecording();
        return true;
    }
    NetworkRecording = 1;
    recordLastNs_.reset();
    recordFrom_ = CurFrame;
    // The picture on the board now is the recording's first frame.
    if (lastReceived_) {
        ReceivedPicture now = *lastReceived_;
        now.ns = platform.clock.monotonicNs();
        recordReceived(now);
        Zapmat();
    }
    return true;
}

void Form1::recordReceived(const ReceivedPicture& picture) {
    if (recordLastNs_ && picture.cells == recordLast_) return;  // only changes become frames
    if (FrameCount >= kMaxStoreFrames) {
        stopNetworkRecording();
        platform.system.report("lampgrid: recording stopped: the animation holds " + std::to_string(kMaxStoreFrames) +
                               " frames, the most it may");
        return;
    }
    if (recordLastNs_) Durations[static_cast<std::size_t>(FrameCount - 1)] = recordedDuration(picture.ns - *recordLastNs_);
    Frames.reserve(storeCapacityFor(Frames.size() + kCells));
    Frames.insert(Frames.end(), picture.cells.begin(), picture.cells.end());
    ++FrameCount;
    Durations.resize(static_cast<std::size_t>(FrameCount), 0);
    CurFrame = FrameCount;
    showFrameLabel();
    recordLast_ = picture.cells;
    recordLastNs_ = picture.ns;
}

void Form1::stopNetworkRecording() {
    if (NetworkRecording == 0) return;
    NetworkRecording = 0;
    if (recordLastNs_) {
        const std::int64_t now = platform.clock.monotonicNs();
        Durations[static_cast<std::size_t>(FrameCount - 1)] = recordedDuration(now - *recordLastNs_);
    }
    recordLastNs_.reset();
    // The show goes on in the frame it showed in before, so the pictures
    // that follow do not overwrite the recording's last frame.
    CurFrame = std::min(recordFrom_, FrameCount);
    showFrameLabel();
}

void Form1::endNetworkShow() {
    if (NetworkOn == 0) return;
    stopNetworkRecording();
    NetworkOn = 0;
    controls.timer[kNetworkTimer].setEnabled(false);
    NetworkMessage.clear();
}

}  // namespace lampgrid
