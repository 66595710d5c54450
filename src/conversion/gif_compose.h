// How the frames of an animated GIF look when shown: each drawn over what
// the previous ones left, as their disposal says. Standard library only;
// the file is decoded elsewhere.
#pragma once

#include <cstdint>
#include <vector>

#include "conversion/frame_pictures.h"

namespace lampgrid {

// What to do with a frame's area before the next frame is drawn.
enum class GifDisposal { Keep, Background, Previous };

// One image of a GIF as its file holds it.
struct GifFramePart {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;    // width × height, row by row
    std::vector<std::uint32_t> palette;   // 0xRRGGBB per index
    int transparent = -1;                 // the index that draws nothing, -1 for none
    GifDisposal disposal = GifDisposal::Keep;
};

// The logical screen of a GIF, starting transparent.
class GifComposer {
public:
    GifComposer(int width, int height);
    // Disposes of the previous frame, then draws `part` (clipped to the
    // screen); shown() is then the picture as it is shown.
    void draw(const GifFramePart& part);
    const ArgbImage& shown() const { return screen_; }

private:
    ArgbImage screen_;
    ArgbImage saved_;            // the screen before the last frame, for Previous
    GifFramePart last_;          // only its place and disposal are kept
    bool hasLast_ = false;
};

}  // namespace lampgrid
