#include "outputs/output_url.h"

#include <cctype>
#include <charconv>
#include <vector>

#include "outputs/packets.h"
#include "outputs/pixel_map.h"

namespace lampgrid::outputs {

namespace {

struct Bad {
    std::string reason;
};

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A decimal number of at most nine digits, nothing else.
std::optional<long> number(std::string_view s) {
    if (s.empty() || s.size() > 9) return std::nullopt;
    long v = 0;
    const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || p != s.data() + s.size() || s[0] == '-' || s[0] == '+') return std::nullopt;
    return v;
}

Rgb colour(std::string_view key, std::string_view value) {
    if (value.size() != 6) throw Bad{"bad colour \"" + std::string(value) + "\" for " + std::string(key) + ": six hex digits, as ff0000"};
    std::uint8_t bytes[3];
    for (int i = 0; i < 3; ++i) {
        unsigned v = 0;
        const char* b = value.data() + 2 * i;
        const auto [p, ec] = std::from_chars(b, b + 2, v, 16);
        if (ec != std::errc() || p != b + 2)
            throw Bad{"bad colour \"" + std::string(value) + "\" for " + std::string(key) + ": six hex digits, as ff0000"};
        bytes[i] = static_cast<std::uint8_t>(v);
    }
    return Rgb{bytes[0], bytes[1], bytes[2]};
}

template <typename E, std::size_t N>
E choice(std::string_view key, std::string_view value, const std::pair<const char*, E> (&table)[N]) {
    std::string names;
    for (const auto& [name, e] : table) {
        if (value == name) return e;
        names += names.empty() ? "" : ", ";
        names += name;
    }
    throw Bad{"bad value \"" + std::string(value) + "\" for " + std::string(key) + ": one of " + names};
}

void option(OutputSpec& spec, std::string_view key, std::string_view value) {
    const bool network = spec.protocol != Protocol::Serial;
    const bool dmx = spec.protocol == Protocol::E131 || spec.protocol == Protocol::ArtNet;
    if (key == "layout") {
        static const std::pair<const char*, Layout> t[] = {{"rows", Layout::Rows}, {"serpentine", Layout::Serpentine}};
        spec.mapping.layout = choice(key, value, t);
    } else if (key == "start") {
        static const std::pair<const char*, Corner> t[] = {{"top-left", Corner::TopLeft},
                                                          {"top-right", Corner::TopRight},
                                                          {"bottom-left", Corner::BottomLeft},
                                                          {"bottom-right", Corner::BottomRight}};
        spec.mapping.start = choice(key, value, t);
    } else if (key == "order") {
        static const std::pair<const char*, Order> t[] = {{"rows", Order::Rows}, {"columns", Order::Columns}};
        spec.mapping.order = choice(key, value, t);
    } else if (key == "on") {
        spec.mapping.on = colour(key, value);
    } else if (key == "off") {
        spec.mapping.off = colour(key, value);
    } else if (key == "region") {
        const auto r = parseRegion(value);
        if (!r)
            throw Bad{"bad value \"" + std::string(value) +
                      "\" for region: X,Y,W,H within the 16 x 16 picture, as 0,0,8,8"};
        spec.mapping.region = *r;
    } else if (key == "channel" && dmx) {
        const auto v = number(value);
        if (!v || *v < 1 || *v > kDmxChannels)
            throw Bad{"bad value \"" + std::string(value) + "\" for channel: a number from 1 to 512"};
        spec.channel = static_cast<int>(*v);
    } else if (key == "channels" && dmx) {
        if (value == "1") spec.oneChannel = true;
        else if (value == "3") spec.oneChannel = false;
        else throw Bad{"bad value \"" + std::string(value) + "\" for channels: 1 (one per LED) or 3 (RGB)"};
    } else if (key == "baud" && !network) {
        const auto v = number(value);
        if (!v || *v < 50 || *v > 4'000'000) throw Bad{"bad baud rate \"" + std::string(value) + "\""};
        spec.baud = static_cast<int>(*v);
    } else if (key == "protocol" && !network) {
        static const std::pair<const char*, SerialFraming> t[] = {
            {"adalight", SerialFraming::Adalight}, {"tpm2", SerialFraming::Tpm2}, {"mono", SerialFraming::Mono}};
        spec.framing = choice(key, value, t);
    } else {
        throw Bad{"unknown option \"" + std::string(key) + "\" (options: layout, start, order, on, off, region" +
                  (dmx ? ", channels, channel" : "") + (network ? "" : ", baud, protocol") + ")"};
    }
}

void query(OutputSpec& spec, std::string_view q) {
    std::size_t i = 0;
    while (i <= q.size()) {
        std::size_t j = q.find('&', i);
        if (j == std::string_view::npos) j = q.size();
        const std::string_view item = q.substr(i, j - i);
        if (!item.empty()) {
            const std::size_t eq = item.find('=');
            if (eq == std::string_view::npos) throw Bad{"option \"" + std::string(item) + "\" has no value"};
            option(spec, lower(item.substr(0, eq)), item.substr(eq + 1));
        }
        i = j + 1;
    }
}

void hostAndPort(OutputSpec& spec, std::string_view authority) {
    std::string_view host = authority;
    std::string_view port;
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) throw Bad{"unclosed [ in the host"};
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') throw Bad{"unexpected text after the host"};
            port = after.substr(1);
            if (port.empty()) throw Bad{"no port after the colon"};
        }
    } else if (const std::size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
        if (port.empty()) throw Bad{"no port after the colon"};
    }
    if (host.empty()) throw Bad{"no host"};
    for (char c : host)
        if (std::isspace(static_cast<unsigned char>(c)) || c == '@') throw Bad{"bad host \"" + std::string(host) + "\""};
    spec.host = std::string(host);
    if (!port.empty()) {
        const auto v = number(port);
        if (!v || *v < 1 || *v > 65535) throw Bad{"bad port \"" + std::string(port) + "\": a number from 1 to 65535"};
        spec.port = static_cast<std::uint16_t>(*v);
    }
}

