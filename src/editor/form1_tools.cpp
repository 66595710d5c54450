#include "app/form1.h"

namespace lampgrid {

void Form1::Command5_Click() {}
void Form1::Command6_Click() {}
void Form1::Command7_Click() {}
void Form1::Command8_Click() {}
void Form1::Command9_Click() {}
void Form1::Command10_Click() {}
void Form1::Command11_Click() {}
void Form1::Command12_Click() {}
void Form1::Command13_Click() {}
void Form1::Command14_Click() {}
void Form1::Command15_Click() {}
void Form1::Command16_Click() {}

}  // namespace lampgrid
