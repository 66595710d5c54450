#include <array>
#include <optional>

#include "app/form1.h"
#include "shows/input_bands.h"
#include "shows/band_bars.h"

namespace lampgrid {

void Form1::Command37_Click() {
    controls.check1.visible = true;
    controls.timer[6].setInterval(30);
    controls.label2.visible = false;
    startShow(6);
}

// Unlike the clocks and the random show, the step does not look at MatrixOff:
// blanking the grid lasts only until the next picture.
void Form1::Timer6_Timer() {
    Nulreg();
    if (!bandsFromNetwork()) CalcSpektr(modLiveSpec, platform.audio, RecChan);
    for (int c = 0; c < kBands; ++c) {
        const int level = modLiveSpec.Spektr[c];
        for (int r = 0; r < 16; ++r) controls.cell[16 * r + c] = barCellLit(r, level);
        // The hold advances once per column, not once per step: the peaks'
        // rate of fall depends on it.
        if (controls.check1.checked) {
            holdPeaks(Spektr_max, PeakTick, modLiveSpec.Spektr);
            const int row = peakRow(Spektr_max[c]);
            if (row >= 0) controls.cell[16 * row + c] = true;
        }
    }
    Zapmat();
}

bool Form1::bandsFromNetwork() {
    if (!network || !network->soundInput()) return false;
    const std::int64_t now = platform.clock.monotonicNs();
    const std::optional<ReceivedSound> sound = network->latestSound();
    // A node that stopped sending is silence: the bars fall, the peaks sink.
    const bool fresh = sound && now - sound->ns < kSoundSyncSilenceNs;
    for (int b = 0; b < kBands; ++b)
        modLiveSpec.Spektr[static_cast<std::size_t>(b)] = fresh ? levelOfSyncValue(sound->bands[static_cast<std::size_t>(b)]) : 0;
    NetworkMessage = fresh ? network->describeSound(now)
                           : network->describeSound(now) + (sound ? "" : ": nothing yet") + "; no packet for 1 s, silence";
    return true;
}

void Form1::Timer8_Timer() {
    if (!soundOutput) return;
    std::array<float, kMagnitudeBufferSize> magnitudes{};
    platform.audio.fftData(RecChan, magnitudes.data());
    soundOutput->send(inputs::encodeSoundSync(soundSyncOf(magnitudes.data(), soundSync_)));
}

}  // namespace lampgrid
