#include "outputs/output_url.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <charconv>
#include <vector>

#include "outputs/packets.h"
#include "outputs/pixel_map.h"
#include "outputs/url_parts.h"

namespace lampgrid::outputs {

namespace {

using url_parts::Bad;
using url_parts::lower;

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

std::string bad(std::string_view key, std::string_view value, const std::string& want) {
    return "bad value \"" + std::string(value) + "\" for " + std::string(key) + ": " + want;
}

int whole(std::string_view key, std::string_view value, long lowest, long highest) {
    const auto v = number(value);
    if (!v || *v < lowest || *v > highest)
        throw Bad{bad(key, value, "a number from " + std::to_string(lowest) + " to " + std::to_string(highest))};
    return static_cast<int>(*v);
}

// A decimal fraction such as 2.2, from `lowest` to `highest`.
double decimal(std::string_view key, std::string_view value, double lowest, double highest, const std::string& range) {
    double v = 0;
    const bool digits = !value.empty() && value.size() <= 12 &&
                        value.find_first_not_of("0123456789.") == std::string_view::npos;
    const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (!digits || ec != std::errc() || p != value.data() + value.size() || v < lowest || v > highest)
        throw Bad{bad(key, value, range)};
    return v;
}

// %XX escapes decoded, as a URL carries spaces and other bytes.
std::string percentDecoded(std::string_view key, std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        unsigned v = 0;
        const char* b = value.data() + i + 1;
        if (i + 2 >= value.size() + 0 || std::from_chars(b, b + 2, v, 16).ptr != b + 2)
            throw Bad{bad(key, value, "a % is followed by two hex digits")};
        out += static_cast<char>(v);
        i += 2;
    }
    return out;
}

bool validUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const int more = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xe ? 2 : (c >> 3) == 0x1e ? 3 : -1;
        if (more < 0 || (more == 1 && c < 0xc2) || i + static_cast<std::size_t>(more) >= s.size() + (more == 0 ? 1 : 0))
            return false;
        std::uint32_t code = more == 0 ? c : c & (0x3fu >> more);
        for (int k = 1; k <= more; ++k) {
            const auto d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((d & 0xc0) != 0x80) return false;
            code = (code << 6) | (d & 0x3f);
        }
        if ((more == 2 && (code < 0x800 || (code >= 0xd800 && code <= 0xdfff))) ||
            (more == 3 && (code < 0x10000 || code > 0x10ffff)))
            return false;
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

std::string sourceName(std::string_view key, std::string_view value) {
    const std::string name = percentDecoded(key, value);
    if (name.empty() || name.size() > kMaxSourceNameBytes || !validUtf8(name) || name.find('\0') != std::string::npos)
        throw Bad{bad(key, value, "1 to 63 bytes of UTF-8 text")};
    return name;
}

// The options every output takes beyond its wiring: its rate and colours.
bool streamOption(OutputSpec& spec, std::string_view key, std::string_view value) {
    if (key == "fps") spec.fps = whole(key, value, 1, 60);
    else if (key == "keepalive") spec.keepaliveMs = whole(key, value, 0, 60000);
    else if (key == "brightness") spec.brightness = whole(key, value, 0, 100);
    else if (key == "gamma") spec.gamma = decimal(key, value, 1.0, 3.0, "a number from 1.0 to 3.0");
    else return false;
    return true;
}

// The options of the network protocols: E1.31's source, synchronization,
// and the way out of this machine.
bool networkOption(OutputSpec& spec, std::string_view key, std::string_view value) {
    const bool e131 = spec.protocol == Protocol::E131;
    const bool artnet = spec.protocol == Protocol::ArtNet;
    if (key == "priority" && e131) {
        spec.priority = whole(key, value, 0, 200);
    } else if (key == "name" && e131) {
        spec.sourceName = sourceName(key, value);
    } else if (key == "sync" && (e131 || artnet)) {
        spec.sync = e131 ? whole(key, value, 1, 63999) : whole(key, value, 0, 32767);
    } else if (key == "ttl") {
        spec.ttl = whole(key, value, 1, 255);
    } else if (key == "interface") {
        const std::string name = percentDecoded(key, value);
        if (name.empty() || name.size() > 64 ||
            name.find_first_of(" \t\r\n/\\\0", 0, 7) != std::string::npos)
            throw Bad{bad(key, value, "the name or local address of a network interface, as eth0 or 192.168.1.5")};
        spec.interface = name;
    } else {
        return false;
    }
    return true;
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
    if (streamOption(spec, key, value) || (network && networkOption(spec, key, value))) {
        return;
    } else if (key == "layout") {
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
            {"adalight", SerialFraming::Adalight}, {"tpm2", SerialFraming::Tpm2}, {"mono", SerialFraming::Mono},
            {"bridge", SerialFraming::Bridge}};
        spec.framing = choice(key, value, t);
    } else {
        const bool e131 = spec.protocol == Protocol::E131;
        throw Bad{"unknown option \"" + std::string(key) + "\" (options: layout, start, order, on, off, region" +
                  (dmx ? ", channels, channel" : "") + (e131 ? ", priority, name" : "") + (dmx ? ", sync" : "") +
                  (network ? ", ttl, interface" : ", baud, protocol") + ", fps, keepalive, brightness, gamma)"};
    }
}

