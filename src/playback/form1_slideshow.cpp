#include "app/form1.h"

namespace lampgrid {

void Form1::Command28_Click() {}
void Form1::Pattern() {}

}  // namespace lampgrid
