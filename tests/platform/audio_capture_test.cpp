#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/fft/windowed_fft.h"
#include "platform/linux/qt_audio_capture.h"
#include "platform/linux/sample_ring.h"
#include "run_events.h"
#include "tone_player.h"

namespace lampgrid {
namespace {

// ---- the ring of latest samples ----

TEST(SampleRing, GivesTheLatestSamplesOldestFirstWithZerosInFront) {
    SampleRing ring(8);
    std::array<float, 6> out;
    out.fill(9.0f);
    ring.latest(out.data(), out.size());
    EXPECT_EQ(out, (std::array<float, 6>{0, 0, 0, 0, 0, 0}));

    const std::int16_t first[] = {16384, -16384, -32768};
    ring.push(first, 3);
    ring.latest(out.data(), out.size());
    EXPECT_EQ(out, (std::array<float, 6>{0, 0, 0, 0.5f, -0.5f, -1.0f}));

    std::vector<std::int16_t> more;
    for (int i = 1; i <= 10; ++i) more.push_back(static_cast<std::int16_t>(i * 1024));
    ring.push(more.data(), more.size());  // wraps round the end twice over
    ring.latest(out.data(), out.size());
    EXPECT_EQ(out, (std::array<float, 6>{5 / 32.0f, 6 / 32.0f, 7 / 32.0f, 8 / 32.0f, 9 / 32.0f, 10 / 32.0f}));
    EXPECT_EQ(ring.total(), 13u);

    std::array<float, 8> all;
    ring.latest(all.data(), all.size());
    EXPECT_EQ(all.front(), 3 / 32.0f);
    EXPECT_EQ(all.back(), 10 / 32.0f);
}

TEST(SampleRing, TheLargestSampleStaysBelowOne) {
    SampleRing ring(1);
    const std::int16_t top = 32767;
    ring.push(&top, 1);
    float out = 0;
    ring.latest(&out, 1);
    EXPECT_LT(out, 1.0f);
    EXPECT_GT(out, 0.9999f);
}

// ---- capture without a device ----

TEST(QtAudioCapture, IsPresentWithQtMultimediasSoundLibrary) {
    QtAudioCapture audio(nullptr);
    EXPECT_TRUE(audio.isPresent());
}

TEST(QtAudioCapture, WithoutASoundServerRecordingCannotBeInitialised) {
    // In a process of its own: the sound library settles on its server once.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("PULSE_SERVER", "unix:/nonexistent/lampgrid-no-server", 1);
            unsetenv("LAMPGRID_AUDIO_INPUT");
            QtAudioCapture audio(nullptr);
            const bool initialised = audio.recordInit(0);
            const std::int32_t initError = audio.lastErrorCode();
            const std::uint32_t handle = audio.recordStart(11050, 1);
            std::fprintf(stderr, "init %d error %d; start %u error %d\n", initialised, initError, handle,
                         audio.lastErrorCode());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "init 0 error 1; start 0 error 4");
}

TEST(QtAudioCapture, TheDataCallLeavesTheBufferAloneForAnotherHandleOrBeforeTheStart) {
    QtAudioCapture audio(nullptr);
    std::array<float, kFftBins> mags;
    mags.fill(7.0f);
    audio.fftData(QtAudioCapture::kHandle, mags.data());
    audio.fftData(0, mags.data());
    audio.fftData(12345, mags.data());
    for (float m : mags) EXPECT_EQ(m, 7.0f);
}

// ---- real capture through the private sound server ----

class RealCapture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("PULSE_SERVER"))
            GTEST_SKIP() << "PULSE_SERVER is not set; start a server with "
                            "eval \"$(scripts/start-pulseaudio.sh)\"";
    }

    // Records the first input, as start-up does, while a 1 kHz tone plays
    // into the server for ten seconds.
    void recordATone() {
        unsetenv("LAMPGRID_AUDIO_INPUT");
        ASSERT_TRUE(tone.make(1000, 10)) << "sox and paplay are needed to play the tone";
        capture = std::make_unique<QtAudioCapture>(nullptr);
        ASSERT_TRUE(capture->recordInit(0)) << "error " << capture->lastErrorCode();
        handle = capture->recordStart(11050, 1);
        ASSERT_NE(handle, 0u) << "error " << capture->lastErrorCode();
        ASSERT_TRUE(tone.start());
    }

    TonePlayer tone;
    std::unique_ptr<QtAudioCapture> capture;
    std::uint32_t handle = 0;
};

TEST_F(RealCapture, ANamedDeviceThatDoesNotExistIsRefusedWithTheDevicesListed) {
    setenv("LAMPGRID_AUDIO_INPUT", "No Such Microphone", 1);
    std::vector<std::string> reports;
    QtAudioCapture audio([&](const std::string& line) { reports.push_back(line); });
    EXPECT_FALSE(audio.recordInit(0));
    EXPECT_EQ(audio.lastErrorCode(), kAudioNamedInputMissing);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("No Such Microphone"), std::string::npos) << reports[0];
    unsetenv("LAMPGRID_AUDIO_INPUT");
}