void query(OutputSpec& spec, std::string_view q) {
    url_parts::forEachItem(q, [&](std::string_view item) {
        if (item.empty()) return;
        const std::size_t eq = item.find('=');
        if (eq == std::string_view::npos) throw Bad{"option \"" + std::string(item) + "\" has no value"};
        option(spec, lower(item.substr(0, eq)), item.substr(eq + 1));
    });
}

void hostAndPort(OutputSpec& spec, std::string_view authority) {
    std::string_view host = authority;
    std::string_view port;
    std::string zoned;
    if (!authority.empty() && authority[0] == '[') {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) throw Bad{"unclosed [ in the host"};
        host = authority.substr(1, close - 1);
        // An IPv6 zone is written "%25" and the zone's name in a URL; the
        // address takes it after a plain "%", which is taken as it is too.
        if (const std::size_t zone = host.find('%'); zone != std::string_view::npos) {
            if (host.size() == zone + 1 || host.substr(zone) == "%25")
                throw Bad{"bad IPv6 zone in \"" + std::string(host) + "\": no interface, as in [fe80::1%25eth0]"};
            if (host.substr(zone, 3) == "%25")
                zoned = std::string(host.substr(0, zone)) + "%" + std::string(host.substr(zone + 3));
        }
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
    spec.host = zoned.empty() ? std::string(host) : zoned;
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

    const auto [rest, q] = url_parts::splitQuery(url.substr(sep + 3));
    if (rest.find('#') != std::string_view::npos) throw Bad{"a URL of an output has no #fragment"};
    query(spec, q);

    if (spec.protocol == Protocol::Serial) {
        if (rest.empty() || rest[0] != '/')
            throw Bad{"no device: write the path after serial://, as serial:///dev/ttyUSB0"};
        if (rest.size() == 1) throw Bad{"no device: write the path after serial://, as serial:///dev/ttyUSB0"};
        spec.device = std::string(rest);
        if (spec.framing == SerialFraming::Bridge) {
            // The bridge drives the board's own wiring; a panel's layout means nothing to it.
            if (!(spec.mapping == Mapping{}))
                throw Bad{"protocol=bridge drives the board itself: it takes no region, layout, start, order, on or off"};
            // It darkens the board 2.5 s after the last frame it had.
            if (spec.keepaliveMs < 1 || spec.keepaliveMs > 2000)
                throw Bad{"protocol=bridge takes keepalive=1..2000: the bridge darkens the board after 2.5 s "
                          "without a frame"};
        }
        return spec;
    }
    const auto [authority, path] = url_parts::splitPath(rest);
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

Rgb adjustedColour(Rgb colour, int brightness, double gamma) {
    const auto one = [&](std::uint8_t c) {
        const double v = 255.0 * std::pow(c / 255.0, gamma) * std::clamp(brightness, 0, 100) / 100.0;
        return static_cast<std::uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0));
    };
    return Rgb{one(colour.r), one(colour.g), one(colour.b)};
}

std::string subnetWarning(const OutputSpec& spec) {
    if (spec.protocol != Protocol::ArtNet) return {};
    const int first = spec.universe;
    const int last = spec.universe + universesOf(spec) - 1;
    if (first >> 4 == last >> 4) return {};
    return "output \"" + spec.url + "\": universes " + std::to_string(first) + " to " + std::to_string(last) +
           " lie in two Art-Net sub-nets (" + std::to_string(first >> 4) + " and " + std::to_string(last >> 4) +
           "); a node whose ports share one sub-net receives only part of the picture";
}

ParsedOutput parseOutputUrl(std::string_view url) {
    try {
        return ParsedOutput{parse(url), {}};
    } catch (const Bad& bad) {
        return ParsedOutput{std::nullopt, "output \"" + std::string(url) + "\": " + bad.reason};
    }
}

}  // namespace lampgrid::outputs
