#include "editor/history.h"

namespace lampgrid {

std::size_t StoreDiff::bytes() const {
    std::size_t n = sizeof(*this) + tailBefore.size() + tailAfter.size();
    for (const BytePatch& p : patches) n += sizeof(BytePatch) + p.before.size() + p.after.size();
    return n;
}

}  // namespace lampgrid
