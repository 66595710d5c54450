#include "app/form1.h"

namespace lampgrid {

void Form1::Command21_Click() {}
void Form1::Command22_Click() {}
void Form1::Command23_Click() {}
void Form1::Command24_Click() {}
void Form1::Command25_Click() {}
void Form1::Command26_Click() {}

}  // namespace lampgrid
