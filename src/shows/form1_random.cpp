#include "app/form1.h"

namespace lampgrid {

void Form1::Command31_Click() {}
void Form1::Command32_Click() {}
void Form1::Command34_Click() {}
void Form1::Timer3_Timer() {}

}  // namespace lampgrid
