#include "app/form1.h"

namespace lampgrid {

void Form1::clickCommand(int n) {
    // A key's click can come while a button is held over the grid: the
    // stroke ends before it, as its own step.
    endStroke();
    const ClickRecord record = beginClickRecord(n);
    switch (n) {
    case 1: Command1_Click(); break;
    case 2: Command2_Click(); break;
    case 3: Command3_Click(); break;
    case 4: Command4_Click(); break;
    case 5: Command5_Click(); break;
    case 6: Command6_Click(); break;
    case 7: Command7_Click(); break;
    case 8: Command8_Click(); break;
    case 9: Command9_Click(); break;
    case 10: Command10_Click(); break;
    case 11: Command11_Click(); break;
    case 12: Command12_Click(); break;
    case 13: Command13_Click(); break;
    case 14: Command14_Click(); break;
    case 15: Command15_Click(); break;
    case 16: Command16_Click(); break;
    case 17: Command17_Click(); break;
    case 18: Command18_Click(); break;
    case 19: Command19_Click(); break;
    case 20: Command20_Click(); break;
    case 21: Command21_Click(); break;
    case 22: Command22_Click(); break;
    case 23: Command23_Click(); break;
    case 24: Command24_Click(); break;
    case 25: Command25_Click(); break;
    case 26: Command26_Click(); break;
    case 27: Command27_Click(); break;
    case 28: Command28_Click(); break;
    case 29: Command29_Click(); break;
    case 30: Command30_Click(); break;
    case 31: Command31_Click(); break;
    case 32: Command32_Click(); break;
    case 33: Command33_Click(); break;
    case 34: Command34_Click(); break;
    case 35: Command35_Click(); break;
    case 36: Command36_Click(); break;
    case 37: Command37_Click(); break;
    case 39: Command39_Click(); break;
    default: break;
    }
    endClickRecord(record);
    // A Load or New is a step of its own; the mark goes after it.
    if (markPending_ && !click_.active && !run_.active) markStoreSaved();
}

void Form1::clickCheck1() { controls.check1.checked = !controls.check1.checked; }

void Form1::timerStep(int timer) {
    switch (timer) {
    case 2: Timer2_Timer(); break;
    case 3: Timer3_Timer(); break;
    case 4: Timer4_Timer(); break;
    case 5: Timer5_Timer(); break;
    case 6: Timer6_Timer(); break;
    case kNetworkTimer: Timer7_Timer(); break;
    case kSoundSyncTimer: Timer8_Timer(); break;
    case kAutosaveTimer: autosaveStep(); break;
    default: break;
    }
}

}  // namespace lampgrid
