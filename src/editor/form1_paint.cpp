#include "app/form1.h"

namespace lampgrid {

void Form1::Image3_MouseMove(int, int, float, float) {}
void Form1::Image3_MouseUp(int, int, float, float) {}

}  // namespace lampgrid
