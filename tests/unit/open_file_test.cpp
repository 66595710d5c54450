// Files opened from outside the window's own controls: named on the command
// line, dropped, or handed over by a second copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "grid/grid.h"
#include "sim_window.h"

namespace lampgrid {
namespace {

const std::string kPicture = std::string(LAMPGRID_FIXTURES) + "/bitmaps_ell.png";

struct OpenFileFixture : ::testing::Test, SimWindow {
    void SetUp() override {
        start();
        // As Load leaves it: "BMP" is not offered.
        form.controls.cmd(35).visible = false;
    }
    int litIn(int frame) const {
        const auto first = form.Frames.begin() + static_cast<std::ptrdiff_t>((frame - 1) * kCells);
        return static_cast<int>(std::count(first, first + kCells, 1));
    }
};

TEST_F(OpenFileFixture, APictureWhileBmpIsHiddenBecomesANewFrame) {
    // A drop keeps its own rule: nothing happens while "BMP" is hidden.
    EXPECT_FALSE(form.dropFile(kPicture));
    EXPECT_EQ(form.FrameCount, 1);

    const std::size_t steps = form.undoCount();
    EXPECT_TRUE(form.openFile(kPicture));
    EXPECT_EQ(form.FrameCount, 2);
    EXPECT_EQ(form.CurFrame, 2);
    EXPECT_EQ(litIn(1), 0);
    EXPECT_GT(litIn(2), 0);
    EXPECT_EQ(form.undoCount(), steps + 1);
    form.undo();
    EXPECT_EQ(form.FrameCount, 1);
}

TEST_F(OpenFileFixture, OtherFilesAndRefusalsChangeNothing) {
    EXPECT_FALSE(form.openFile(std::string(LAMPGRID_FIXTURES) + "/bitmaps_make.sh"));
    // While a show runs the import is refused, with a line, and nothing changes.
    form.Running = 1;
    EXPECT_TRUE(form.openFile(kPicture));
    EXPECT_EQ(form.FrameCount, 1);
    form.Running = 0;
    // A picture while "BMP" is offered is its import, as a drop is.
    form.controls.cmd(35).visible = true;
    EXPECT_TRUE(form.openFile(kPicture));
    EXPECT_EQ(form.FrameCount, 1);
    EXPECT_GT(litIn(1), 0);
}

}  // namespace
}  // namespace lampgrid
