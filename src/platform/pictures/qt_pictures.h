// Picture files: decoding through QImage for import, BMP for export.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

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
};

// The bytes of an uncompressed 24-bit BMP of `image` (rows bottom-up, the
// common layout every reader takes); empty when the image has no pixels or
// fewer than its size needs.
std::vector<std::uint8_t> encodeBmp(const RgbImage& image);

}  // namespace lampgrid
