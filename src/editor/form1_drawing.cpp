// The drawing tools beside the window's own painting (Toggle, in
// form1_paint.cpp): a stroke or shape runs from a press to its release over
// the grid and is one undo step; Fill and Text act on the release alone.
// Whatever a tool sets goes into the grid and the current frame of the store
// together, so the board shows it from the refresh's next row on.
#include "app/form1.h"
#include "conversion/frame_pictures.h"

namespace lampgrid {

namespace {

// Buttons as the handlers get them: 1 left, 2 right, 4 middle. The right
// button darkens; the others light.
bool buttonLights(int button) { return button != 2; }

std::string toolName(DrawingTool tool) { return std::string(drawingToolNames(tool).name); }

}  // namespace

const char* Form1::drawingRefusal() const {
    if (Running != 0) return "a show is running";
    if (MatrixOff != 0) return "the matrix is off";
    return nullptr;
}

void Form1::showDrawing() {
    DrawingControls& d = controls.drawing;
    d.tool = Tool;
    const bool preview = stroke_.active && Tool != DrawingTool::Pencil;
    d.previewShown = preview;
    d.previewLights = stroke_.lights;
    d.preview = {};
    if (preview) {
        const CellMask shape = strokeShape(stroke_.last);
        for (int c = 0; c < kCells; ++c) d.preview[static_cast<std::size_t>(c)] = shape.test(static_cast<std::size_t>(c));
    }
}

bool Form1::chooseTool(DrawingTool tool) {
    if (const char* why = drawingRefusal()) {
        platform.system.report("lampgrid: the tool stays " + toolName(Tool) + ": " + why);
        return false;
    }
    endStroke();
    controls.drawing.textBoxOpen = false;
    Tool = tool;
    showDrawing();
    return true;
}

void Form1::drawCells(const CellMask& mask, bool lit) {
    const std::size_t base = frameOffset(CurFrame);
    for (int c = 0; c < kCells; ++c) {
        if (!mask.test(static_cast<std::size_t>(c))) continue;
        controls.cell[static_cast<std::size_t>(c)] = lit;
        Frames[base + static_cast<std::size_t>(c)] = lit ? 1 : 0;
    }
}

void Form1::drawCellsAsStep(const CellMask& mask, bool lit) {
    UndoCapture capture;
    beginCapture(capture, {{frameOffset(CurFrame), kCells}});
    drawCells(mask, lit);
    finishCapture(capture);
}

CellMask Form1::strokeShape(int to) const {
    const GridPoint a = pointOfCell(stroke_.anchor), b = pointOfCell(to);
    switch (Tool) {
    case DrawingTool::Line: return segmentCells(a, b);
    case DrawingTool::Rect: return rectangleCells(a, b, false);
    case DrawingTool::FilledRect: return rectangleCells(a, b, true);
    case DrawingTool::Ellipse: return ellipseCells(a, b);
    default: return {};
    }
}

void Form1::Image3_MouseDown(int button, int, float, float) {
    if (!drawsWhileHeld(Tool) || stroke_.active) return;
    if (const char* why = drawingRefusal()) {
        platform.system.report(std::string("lampgrid: not drawn: ") + why);
        return;
    }
    if (!pointerOnGrid_) return;
    stroke_.active = true;
    stroke_.lights = buttonLights(button);
    stroke_.anchor = stroke_.last = MouseCell;
    stroke_.frame = CurFrame;
    beginCapture(stroke_.capture, {{frameOffset(CurFrame), kCells}});
    if (Tool == DrawingTool::Pencil) drawCells(CellMask{}.set(static_cast<std::size_t>(MouseCell)), stroke_.lights);
    showDrawing();
}

void Form1::continueStroke() {
    if (!stroke_.active) return;
    // Nothing but a click or a key can come between, and those end the
    // stroke first; should the frame have gone all the same, it ends here.
    if (drawingRefusal() || CurFrame != stroke_.frame) {
        endStroke();
        return;
    }
    if (MouseCell == stroke_.last) return;
    if (Tool == DrawingTool::Pencil)
        drawCells(segmentCells(pointOfCell(stroke_.last), pointOfCell(MouseCell)), stroke_.lights);
    stroke_.last = MouseCell;
    showDrawing();
}

void Form1::finishStroke() {
    if (!stroke_.active) return;
    continueStroke();
    if (!stroke_.active) return;
    if (Tool != DrawingTool::Pencil) drawCells(strokeShape(stroke_.last), stroke_.lights);
    endStroke();
}

void Form1::endStroke() {
    if (!stroke_.active) return;
    stroke_.active = false;
    finishCapture(stroke_.capture);
    showDrawing();
}

void Form1::cancelText() { controls.drawing.textBoxOpen = false; }

bool Form1::enterText(const std::string& text) {
    if (const char* why = drawingRefusal()) {
        platform.system.report(std::string("lampgrid: no text stamped: ") + why);
        return false;
    }
    if (!controls.drawing.textBoxOpen) {
        platform.system.report("lampgrid: no text stamped: the Text tool's box is not open");
        return false;
    }
    controls.drawing.textBoxOpen = false;
    drawCellsAsStep(textCells(text, pointOfCell(controls.drawing.textBoxCell)), textLights_);
    return true;
}

bool Form1::pastePicture() {
    if (const char* why = drawingRefusal()) {
        platform.system.report(std::string("lampgrid: no picture pasted: ") + why);
        return false;
    }
    const auto picture = platform.clipboard.fittedPicture();
    if (!picture) {
        platform.system.report("lampgrid: no picture pasted: the clipboard holds none");
        return false;
    }
    endStroke();
    CellMask lit;
    for (int c = 0; c < kCells; ++c)
        if (lightsCell((*picture)[static_cast<std::size_t>(c)], LitBy::Dark)) lit.set(static_cast<std::size_t>(c));
    UndoCapture capture;
    beginCapture(capture, {{frameOffset(CurFrame), kCells}});
    drawCells(lit, true);
    drawCells(~lit, false);
    finishCapture(capture);
    return true;
}

// The release of a tool other than Toggle.
void Form1::toolRelease(int button) {
    switch (Tool) {
    case DrawingTool::Toggle: return;
    case DrawingTool::Fill:
    case DrawingTool::Text:
        if (const char* why = drawingRefusal()) {
            platform.system.report(std::string("lampgrid: not drawn: ") + why);
            return;
        }
        if (Tool == DrawingTool::Fill) {
            CellMask lit;
            for (int c = 0; c < kCells; ++c)
                if (controls.cell[static_cast<std::size_t>(c)]) lit.set(static_cast<std::size_t>(c));
            drawCellsAsStep(regionCells(lit, pointOfCell(MouseCell)), buttonLights(button));
        } else {
            controls.drawing.textBoxOpen = true;
            controls.drawing.textBoxCell = MouseCell;
            textLights_ = buttonLights(button);
        }
        return;
    default:
        finishStroke();
        return;
    }
}

}  // namespace lampgrid