// The universe in the path, checked once the options say how many it takes.
void universe(OutputSpec& spec, std::string_view path) {
    const bool e131 = spec.protocol == Protocol::E131;
    const int lowest = e131 ? 1 : 0;
    const int highest = e131 ? 63999 : 32767;
    if (dmxSlices(spec).empty())
        throw Bad{"channel " + std::to_string(spec.channel) + " leaves no room for a pixel: at most " +
                  std::to_string(kDmxChannels - 2) + " for RGB"};
    const int used = universesOf(spec);
    if (path.empty() || path == "/") {
        spec.universe = lowest;
        return;
    }
    const auto v = number(path.substr(1));
    const std::string range = std::to_string(lowest) + " to " + std::to_string(highest - used + 1);
    const std::string why = used == 1                           ? ""
                            : used == 2 && !spec.oneChannel && spec.channel == 1 && pixelCount(spec.mapping) == kCells
                                ? " (RGB takes this universe and the next)"
                                : " (this output takes " + std::to_string(used) + " universes)";
    if (!v) throw Bad{"bad universe \"" + std::string(path.substr(1)) + "\": a number from " + range + why};
    if (*v < lowest || *v > highest - used + 1)
        throw Bad{"universe " + std::to_string(*v) + " out of range: " + range + why};
    spec.universe = static_cast<int>(*v);
}

OutputSpec parse(std::string_view url) {
    const std::size_t sep = url.find("://");
    if (sep == std::string_view::npos) throw Bad{"not a URL: use ddp://, e131://, artnet:// or serial://"};
    const std::string scheme = lower(url.substr(0, sep));
    OutputSpec spec;
    spec.url = std::string(url);
    if (scheme == "ddp") spec.protocol = Protocol::Ddp, spec.port = kDdpPort;
    else if (scheme == "e131") spec.protocol = Protocol::E131, spec.port = kE131Port;
    else if (scheme == "artnet") spec.protocol = Protocol::ArtNet, spec.port = kArtNetPort;
    else if (scheme == "serial") spec.protocol = Protocol::Serial;
    else throw Bad{"unknown protocol \"" + scheme + "\": use ddp, e131, artnet or serial"};

    std::string_view rest = url.substr(sep + 3);
    std::string_view q;
    if (const std::size_t mark = rest.find('?'); mark != std::string_view::npos) {
        q = rest.substr(mark + 1);
        rest = rest.substr(0, mark);
    }
    if (rest.find('#') != std::string_view::npos) throw Bad{"a URL of an output has no #fragment"};
    query(spec, q);

    if (spec.protocol == Protocol::Serial) {
        if (rest.empty() || rest[0] != '/')
            throw Bad{"no device: write the path after serial://, as serial:///dev/ttyUSB0"};
        if (rest.size() == 1) throw Bad{"no device: write the path after serial://, as serial:///dev/ttyUSB0"};
        spec.device = std::string(rest);
        return spec;
    }
    const std::size_t slash = rest.find('/');
    const std::string_view authority = rest.substr(0, slash);
    const std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    hostAndPort(spec, authority);
    if (spec.protocol == Protocol::Ddp) {
        if (!path.empty() && path != "/") throw Bad{"DDP takes no universe or path"};
    } else {
        universe(spec, path);
    }
    if (spec.host == kMulticastHost && spec.protocol != Protocol::E131)
        throw Bad{"multicast is for E1.31 only; give the receiver's address"};
    return spec;
}

}  // namespace

ParsedOutput parseOutputUrl(std::string_view url) {
    try {
        return ParsedOutput{parse(url), {}};
    } catch (const Bad& bad) {
        return ParsedOutput{std::nullopt, "output \"" + std::string(url) + "\": " + bad.reason};
    }
}

}  // namespace lampgrid::outputs
