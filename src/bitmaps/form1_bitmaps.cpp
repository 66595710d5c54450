// "BMP" takes a frame from a picture file, "S" writes the grid out as one.
// Both go through the canvas of Picture1.
#include <optional>
#include <string>

#include "app/form1.h"
#include "bitmaps/canvas.h"

namespace lampgrid {

void Form1::Command35_Click() {
    Canvas& canvas = controls.canvas;
    eraseCanvas(canvas);

    const FileDialogResult chosen = platform.dialogs.showFileDialog(
        commandDialog("CommonDialog2", DialogKind::Open, "*.bmp", "Файлы картинок (*.bmp)|*.bmp|"));
    if (chosen.cancelled) return;
    if (chosen.path.empty()) return;

    const std::optional<RgbImage> picture = platform.pictures.load(chosen.path);
    if (!picture) {
        platform.system.report("lampgrid: " + chosen.path + " is not a picture that can be read");
        return;
    }
    setCanvasBackground(canvas, *picture);

    for (int y = 0; y < kCanvasSize; ++y)
        for (int x = 0; x < kCanvasSize; ++x) controls.cell[kCanvasSize * y + x] = colourLightsCell(canvasPoint(canvas, x, y));

    // Through the store and back, so the grid shows exactly what the frame holds.
    Zapmat();
    Chitmat();
}

void Form1::Command36_Click() {
    Canvas& canvas = controls.canvas;
    removeCanvasBackground(canvas);
    eraseCanvas(canvas);
    // The grid, not the store: with the matrix blanked every cell is dark.
    for (int y = 0; y < kCanvasSize; ++y)
        for (int x = 0; x < kCanvasSize; ++x)
            setCanvasPoint(canvas, x, y, controls.cell[kCanvasSize * y + x] ? kBlack : kWhite);

    // From here on the window says nothing: a failing step is skipped, and
    // only the report line tells where the picture went.
    const std::optional<std::string> folder = exportFolder(controls.caption);
    if (!folder) return;
    // Fails for every frame after the first, the folder being there already.
    platform.pictures.createFolder(*folder);
    const std::string path = exportPath(*folder, CurFrame);
    const bool written = platform.pictures.saveBmp(path, canvasImage(canvas));
    platform.system.report(written ? "lampgrid: exported the grid to " + path : "lampgrid: " + path + " could not be written");
}

}  // namespace lampgrid
