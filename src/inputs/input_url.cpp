#include "inputs/input_url.h"

#include <charconv>

#include "outputs/url_parts.h"

namespace lampgrid::inputs {

namespace {

using outputs::url_parts::Bad;
using outputs::url_parts::lower;

// An output's message without its "output \"URL\": " in front.
std::string reasonOf(const std::string& error) {
    const std::size_t colon = error.find("\": ");
    return colon == std::string::npos ? error : error.substr(colon + 3);
}

InputSpec parse(std::string_view url) {
    const std::size_t sep = url.find("://");
    if (sep == std::string_view::npos) throw Bad{"not a URL: use e131://, artnet://, ddp:// or wled-audio://"};
    const std::string scheme = lower(url.substr(0, sep));
    InputSpec spec;
    spec.url = std::string(url);
    if (scheme == "e131") spec.kind = Kind::E131;
    else if (scheme == "artnet") spec.kind = Kind::ArtNet;
    else if (scheme == "ddp") spec.kind = Kind::Ddp;
    else if (scheme == "wled-audio") spec.kind = Kind::WledAudio;
    else throw Bad{"unknown protocol \"" + scheme + "\": use e131, artnet, ddp or wled-audio"};

    const auto [rest, query] = outputs::url_parts::splitQuery(url.substr(sep + 3));
    // threshold= is the input's own; every other option is the wiring's.
    std::string wiringQuery;
    outputs::url_parts::forEachItem(query, [&](std::string_view item) {
        const std::size_t eq = item.find('=');
        if (eq != std::string_view::npos && lower(item.substr(0, eq)) == "threshold") {
            if (spec.kind == Kind::WledAudio) throw Bad{"sound sync takes no options"};
            const std::string_view v = item.substr(eq + 1);
            int n = 0;
            const auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            if (ec != std::errc() || p != v.data() + v.size() || n < 1 || n > 255)
                throw Bad{"bad threshold \"" + std::string(v) + "\": a number from 1 to 255"};
            spec.threshold = n;
        } else if (!item.empty()) {
            if (spec.kind == Kind::WledAudio) throw Bad{"sound sync takes no options"};
            wiringQuery += (wiringQuery.empty() ? "" : "&") + std::string(item);
        }
    });
    const auto [authority, path] = outputs::url_parts::splitPath(rest);
    if (spec.kind == Kind::E131 && (path.empty() || path == "/"))
        throw Bad{"no universe: write it after the address, as e131:///1 or e131://192.168.1.10/1"};
    if ((spec.kind == Kind::Ddp || spec.kind == Kind::WledAudio) && !path.empty() && path != "/")
        throw Bad{"takes no universe or path"};

    // The address is optional, the outputs' host is not: the wiring is read
    // as an output's to a stand-in host, so both share one parser.
    std::string host(authority);
    std::string port;
    if (!host.empty() && host[0] == '[') {
        const std::size_t close = host.find(']');
        if (close != std::string::npos && close + 1 < host.size() && host[close + 1] == ':') {
            port = host.substr(close + 2);
            host.resize(close + 1);
        }
    } else if (const std::size_t colon = host.rfind(':'); colon != std::string::npos) {
        port = host.substr(colon + 1);
        host.resize(colon);
    }
    const bool anyAddress = host.empty();
    if (anyAddress) host = "0.0.0.0";
    const char* stand = spec.kind == Kind::E131 ? "e131" : spec.kind == Kind::ArtNet ? "artnet" : "ddp";
    const std::string as = std::string(stand) + "://" + host + (port.empty() && authority.find(':') != std::string_view::npos ? ":" : "") +
                           (port.empty() ? "" : ":" + port) + std::string(path) +
                           (wiringQuery.empty() ? "" : "?" + wiringQuery);
    outputs::ParsedOutput wiring = outputs::parseOutputUrl(as);
    if (!wiring.spec) throw Bad{reasonOf(wiring.error)};
    spec.wiring = *wiring.spec;
    spec.wiring.url = spec.url;
    spec.address = anyAddress ? std::string() : spec.wiring.host;
    spec.port = spec.kind == Kind::WledAudio && port.empty() ? kWledAudioPort : spec.wiring.port;
    spec.universe = spec.wiring.universe;
    spec.oneChannel = spec.wiring.oneChannel;
    spec.mapping = spec.wiring.mapping;
    return spec;
}

}  // namespace

bool isSoundSyncUrl(std::string_view url) { return lower(url.substr(0, 13)) == "wled-audio://"; }

outputs::ParsedOutput parseSoundSyncOutputUrl(std::string_view url) {
    if (!isSoundSyncUrl(url)) return {std::nullopt, "output \"" + std::string(url) + "\": not a wled-audio:// URL"};
    std::string_view rest = url.substr(13);
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    if (rest.find_first_of("/?#") != std::string_view::npos)
        return {std::nullopt, "output \"" + std::string(url) + "\": sound sync takes a host and a port only"};
    std::string as = "ddp://" + (rest.empty() || rest[0] == ':' ? std::string("239.0.0.1") + std::string(rest) : std::string(rest));
    if (as.find(':', 6) == std::string::npos || (as.find('[') != std::string::npos && as.find("]:") == std::string::npos))
        as += ":" + std::to_string(kWledAudioPort);
    outputs::ParsedOutput parsed = outputs::parseOutputUrl(as);
    if (!parsed.spec) return {std::nullopt, "output \"" + std::string(url) + "\": " + reasonOf(parsed.error)};
    parsed.spec->url = std::string(url);
    return parsed;
}

ParsedInput parseInputUrl(std::string_view url) {
    try {
        return ParsedInput{parse(url), {}};
    } catch (const Bad& bad) {
        return ParsedInput{std::nullopt, "input \"" + std::string(url) + "\": " + bad.reason};
    }
}

}  // namespace lampgrid::inputs
