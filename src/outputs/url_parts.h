// The pieces every device URL is cut into, shared by the outputs' and the
// inputs' parsers: scheme://authority/path?name=value&name=value.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace lampgrid::outputs::url_parts {

// Thrown by a parser with the reason a URL is refused; caught where the
// message gets the URL in front of it.
struct Bad {
    std::string reason;
};

// Schemes and option names are read without regard to case.
inline std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// What follows "://" split at the first '?': {authority and path, query}.
inline std::pair<std::string_view, std::string_view> splitQuery(std::string_view rest) {
    const std::size_t mark = rest.find('?');
    if (mark == std::string_view::npos) return {rest, {}};
    return {rest.substr(0, mark), rest.substr(mark + 1)};
}

// Authority and path split at the first '/': {authority, path}, the path
// keeping its '/' and empty when there is none.
inline std::pair<std::string_view, std::string_view> splitPath(std::string_view rest) {
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return {rest, {}};
    return {rest.substr(0, slash), rest.substr(slash)};
}

// Calls `each` with every '&'-separated item of a query, empty ones too.
template <typename F>
void forEachItem(std::string_view query, F&& each) {
    for (std::size_t i = 0; i <= query.size();) {
        std::size_t j = query.find('&', i);
        if (j == std::string_view::npos) j = query.size();
        each(query.substr(i, j - i));
        i = j + 1;
    }
}

}  // namespace lampgrid::outputs::url_parts
