#include "conversion/gif_compose.h"

#include <algorithm>

namespace lampgrid {

GifComposer::GifComposer(int width, int height) {
    screen_.width = std::max(width, 0);
    screen_.height = std::max(height, 0);
    screen_.pixels.assign(static_cast<std::size_t>(screen_.width) * screen_.height, 0);
}

void GifComposer::draw(const GifFramePart& part) {
    const int w = screen_.width;
    auto clipped = [&](const GifFramePart& p, int& x0, int& y0, int& x1, int& y1) {
        x0 = std::clamp(p.left, 0, w);
        y0 = std::clamp(p.top, 0, screen_.height);
        x1 = std::clamp(p.left + p.width, 0, w);
        y1 = std::clamp(p.top + p.height, 0, screen_.height);
    };
    if (hasLast_) {
        int x0, y0, x1, y1;
        clipped(last_, x0, y0, x1, y1);
        // Background clears to transparent, as browsers and ImageMagick show it.
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const std::size_t i = static_cast<std::size_t>(y) * w + x;
                if (last_.disposal == GifDisposal::Background) screen_.pixels[i] = 0;
                else if (last_.disposal == GifDisposal::Previous) screen_.pixels[i] = saved_.pixels[i];
            }
        }
    }
    if (part.disposal == GifDisposal::Previous) saved_ = screen_;
    int x0, y0, x1, y1;
    clipped(part, x0, y0, x1, y1);
    const std::size_t have = part.indices.size();
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const std::size_t at = static_cast<std::size_t>(y - part.top) * static_cast<std::size_t>(part.width) +
                                   static_cast<std::size_t>(x - part.left);
            if (at >= have) continue;
            const int index = part.indices[at];
            // An index beyond the palette draws nothing, like the transparent one.
            if (index == part.transparent || static_cast<std::size_t>(index) >= part.palette.size()) continue;
            screen_.pixels[static_cast<std::size_t>(y) * w + x] = 0xFF000000u | part.palette[static_cast<std::size_t>(index)];
        }
    }
    last_.left = part.left;
    last_.top = part.top;
    last_.width = part.width;
    last_.height = part.height;
    last_.disposal = part.disposal;
    hasLast_ = true;
}

}  // namespace lampgrid
