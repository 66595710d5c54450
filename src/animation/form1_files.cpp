#include "app/form1.h"

namespace lampgrid {

void Form1::Command17_Click() {}
void Form1::Command18_Click() {}
void Form1::Command20_Click() {}
bool Form1::loadAnimationFile(const std::string&) { return false; }

}  // namespace lampgrid