// The strength of one frequency in the samples (a single DFT bin).
double strengthAt(const std::vector<float>& samples, double hz, double rate) {
    double re = 0, im = 0;
    for (std::size_t n = 0; n < samples.size(); ++n) {
        const double phase = 2 * std::numbers::pi * hz * static_cast<double>(n) / rate;
        re += samples[n] * std::cos(phase);
        im += samples[n] * std::sin(phase);
    }
    return std::hypot(re, im) * 2 / static_cast<double>(samples.size());
}

TEST_F(RealCapture, ATonePlayedIntoTheServerReachesTheSpectrum) {
    ASSERT_NO_FATAL_FAILURE(recordATone());

    // The null sink renders in long blocks while nothing plays, so the first
    // samples may take a couple of seconds to come.
    const int toneBin = static_cast<int>(std::lround(1000.0 / (11050.0 / kFftSize)));  // 46
    std::array<float, kFftBins> mags{};
    std::vector<float> samples(2048);
    bool heard = false;
    QElapsedTimer waited;
    waited.start();
    while (!(heard && capture->samplesReceived() > samples.size()) && waited.elapsed() < 9000) {
        runEventsFor(30);
        mags.fill(0.0f);
        capture->fftData(handle, mags.data());
        const auto peak = std::max_element(mags.begin() + 1, mags.begin() + 161);
        heard = *peak > 0.05f && std::abs(static_cast<int>(peak - mags.begin()) - toneBin) <= 1;
    }
    capture->latestSamples(samples.data(), samples.size());

    ASSERT_GT(capture->samplesReceived(), samples.size()) << "nothing was recorded";
    const double tone1k = strengthAt(samples, 1000, 11050);
    EXPECT_GT(tone1k, 0.1) << "the samples carry the tone";
    for (double other : {300.0, 700.0, 1500.0, 3000.0}) EXPECT_LT(strengthAt(samples, other, 11050), tone1k / 10);
    EXPECT_TRUE(heard) << "the spectrum's peak is at bin " << toneBin << "; bins 44..48 are "
                       << mags[44] << " " << mags[45] << " " << mags[46] << " " << mags[47] << " " << mags[48];
}

// A private sound server of the test's own, started by the project's script,
// which can be killed and started again on the same socket.
class OwnSoundServer {
public:
    bool start() {
        QProcess script;
        QStringList args;
        if (!folder_.isEmpty()) args << folder_;
        // A server killed a moment ago may still hold its folder.
        QByteArray exports;
        for (int attempt = 0; attempt < 5 && exports.isEmpty(); ++attempt) {
            if (attempt > 0) runEventsFor(200);
            script.start(QStringLiteral(LAMPGRID_SOURCE_DIR "/scripts/start-pulseaudio.sh"), args);
            if (script.waitForFinished(20000) && script.exitCode() == 0) exports = script.readAllStandardOutput();
        }
        for (const QString& line : QString::fromLocal8Bit(exports).split('\n')) {
            // export NAME=value, the value plain (the folder has no quotes).
            const QString assignment = line.section(' ', 1);
            const QString name = assignment.section('=', 0, 0), value = assignment.section('=', 1);
            if (name.isEmpty()) continue;
            setenv(name.toLocal8Bit().constData(), value.toLocal8Bit().constData(), 1);
            if (name == "PULSE_RUNTIME_PATH") folder_ = value;
        }
        return !folder_.isEmpty();
    }
    // Killed outright, as a crash would; returns once it is gone.
    void kill() {
        QFile pidFile(folder_ + "/pid");
        if (!pidFile.open(QIODevice::ReadOnly)) return;
        const pid_t pid = static_cast<pid_t>(pidFile.readAll().trimmed().toLong());
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        for (int i = 0; i < 500 && ::kill(pid, 0) == 0; ++i) runEventsFor(10);
    }
    ~OwnSoundServer() {
        if (folder_.isEmpty()) return;
        kill();
        QDir(folder_).removeRecursively();
    }

private:
    QString folder_;
};

// Runs the events until the tone shows in the spectrum; false after `ms`.
bool hearTone(QtAudioCapture& audio, std::uint32_t handle, int ms) {
    const int toneBin = static_cast<int>(std::lround(1000.0 / (11050.0 / kFftSize)));
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < ms) {
        runEventsFor(30);
        std::array<float, kFftBins> mags{};
        audio.fftData(handle, mags.data());
        const auto peak = std::max_element(mags.begin() + 1, mags.begin() + 161);
        if (*peak > 0.05f && std::abs(static_cast<int>(peak - mags.begin()) - toneBin) <= 1) return true;
    }
    return false;
}

