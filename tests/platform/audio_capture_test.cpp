#include <gtest/gtest.h>

#include <QCoreApplication>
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
    unsetenv("LAMPGRID_AUDIO_INPUT");
    TonePlayer tone;
    ASSERT_TRUE(tone.make(1000, 10)) << "sox and paplay are needed to play the tone";

    QtAudioCapture audio(nullptr);
    ASSERT_TRUE(audio.recordInit(0)) << "error " << audio.lastErrorCode();
    const std::uint32_t handle = audio.recordStart(11050, 1);
    ASSERT_NE(handle, 0u) << "error " << audio.lastErrorCode();

    ASSERT_TRUE(tone.start());

    // The null sink renders in long blocks while nothing plays, so the first
    // samples may take a couple of seconds to come.
    const int toneBin = static_cast<int>(std::lround(1000.0 / (11050.0 / kFftSize)));  // 46
    std::array<float, kFftBins> mags{};
    std::vector<float> samples(2048);
    bool heard = false;
    QElapsedTimer waited;
    waited.start();
    while (!(heard && audio.samplesReceived() > samples.size()) && waited.elapsed() < 9000) {
        runEventsFor(30);
        mags.fill(0.0f);
        audio.fftData(handle, mags.data());
        const auto peak = std::max_element(mags.begin() + 1, mags.begin() + 161);
        heard = *peak > 0.05f && std::abs(static_cast<int>(peak - mags.begin()) - toneBin) <= 1;
    }
    audio.latestSamples(samples.data(), samples.size());

    ASSERT_GT(audio.samplesReceived(), samples.size()) << "nothing was recorded";
    const double tone1k = strengthAt(samples, 1000, 11050);
    EXPECT_GT(tone1k, 0.1) << "the samples carry the tone";
    for (double other : {300.0, 700.0, 1500.0, 3000.0}) EXPECT_LT(strengthAt(samples, other, 11050), tone1k / 10);
    EXPECT_TRUE(heard) << "the spectrum's peak is at bin " << toneBin << "; bins 44..48 are "
                       << mags[44] << " " << mags[45] << " " << mags[46] << " " << mags[47] << " " << mags[48];
}

}  // namespace
}  // namespace lampgrid
