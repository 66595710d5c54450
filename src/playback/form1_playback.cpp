#include "app/form1.h"

namespace lampgrid {

void Form1::Command1_Click() {}
void Form1::Command2_Click() {}
void Form1::Command3_Click() {}
void Form1::Command4_Click() {}
void Form1::Command27_Click() {}
void Form1::Command33_Click() {}
void Form1::Timer2_Timer() {}

}  // namespace lampgrid
