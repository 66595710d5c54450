// Picture files as frames, the way lampgrid-convert reads them: the frames
// of an animated GIF as shown (giflib decodes, the composing is
// GifComposer's), each delay becoming its frame's duration; the tiles of a
// sprite sheet; a single picture, fitted or cropped; and the LED-style
// pictures the converter and "Export…" draw, recognised by their drawing.
// Shared by the converter, "Import frames…" in the editor (through
// Pictures::importFrames) and the import dialog's live preview.
#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "conversion/convert_options.h"
#include "grid/picture.h"

namespace lampgrid {

// The most pictures one file may give.
inline constexpr std::size_t kMaxPictureFrames = std::size_t{1} << 22;

// Every picture the bytes hold, in order, as it is shown, with its delay in
// milliseconds (0 for none), handed to `take`, which returns false, and why
// in `refusal`, to refuse the file. Nothing when all were taken; otherwise
// why the file was refused.
using PictureTaker = std::function<bool(const QImage& picture, int delayMs, std::string& refusal)>;
std::optional<std::string> decodePictures(QByteArray bytes, const PictureTaker& take);

// Turns pictures into frames by the converter's options, one at a time.
class PictureFramer {
public:
    explicit PictureFramer(const ConvertOptions& options) : options_(options) {}
    // False, and why in `refusal`, when the picture is refused.
    bool add(const QImage& picture, int delayMs, std::string& refusal);
    // The frames of the pictures added, with their durations.
    std::optional<PictureFrames> finish(std::string& refusal);

private:
    ConvertOptions options_;
    PictureFrames frames_;
    // Pictures of the converter's own LED drawing: their LEDs' colours,
    // 256 a picture, told lit from dark once all are in.
    std::vector<std::uint32_t> ledColours_;
    int ledScale_ = 0;
};

// Both: the frames of the picture file's bytes by `options` (their input
// and output are not used). Nothing, and why in `refusal`, when refused.
std::optional<PictureFrames> picturesToFrames(const QByteArray& bytes, const ConvertOptions& options,
                                              std::string& refusal);

// A GIF delay in hundredths of a second as a frame's duration: 0 stays
// none, others are clamped to the durations a frame may have.
std::uint16_t durationOfGifDelay(int centiseconds);

}  // namespace lampgrid
