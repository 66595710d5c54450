#include "app/form1.h"

namespace lampgrid {

void Form1::Command37_Click() {}
void Form1::Timer6_Timer() {}

}  // namespace lampgrid
