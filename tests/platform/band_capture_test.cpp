// The spectrum's bands from real capture: a tone played into the private
// sound server, recorded through the real platform, folded into bands by the
// show's own computation.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/linux/linux_platform.h"
#include "run_events.h"
#include "tone_player.h"
#include "shows/input_bands.h"

namespace lampgrid {
namespace {

std::string levels(const LiveSpec& live) {
    std::ostringstream out;
    for (int b = 0; b < kBands; ++b) out << (b ? " " : "") << live.Spektr[static_cast<std::size_t>(b)];
    return out.str();
}

class RealSpectrum : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("PULSE_SERVER"))
            GTEST_SKIP() << "PULSE_SERVER is not set; start a server with "
                            "eval \"$(scripts/start-pulseaudio.sh)\"";
    }
};

TEST_F(RealSpectrum, AOneKilohertzTonePlayedIntoTheServerLightsBandFiveAboveAllOthers) {
    unsetenv("LAMPGRID_AUDIO_INPUT");
    TonePlayer tone;
    ASSERT_TRUE(tone.make(1000, 5)) << "sox and paplay are needed to play the tone";
    QTemporaryDir dir;

    LinuxPlatform::Options options;
    options.portPath = "/nonexistent/lampgrid-test-port";
    options.lockPath = QDir(dir.path()).filePath("lampgrid.lock").toStdString();
    options.report = [](const std::string&) {};
    LinuxPlatform real(options);
    AudioLib& audio = real;  // as the show sees it
    ASSERT_TRUE(audio.recordInit(0)) << "error " << audio.lastErrorCode();
    const std::uint32_t handle = audio.recordStart(11050, 1);
    ASSERT_NE(handle, 0u) << "error " << audio.lastErrorCode();

    // Silence first. The null sink renders in long blocks while nothing
    // asks it for short ones, so the first samples may take a couple of
    // seconds to come.
    QElapsedTimer waited;
    waited.start();
    while (real.audio().samplesReceived() < 512 && waited.elapsed() < 6000) runEventsFor(30);
    ASSERT_GE(real.audio().samplesReceived(), 512u) << "nothing was recorded";
    LiveSpec silence;
    CalcSpektr(silence, audio, handle);
    const int silent = *std::max_element(silence.Spektr.begin(), silence.Spektr.end());

    ASSERT_TRUE(tone.start());

    // Step as the show does until band 5 rises, then long enough for the
    // whole FFT window (46 ms) to hold nothing but the tone.
    LiveSpec live;
    waited.restart();
    do {
        runEventsFor(30);
        CalcSpektr(live, audio, handle);
    } while (live.Spektr[4] <= silent + 10 && waited.elapsed() < 3000);
    runEventsFor(120);
    CalcSpektr(live, audio, handle);

    // Thirty levels are six cells of the bar.
    EXPECT_GE(live.Spektr[4], silent + 30) << "silence: " << levels(silence) << "; tone: " << levels(live);
    for (int b = 0; b < kBands; ++b) {
        if (b == 4) continue;
        EXPECT_LT(live.Spektr[static_cast<std::size_t>(b)], live.Spektr[4])
            << "band " << b + 1 << "; tone: " << levels(live);
    }
}

}  // namespace
}  // namespace lampgrid
