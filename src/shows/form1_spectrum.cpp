#include "app/form1.h"
#include "shows/spectrum_reading.h"
#include "shows/band_bars.h"

namespace lampgrid {

void Form1::Command37_Click() {
    controls.check1.visible = true;
    controls.timer[6].setInterval(30);
    controls.label2.visible = false;
    controls.cmd(35).visible = false;
    controls.cmd(36).visible = false;
    controls.cmd(37).visible = false;
    controls.picture1Visible = false;
    Running = 1;
    for (int n = 2; n <= 5; ++n) controls.timer[n].setEnabled(false);
    Nulreg();
    controls.timer[6].setEnabled(true);
    controls.cmd(33).picture = Picture::Image7;
    controls.cmd(33).tooltip = "Stop";
    controls.cmd(31).visible = false;
    Dknop();
    controls.cmd(28).visible = false;
}

// Unlike the clocks and the random show, the step does not look at MatrixOff:
// blanking the grid lasts only until the next picture.
void Form1::Timer6_Timer() {
    Nulreg();
    CalcSpektr(modLiveSpec, platform.audio, RecChan);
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

}  // namespace lampgrid