// Sound that nobody asks for holds the recording: no more samples come
// while it is held. The next request lets it go on, with nothing of before
// the hold left in the ring, and the tone is heard again.
TEST_F(RealCapture, ARecordingNobodyReadsIsHeldAndGoesOnWhenAsked) {
    ASSERT_NO_FATAL_FAILURE(recordATone());
    ASSERT_TRUE(hearTone(*capture, handle, 9000)) << "no tone before the hold";

    QElapsedTimer waited;
    waited.start();
    while (!capture->held() && waited.elapsed() < QtAudioCapture::kIdleMs + 3000) runEventsFor(30);
    ASSERT_TRUE(capture->held()) << "still recording " << waited.elapsed() << " ms after the last request";
    EXPECT_GE(waited.elapsed(), QtAudioCapture::kIdleMs - 100) << "held before the time was up";
    EXPECT_TRUE(capture->recording()) << "a held recording is not a broken one";
    const std::uint64_t atHold = capture->samplesReceived();
    runEventsFor(300);
    EXPECT_EQ(capture->samplesReceived(), atHold) << "samples came while held";

    // The first request after the hold finds the samples of before it gone.
    // What it may find is what the server sent around the hold and the
    // going on, which it does a fragment (20 ms) at a time.
    std::array<float, 4096> latest;
    latest.fill(7.0f);
    capture->latestSamples(latest.data(), latest.size());
    EXPECT_FALSE(capture->held());
    const std::uint64_t fresh = capture->samplesReceived() - atHold;
    EXPECT_LE(fresh, 2u * 221u) << "more than two fragments at once";
    const auto older = latest.begin() + static_cast<std::ptrdiff_t>(latest.size() - std::min<std::uint64_t>(fresh, latest.size()));
    EXPECT_TRUE(std::all_of(latest.begin(), older, [](float s) { return s == 0.0f; }))
        << "sound from before the hold was delivered as if it were now";
    EXPECT_TRUE(hearTone(*capture, handle, 3000)) << "the tone is not heard after the hold";
}

// Records a tone, has the server killed and started again, and says on
// standard error what the recording did meanwhile. When the server or the
// tone cannot be had it says why and returns early; the server goes in any
// case. With `heldFirst` the recording is left unread until it is held
// before the server goes.
void recordAcrossAServerRestart(bool heldFirst) {
    OwnSoundServer server;
    if (!server.start()) {
        std::fputs("the private server did not start\n", stderr);
        return;
    }
    unsetenv("LAMPGRID_AUDIO_INPUT");
    QtAudioCapture audio(nullptr);
    const std::uint32_t handle = audio.recordInit(0) ? audio.recordStart(11050, 1) : 0;
    auto tone = std::make_unique<TonePlayer>();
    if (handle == 0 || !tone->make(1000, 30) || !tone->start() || !hearTone(audio, handle, 9000)) {
        std::fputs("no tone before the server went away\n", stderr);
        return;
    }
    if (heldFirst) {
        QElapsedTimer unread;
        unread.start();
        while (!audio.held() && unread.elapsed() < QtAudioCapture::kIdleMs + 3000) runEventsFor(30);
        if (!audio.held()) {
            std::fputs("the recording was not held\n", stderr);
            return;
        }
    }

    server.kill();
    tone.reset();
    QElapsedTimer waited;
    waited.start();
    while (audio.recording() && waited.elapsed() < 5000) runEventsFor(30);
    std::array<float, kFftBins> mags;
    mags.fill(7.0f);
    audio.fftData(handle, mags.data());
    const bool silent = std::all_of(mags.begin(), mags.end(), [](float m) { return m == 7.0f; });
    std::fprintf(stderr, "gone: recording %d, silent %d; ", audio.recording(), silent);

    if (!server.start()) {
        std::fputs("the private server did not start again\n", stderr);
        return;
    }
    QElapsedTimer back;
    back.start();
    tone = std::make_unique<TonePlayer>();
    if (!tone->make(1000, 30) || !tone->start()) return;
    while (!audio.recording() && back.elapsed() < 10000) runEventsFor(10);
    const qint64 reopened = back.elapsed();
    const bool heard = hearTone(audio, handle, 10000);
    std::fprintf(stderr, "back: recording after %lld ms, heard %d after %lld ms, %d reopening\n",
                 static_cast<long long>(reopened), heard, static_cast<long long>(back.elapsed()),
                 audio.reopenings());
}

TEST_F(RealCapture, RecordingComesBackWhenTheSoundServerReturns) {
    // In a process of its own, on a server of its own: the sound library
    // settles on its server once per process, and the shared one must not
    // go away under the other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool heldFirst : {false, true}) {
        SCOPED_TRACE(heldFirst ? "held when the server went" : "recording when the server went");
        EXPECT_EXIT(
            {
                recordAcrossAServerRestart(heldFirst);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0),
            "gone: recording 0, silent 1; back: recording after [0-9]+ ms, heard 1 after [0-9]+ ms, 1 reopening");
    }
}

}  // namespace
}  // namespace lampgrid
