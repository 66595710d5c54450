#include "platform/pictures/qt_pictures.h"

namespace lampgrid {

std::optional<RgbImage> QtPictures::load(const std::string&) { return std::nullopt; }
bool QtPictures::saveBmp(const std::string&, const RgbImage&) { return false; }
bool QtPictures::createFolder(const std::string&) { return false; }

}  // namespace lampgrid
