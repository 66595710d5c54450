#include "shows/live_spec.h"

namespace lampgrid {

void CalcSpektr(LiveSpec&, const float*) {}

}  // namespace lampgrid
