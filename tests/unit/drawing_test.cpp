#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <set>
#include <string>

#include "app/form1.h"
#include "app/key_bindings.h"
#include "platform/pictures/qt_pictures.h"
#include "report_log.h"
#include "sim_window.h"

namespace lampgrid {
namespace {

using test::ReportLog;

using Cells = std::array<bool, kCells>;

struct DrawingFixture : ::testing::Test {
    std::ostringstream out;
    sim::SimPlatform sim{[this](const std::string& line) { out << line << '\n'; }};
    ReportLog reports{sim};
    Platform bundle = sim.platform().with(reports);
    Form1 form{bundle};

    void SetUp() override {
        sim.setSink(&form);
        form.Form_Load();
        sim.takePortWrites();
    }
    void moveTo(int cell) {
        form.Image3_MouseMove(0, 0, 240.0f * static_cast<float>(cell % 16) + 120.0f,
                              240.0f * static_cast<float>(cell / 16) + 120.0f);
    }
    std::vector<std::uint8_t> frame(int f) const {
        return {form.Frames.begin() + static_cast<std::ptrdiff_t>(frameOffset(f)),
                form.Frames.begin() + static_cast<std::ptrdiff_t>(frameOffset(f + 1))};
    }
};

std::array<bool, kCells> cellsOf(const CellMask& m) {
    std::array<bool, kCells> a{};
    for (int c = 0; c < kCells; ++c) a[static_cast<std::size_t>(c)] = m.test(static_cast<std::size_t>(c));
    return a;
}

TEST_F(DrawingFixture, AShapeIsOnlyPreviewedWhileHeldAndSetAtItsRelease) {
    struct Case {
        DrawingTool tool;
        CellMask shape;
    };
    const GridPoint from{2, 3}, to{12, 9};
    const Case cases[] = {
        {DrawingTool::Line, segmentCells(from, to)},
        {DrawingTool::Rect, rectangleCells(from, to, false)},
        {DrawingTool::FilledRect, rectangleCells(from, to, true)},
        {DrawingTool::Ellipse, ellipseCells(from, to)},
    };
    for (const Case& c : cases) {
        form.controls.cell.fill(false);
        std::fill(form.Frames.begin(), form.Frames.end(), 0);
        ASSERT_TRUE(form.chooseTool(c.tool));
        EXPECT_EQ(form.controls.drawing.tool, c.tool);
        moveTo(cellOfPoint(from));
        form.Image3_MouseDown(2, 0, 0, 0);
        moveTo(cellOfPoint({7, 15}));
        moveTo(cellOfPoint(to));
        EXPECT_TRUE(form.controls.drawing.previewShown);
        EXPECT_FALSE(form.controls.drawing.previewLights);
        EXPECT_EQ(form.controls.drawing.preview, cellsOf(c.shape));
        EXPECT_EQ(form.controls.cell, Cells{});
        EXPECT_EQ(frame(1), std::vector<std::uint8_t>(kCells, 0));
        // Released with the right button it darkens: over a dark grid, no change and no step.
        const std::size_t steps = form.undoCount();
        form.Image3_MouseUp(2, 0, 0, 0);
        EXPECT_FALSE(form.controls.drawing.previewShown);
        EXPECT_EQ(form.controls.drawing.preview, Cells{});
        EXPECT_EQ(form.undoCount(), steps);
        // With the left button: the shape, in the grid and the store alike, as one step.
        form.Image3_MouseDown(1, 0, 0, 0);
        moveTo(cellOfPoint(from));
        EXPECT_TRUE(form.controls.drawing.previewLights);
        form.Image3_MouseUp(1, 0, 0, 0);
        EXPECT_EQ(form.controls.cell, cellsOf(c.shape));
        for (int cell = 0; cell < kCells; ++cell)
            EXPECT_EQ(form.Frames[static_cast<std::size_t>(cell)], c.shape.test(static_cast<std::size_t>(cell)) ? 1 : 0);
        EXPECT_EQ(form.undoCount(), steps + 1);
    }
    EXPECT_TRUE(sim.takePortWrites().empty());
    EXPECT_TRUE(reports.lines.empty());
}

TEST_F(DrawingFixture, AKeyInTheMiddleOfAStrokeEndsItAsOneStepFirst) {
    form.chooseTool(DrawingTool::Pencil);
    moveTo(0);
    form.Image3_MouseDown(1, 0, 0, 0);
    moveTo(5);
    EXPECT_EQ(form.undoCount(), 0u);
    EXPECT_EQ(form.keyPress("Ctrl+Z"), Form1::KeyOutcome::Done);
    EXPECT_EQ(frame(1), std::vector<std::uint8_t>(kCells, 0));
    EXPECT_EQ(form.redoCount(), 1u);
    // The moves and release after it draw nothing more.
    moveTo(200);
    form.Image3_MouseUp(1, 0, 0, 0);
    EXPECT_EQ(frame(1), std::vector<std::uint8_t>(kCells, 0));
    EXPECT_EQ(form.redoCount(), 1u);
    // So does a click that changes the frame.
    moveTo(16);
    form.Image3_MouseDown(1, 0, 0, 0);
    form.clickCommand(25);
    moveTo(31);
    form.Image3_MouseUp(1, 0, 0, 0);
    EXPECT_EQ(form.CurFrame, 1);
    EXPECT_EQ(frame(1)[16], 1);
    EXPECT_EQ(frame(1)[17], 0);
    EXPECT_EQ(frame(2), std::vector<std::uint8_t>(kCells, 0));
}

// The picture a test puts on the simulated clipboard: each cell's pixel.
std::array<std::uint32_t, kCells> clipboardPicture() {
    std::array<std::uint32_t, kCells> p{};
    p.fill(0xFFFFFFFFu);                 // white: dark
    p[0] = 0xFF000000u;                  // black: lit
    p[17] = 0xFF7F7F7Fu;                 // grey 127: lit
    p[18] = 0xFF808080u;                 // grey 128: dark
    p[255] = 0x7F000000u;                // black but mostly transparent: dark
    p[254] = 0x80000000u;                // black and half opaque: lit
    return p;
}

TEST_F(DrawingFixture, PastePictureMakesTheCurrentFrameOfTheClipboardsPictureAsOneStep) {
    form.clickCommand(25);
    form.clickCommand(25);
    form.clickCommand(23);
    ASSERT_EQ(form.CurFrame, 2);
    form.Frames[frameOffset(1) + 3] = 1;
    form.Frames[frameOffset(2) + 40] = 1;
    form.Frames[frameOffset(3) + 9] = 1;
    const auto first = frame(1), third = frame(3);
    const std::size_t steps = form.undoCount();

    // Nothing on the clipboard: refused, nothing changes.
    EXPECT_EQ(form.keyPress("Ctrl+Shift+V"), Form1::KeyOutcome::Ignored);
    ASSERT_EQ(reports.lines.size(), 1u);
    EXPECT_EQ(reports.lines[0], "lampgrid: no picture pasted: the clipboard holds none");
    EXPECT_EQ(frame(2)[40], 1);

    sim.setClipboardPicture(clipboardPicture());
    EXPECT_EQ(form.keyPress("Ctrl+Shift+V"), Form1::KeyOutcome::Done);
    std::vector<std::uint8_t> expected(kCells, 0);
    for (int c : {0, 17, 254}) expected[static_cast<std::size_t>(c)] = 1;
    EXPECT_EQ(frame(2), expected);
    for (int c = 0; c < kCells; ++c) EXPECT_EQ(form.controls.cell[static_cast<std::size_t>(c)], expected[static_cast<std::size_t>(c)] == 1);
    EXPECT_EQ(frame(1), first);
    EXPECT_EQ(frame(3), third);
    EXPECT_EQ(form.undoCount(), steps + 1);
    // The same picture again changes nothing and is no step.
    form.pastePicture();
    EXPECT_EQ(form.undoCount(), steps + 1);
    form.undo();
    EXPECT_EQ(frame(2)[40], 1);
    EXPECT_EQ(frame(2)[0], 0);

    form.Running = 1;
    EXPECT_FALSE(form.pastePicture());
    EXPECT_EQ(reports.lines.back(), "lampgrid: no picture pasted: a show is running");
    EXPECT_EQ(frame(2)[0], 0);
}

TEST(PasteFit, APictureIsScaledIntoTheCellsAsTheConverterFitsOne) {
    // 32 × 16, left half black, right half white: 16 × 8 in rows 4 to 11.
    QImage wide(32, 16, QImage::Format_RGB32);
    wide.fill(Qt::white);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) wide.setPixel(x, y, 0xFF000000u);
    const std::array<std::uint32_t, kCells> cells = cellPixels(fittedIntoCells(wide));
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            const std::uint32_t px = cells[static_cast<std::size_t>(16 * r + c)];
            if (r < 4 || r >= 12) {
                EXPECT_EQ(px >> 24, 0u) << r << "," << c;  // transparent margin
            } else if (c < 7) {
                EXPECT_EQ(px, 0xFF000000u) << r << "," << c;
            } else if (c > 8) {
                EXPECT_EQ(px, 0xFFFFFFFFu) << r << "," << c;
            }
        }
    }
    // 16 × 16 stays as it is, pixel for pixel.
    QImage exact(16, 16, QImage::Format_ARGB32);
    for (int i = 0; i < kCells; ++i) exact.setPixel(i % 16, i / 16, 0xFF000000u | static_cast<std::uint32_t>(i * 65793));
    const auto same = cellPixels(fittedIntoCells(exact));
    for (int i = 0; i < kCells; ++i) EXPECT_EQ(same[static_cast<std::size_t>(i)], exact.pixel(i % 16, i / 16));
}

TEST(DrawingKeys, EachToolHasItsOwnKeyAndNoKeyIsBoundTwice) {
    std::set<std::string> keys;
    for (const DrawingToolNames& t : kDrawingTools) {
        const std::string k = keysOfTool(t.tool);
        ASSERT_FALSE(k.empty()) << t.name;
        const KeyBinding* b = findKeyBinding(k);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->action, KeyAction::Tool);
        EXPECT_EQ(b->controls[0], static_cast<int>(t.tool));
        EXPECT_TRUE(keys.insert(k).second) << k;
    }
    EXPECT_EQ(keysOfTool(DrawingTool::FilledRect), "Shift+R");
    EXPECT_EQ(keysOfPastePicture(), "Ctrl+Shift+V");
    // None of them takes a key the window's controls already answer.
    for (int n = 1; n <= kCommandCount; ++n) {
        if (!commandExists(n)) continue;
        EXPECT_EQ(keys.count(keysOfControl(n)), 0u) << n;
    }
}

}  // namespace
}  // namespace lampgrid
