/*
 * Builds and recognises the names of kept animations, working on strings alone: callers pass in
 * folder listings and do the removing themselves. One shape test decides what counts as kept, and
 * listing, pruning and date display all go through it, so names of other shapes are never proposed
 * for removal.
 */
#include "animation/kept_work.h"

#include <algorithm>

namespace lampgrid {

namespace {

constexpr std::size_t kStampLength = 15;  // "20261229-191433"

bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Checks shape only, eight digits, a dash, six digits and a dash; month 99 would pass.
bool startsWithStamp(const std::string& name) {
    if (name.size() < kStampLength + 1) return false;
    for (std::size_t i = 0; i < kStampLength; ++i) {
        if (i == 8 ? name[i] != '-' : !isDigit(name[i])) return false;
    }
    return name[kStampLength] == '-';
}

// The length test demands at least one character between stamp and extension:
// "20261229-191433-.led" has exactly 20 and is refused.
bool isKeptAnimation(const std::string& name) {
    return startsWithStamp(name) && endsWith(name, ".led") && name.size() > kStampLength + 1 + 4;
}

}  // namespace

std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string keptFileName(const std::string& stamp, const std::string& original,
                         const std::vector<std::string>& taken) {
    std::string stem = baseName(original);
    if (endsWith(stem, ".led")) stem.resize(stem.size() - 4);
    // A name of the user's may hold anything but a slash; what a file
    // manager or a shell would stumble on is left out.
    std::string clean;
    // Read as unsigned, bytes from 0x80 up, as in UTF-8 text, don't compare as below 0x20 and stay
    // unchanged.
    for (unsigned char c : stem) clean += c < 0x20 || c == 0x7F ? '_' : static_cast<char>(c);
    if (clean.empty() || clean == "." || clean == "..") clean = "new";
    if (clean.size() > 120) clean.resize(120);
    const std::string head = stamp + "-" + clean;
    std::string name = head + ".led";
    for (int n = 2; std::find(taken.begin(), taken.end(), name) != taken.end(); ++n)
        name = head + "-" + std::to_string(n) + ".led";
    return name;
}

std::vector<std::string> keptAnimations(const std::vector<std::string>& names) {
    std::vector<std::string> kept;
    for (const std::string& n : names)
        if (isKeptAnimation(n)) kept.push_back(n);
    // Stamps have a fixed width with the year first, so text order is time order.
    std::sort(kept.begin(), kept.end());
    return kept;
}

std::vector<std::string> keptFilesToRemove(const std::vector<std::string>& names, std::size_t limit) {
    const std::vector<std::string> kept = keptAnimations(names);
    // The comparison keeps the unsigned subtraction from wrapping: 23 kept with limit 20 drops 3,
    // 5 kept drops none.
    const std::size_t drop = kept.size() > limit ? kept.size() - limit : 0;
    std::vector<std::string> remove(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(drop));
    const std::vector<std::string> left(kept.begin() + static_cast<std::ptrdiff_t>(drop), kept.end());
    for (const std::string& n : names) {
        if (!startsWithStamp(n) || !endsWith(n, kKeptOriginSuffix)) continue;
        // "X.led.origin" gives "X.led", which is sought among the survivors, so an origin goes in
        // the same pass as its animation.
        const std::string animation = n.substr(0, n.size() - std::string(kKeptOriginSuffix).size());
        if (std::find(left.begin(), left.end(), animation) == left.end()) remove.push_back(n);
    }
    return remove;
}

std::optional<std::string> keptWhen(const std::string& keptName) {
    // Passing this guarantees the length that the fixed offsets below rely on.
    if (!isKeptAnimation(keptName)) return std::nullopt;
    const std::string& s = keptName;
    return s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2) + " " + s.substr(9, 2) + ":" +
           s.substr(11, 2) + ":" + s.substr(13, 2);
}

std::string workWindowTitle(const std::string& window, const std::string& fileName, bool changed) {
    std::string title = window;
    if (!fileName.empty()) title += " \u2014 " + fileName;
    if (changed) title += " (changed)";
    return title;
}

}  // namespace lampgrid
