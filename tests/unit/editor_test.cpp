#include <gtest/gtest.h>

#include <sstream>

#include "app/form1.h"
#include "sim_window.h"

namespace lampgrid {
namespace {

// A started window on the simulated platform with a small picture: cells
// 5 and 49 lit on the grid and in the store, and cell 49 also copied.
struct EditorFixture : ::testing::Test, SimWindow {
    void SetUp() override {
        start();
        for (int c : {5, 49}) {
            form.controls.cell[c] = true;
            form.Frames[static_cast<std::size_t>(c)] = 1;
        }
        form.ClipBuf[49] = 1;
        sim.takePortWrites();
    }
};

TEST_F(EditorFixture, ReleaseIsRefusedWhileAShowRunsOrTheMatrixIsOff) {
    struct Mode {
        int running, matrixOff;
    };
    for (const Mode m : {Mode{1, 0}, Mode{0, 1}, Mode{1, 1}}) {
        form.Running = m.running;
        form.MatrixOff = m.matrixOff;
        const auto grid = form.controls.cell;
        const auto store = form.Frames;
        // The pointer is still followed, so the cell is right once painting
        // is allowed again.
        form.Image3_MouseMove(0, 0, 1300.0f, 100.0f);
        EXPECT_EQ(form.MouseCell, 5);
        for (int button : {1, 2, 4}) form.Image3_MouseUp(button, 0, 0.0f, 0.0f);
        EXPECT_EQ(form.controls.cell, grid) << m.running << m.matrixOff;
        EXPECT_EQ(form.Frames, store) << m.running << m.matrixOff;
        form.Image3_MouseMove(0, 0, 0.0f, 0.0f);
    }
    form.Running = 0;
    form.MatrixOff = 0;
    form.Image3_MouseMove(0, 0, 1300.0f, 100.0f);
    form.Image3_MouseUp(1, 0, 0.0f, 0.0f);
    EXPECT_FALSE(form.controls.cell[5]);
    EXPECT_EQ(form.Frames[5], 0);
}

TEST_F(EditorFixture, EveryToolStandsStillWhileTheMatrixIsOff) {
    // As the matrix-off button leaves it: the grid dark, the frame kept.
    form.MatrixOff = 1;
    form.controls.cell.fill(false);
    const auto store = form.Frames;
    const auto clip = form.ClipBuf;
    for (int n = 5; n <= 16; ++n) {
        form.clickCommand(n);
        EXPECT_EQ(form.Frames, store) << "Command" << n;
        EXPECT_EQ(form.ClipBuf, clip) << "Command" << n;
        for (int c = 0; c < kCells; ++c) ASSERT_FALSE(form.controls.cell[c]) << "Command" << n;
    }
    EXPECT_EQ(form.AllSet, 0);
    EXPECT_EQ(form.controls.cmd(12).picture, Picture::Image4);
    EXPECT_EQ(form.controls.cmd(12).tooltip, "Set all");
    EXPECT_TRUE(sim.takePortWrites().empty());
}

}  // namespace
}  // namespace lampgrid
