#include "app/form1.h"

namespace lampgrid {

void Form1::Command35_Click() {}
void Form1::Command36_Click() {}

}  // namespace lampgrid
