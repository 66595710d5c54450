#include "app/form1.h"

namespace lampgrid {

// Every generated show starts alike: the other shows' timers stop, the board's
// columns clear, the editing buttons hide and "Start" becomes "Stop"; only the
// timer left running differs.
void Form1::startShow(int ownTimer) {
    for (int n : {35, 36, 37}) controls.cmd(n).visible = false;
    controls.picture1Visible = false;
    Running = 1;
    for (int n : {2, 3, 4, 5, 6, 7})
        if (n != ownTimer) controls.timer[n].setEnabled(false);
    Nulreg();
    controls.timer[ownTimer].setEnabled(true);
    controls.cmd(33).picture = Picture::Image7;
    controls.cmd(33).tooltip = "Stop";
    controls.cmd(31).visible = false;
    controls.cmd(28).visible = false;
    Dknop();
}

}  // namespace lampgrid
