// Picture files: decoding through QImage for import, BMP for export.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversion/convert_options.h"
#include "grid/file_bytes.h"
#include "platform/platform.h"

class QImage;

namespace lampgrid {

class QtPictures final : public Pictures {
public:
    // Any format QImage reads (BMP, PNG, GIF, JPEG among others); a picture
    // with transparency comes as it would look drawn over black. One larger
    // than kPictureMaxBytes decoded is refused before it is decoded.
    std::optional<RgbImage> decode(const std::vector<std::uint8_t>& bytes, const std::string& name,
                                   std::string& refusal) override;
    std::optional<PictureFrames> importFrames(const std::string& path, const std::vector<std::string>& options,
                                              std::string& refusal) override;
    // The picture file at `path`, read through PosixFiles and decoded.
    std::optional<RgbImage> load(const std::string& path);
    // An uncompressed 24-bit BMP, written whole or not at all.
    bool saveBmp(const std::string& path, const RgbImage& image) override;
    bool createFolder(const std::string& path) override;

private:
    std::optional<PictureFrames> framesOfFile(FileSource& file, const std::string& path, const ConvertOptions& options,
                                              std::string& refusal);
};

// The bytes of an uncompressed 24-bit BMP of `image` (rows bottom-up, the
// common layout every reader takes); empty when the image has no pixels or
// fewer than its size needs.
std::vector<std::uint8_t> encodeBmp(const RgbImage& image);

// The picture scaled into the 16 × 16 cells with its aspect kept, centred on
// transparent margins (lampgrid-convert's --fit); one of 16 × 16 pixels as it
// is. ARGB32.
QImage fittedIntoCells(const QImage& image);
// Its pixels, 0xAARRGGBB row by row from the top.
std::array<std::uint32_t, kCells> cellPixels(const QImage& fitted);

}  // namespace lampgrid
