// Picture files through QImage: decoding for import, BMP for export.
#pragma once

#include "platform/platform.h"

namespace lampgrid {

class QtPictures final : public Pictures {
public:
    std::optional<RgbImage> load(const std::string& path) override;
    bool saveBmp(const std::string& path, const RgbImage& image) override;
    bool createFolder(const std::string& path) override;
};

}  // namespace lampgrid
