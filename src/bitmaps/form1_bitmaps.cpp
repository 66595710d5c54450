// "BMP" takes a frame from a picture file, "S" writes the grid out as one.
// Both go through the canvas of Picture1.
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

    // Read whole before it is decoded: the decoder then never waits on what
    // the name leads to, and sees one state of the file.
    std::string refusal;
    std::optional<RgbImage> picture;
    if (const std::unique_ptr<FileSource> file = platform.files.openForReading(chosen.path, refusal)) {
        if (const std::optional<std::vector<std::uint8_t>> bytes = readAllBytes(*file, kPictureMaxBytes, refusal)) {
            picture = platform.pictures.decode(*bytes, chosen.path, refusal);
        }
    }
    if (!picture) {
        platform.system.report("lampgrid: " + chosen.path + ": no picture imported: " + refusal);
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
    platform.system.report(written ? "lampgrid: exported the grid to " + path : "lampgrid: " + path + ": not exported: it could not be written");
}

}  // namespace lampgrid
