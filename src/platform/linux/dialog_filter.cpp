#include "platform/linux/dialog_filter.h"

namespace lampgrid {

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(separator, from);
        parts.push_back(text.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return parts;
        from = at + 1;
    }
}

std::string trimmed(const std::string& s) {
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

bool hasWildcard(const std::string& s) { return s.find_first_of("*?[") != std::string::npos; }

// "*.led" gives "led"; "*.*", "*", "walk.led" or "*.le?" give nothing.
std::string extensionOf(const std::string& pattern) {
    if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0) return {};
    const std::string ext = pattern.substr(2);
    return hasWildcard(ext) || ext.find('.') != std::string::npos ? std::string() : ext;
}

}  // namespace

std::vector<NameFilter> parseDialogFilter(const std::string& filter) {
    std::vector<NameFilter> filters;
    const std::vector<std::string> parts = split(filter, '|');
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        NameFilter f;
        f.description = parts[i];
        for (const std::string& raw : split(parts[i + 1], ';')) {
            std::string p = trimmed(raw);
            if (p.empty()) continue;
            // On Windows "*.*" matches every name; as a glob it would miss
            // names without a dot.
            if (p == "*.*") p = "*";
            f.patterns.push_back(p);
        }
        if (f.description.empty() && f.patterns.empty()) continue;
        if (f.patterns.empty()) f.patterns.push_back("*");
        filters.push_back(std::move(f));
    }
    return filters;
}

std::string qtNameFilter(const NameFilter& filter) {
    std::string text = filter.description + " (";
    for (std::size_t i = 0; i < filter.patterns.size(); ++i) {
        if (i) text += ' ';
        text += filter.patterns[i];
    }
    return text + ")";
}

std::string suffixForFilter(const NameFilter* filter, const std::string& defaultExt) {
    if (filter && !filter->patterns.empty()) {
        std::string own = extensionOf(filter->patterns.front());
        if (!own.empty()) return own;
    }
    std::string ext = trimmed(defaultExt);
    if (ext.compare(0, 2, "*.") == 0)
        ext.erase(0, 2);
    else if (ext.compare(0, 1, ".") == 0)
        ext.erase(0, 1);
    return hasWildcard(ext) ? std::string() : ext;
}

}  // namespace lampgrid
