// "BMP" takes a frame from a picture file, "S" writes the grid out as one.
// Both go through the canvas of Picture1.
#include <optional>

#include "app/form1.h"
#include "bitmaps/canvas.h"

namespace lampgrid {

void Form1::Command35_Click() {
    Canvas& canvas = controls.canvas;
    eraseCanvas(canvas);

    const FileDialogResult chosen = chooseFile(
        commandDialog("CommonDialog2", DialogKind::Open, "*.bmp", "Файлы картинок (*.bmp)|*.bmp|"));
    if (chosen.cancelled) return;
    if (chosen.path.empty()) return;

    const std::optional<RgbImage> picture = platform.pictures.load(chosen.path);
    if (!picture) return;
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

    // From here on nothing is reported: a failing step is skipped.
    const std::optional<std::string> folder = exportFolder(controls.caption);
    if (!folder) return;
    // Fails for every frame after the first, the folder being there already.
    platform.pictures.createFolder(*folder);
    platform.pictures.saveBmp(exportPath(*folder, CurFrame), canvasImage(canvas));
}

}  // namespace lampgrid
