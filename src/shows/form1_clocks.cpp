#include "app/form1.h"

namespace lampgrid {

void Form1::Command29_Click() {}
void Form1::Command30_Click() {}
void Form1::Timer4_Timer() {}
void Form1::Timer5_Timer() {}

}  // namespace lampgrid
