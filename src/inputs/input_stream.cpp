#include "inputs/input_stream.h"

#include <algorithm>

namespace lampgrid::inputs {

namespace {

constexpr std::int64_t kSecondNs = 1'000'000'000;

}  // namespace

InputStream::InputStream(InputSpec spec) : spec_(std::move(spec)) {
    const int perPixel = spec_.oneChannel ? 1 : 3;
    channels_.assign(static_cast<std::size_t>(perPixel * outputs::pixelCount(spec_.mapping)), 0);
    if (spec_.kind == Kind::E131 || spec_.kind == Kind::ArtNet) {
        // Read back as the outputs lay them out, from the same slices.
        slices_ = outputs::dmxSlices(spec_.wiring);
        universes_ = outputs::universesOf(spec_.wiring);
    }
    seen_.assign(static_cast<std::size_t>(universes_), false);
    sources_.resize(static_cast<std::size_t>(universes_));
}

std::uint64_t InputStream::dropped() const {
    std::uint64_t n = 0;
    for (std::size_t i = 1; i < faults_.size(); ++i) n += faults_[i];
    return n;
}

InputStream::Fed InputStream::drop(Fault fault) {
    ++faults_[static_cast<std::size_t>(fault)];
    return Fed::Dropped;
}

InputStream::Fed InputStream::feed(std::span<const std::uint8_t> payload, std::int64_t ns, const std::string& from) {
    switch (spec_.kind) {
    case Kind::E131: return feedE131(payload, ns, from);
    case Kind::ArtNet: return feedArtNet(payload, ns, from);
    case Kind::Ddp: return feedDdp(payload, ns, from);
    case Kind::WledAudio: {
        Fault fault = Fault::None;
        const auto sync = decodeSoundSync(payload, fault);
        if (!sync) return drop(fault);
        sound_ = *sync;
        ++taken_;
        lastTaken_ = ns;
        last_.from = from;
        recent_.push_back(ns);
        while (!recent_.empty() && recent_.front() <= ns - kSecondNs) recent_.pop_front();
        return Fed::Sound;
    }
    }
    return Fed::Dropped;
}

InputStream::Fed InputStream::takeLevels(int index, std::span<const std::uint8_t> levels, std::int64_t ns) {
    for (const outputs::DmxSlice& slice : slices_) {
        if (slice.universe != index) continue;
        for (int i = 0; i < slice.count; ++i) {
            const std::size_t channel = static_cast<std::size_t>(slice.channel - 1 + i);
            // Channels a short packet leaves out are dark, as on a DMX line.
            channels_[static_cast<std::size_t>(slice.from + i)] = channel < levels.size() ? levels[channel] : 0;
        }
    }
    ++taken_;
    lastTaken_ = ns;
    seen_[static_cast<std::size_t>(index)] = true;
    if (std::find(seen_.begin(), seen_.end(), false) != seen_.end()) return Fed::Taken;
    return completed(ns);
}

InputStream::Fed InputStream::completed(std::int64_t ns) {
    std::fill(seen_.begin(), seen_.end(), false);
    picture_ = spec_.oneChannel ? outputs::pictureFromLevels(channels_, spec_.mapping, spec_.threshold)
                                : outputs::pictureFromRgb(channels_, spec_.mapping, spec_.threshold);
    dark_ = false;
    ++pictures_;
    recent_.push_back(ns);
    while (!recent_.empty() && recent_.front() <= ns - kSecondNs) recent_.pop_front();
    return Fed::Picture;
}

void InputStream::forgetSilent(std::int64_t ns) {
    for (auto& universe : sources_) {
        for (auto it = universe.begin(); it != universe.end();) {
            if (ns - it->second.lastNs >= kSourceLossNs) it = universe.erase(it);
            else ++it;
        }
    }
}

InputStream::Fed InputStream::feedE131(std::span<const std::uint8_t> payload, std::int64_t ns, const std::string& from) {
    Fault fault = Fault::None;
    const auto d = decodeE131(payload, fault);
    if (!d) return drop(fault);
    const int index = static_cast<int>(d->universe) - spec_.universe;
    if (index < 0 || index >= universes_) return drop(Fault::Universe);
    forgetSilent(ns);
    auto& universe = sources_[static_cast<std::size_t>(index)];
    auto found = universe.find(d->cid);
    if (found != universe.end() && e131OutOfSequence(found->second.sequence, d->sequence)) return drop(Fault::Sequence);
    if (d->terminated) {
        // The source says it is gone: as if its data were lost, at once.
        if (found != universe.end()) universe.erase(found);
        ++taken_;
        const bool anyLeft = std::any_of(sources_.begin(), sources_.end(), [](const auto& u) { return !u.empty(); });
        if (anyLeft || dark_) return Fed::Taken;
        picture_.reset();
        dark_ = true;
        lastTaken_.reset();
        return Fed::Picture;
    }
    if (d->preview) return drop(Fault::Other);  // for visualisers, not for the show
    Source& s = universe[d->cid];
    s.name = d->source;
    s.from = from;
    s.priority = d->priority;
    s.sequence = d->sequence;
    s.lastNs = ns;
    int highest = 0;
    for (const auto& [cid, other] : universe) highest = std::max(highest, other.priority);
    if (d->priority < highest) {
        ++taken_;  // heard, and kept as a source, but another one wins
        return Fed::Taken;
    }
    last_ = s;
    return takeLevels(index, d->levels, ns);
}

InputStream::Fed InputStream::feedArtNet(std::span<const std::uint8_t> payload, std::int64_t ns, const std::string& from) {
    Fault fault = Fault::None;
    const auto d = decodeArtDmx(payload, fault);
    if (!d) return drop(fault);
    const int index = static_cast<int>(d->portAddress) - spec_.universe;
    if (index < 0 || index >= universes_) return drop(Fault::Universe);
    last_.from = from;
    last_.lastNs = ns;
    return takeLevels(index, d->levels, ns);
}

InputStream::Fed InputStream::feedDdp(std::span<const std::uint8_t> payload, std::int64_t ns, const std::string& from) {
    Fault fault = Fault::None;
    const auto d = decodeDdp(payload, fault);
    if (!d) return drop(fault);
    const std::size_t end = std::min<std::size_t>(channels_.size(), std::size_t{d->offset} + d->data.size());
    if (d->offset < channels_.size()) {
        std::copy(d->data.begin(), d->data.begin() + static_cast<std::ptrdiff_t>(end - d->offset),
                  channels_.begin() + static_cast<std::ptrdiff_t>(d->offset));
    }
    ++taken_;
    lastTaken_ = ns;
    last_.from = from;
    last_.lastNs = ns;
    // A frame is shown at its push, or once its data reaches the panel's end.
    if (d->push || std::size_t{d->offset} + d->data.size() >= channels_.size()) return completed(ns);
    return Fed::Taken;
}

bool InputStream::expire(std::int64_t ns) {
    if (spec_.kind == Kind::E131) forgetSilent(ns);
    if (dark_ || !lastTaken_ || ns - *lastTaken_ < kSourceLossNs) return false;
    picture_.reset();
    dark_ = true;
    std::fill(channels_.begin(), channels_.end(), std::uint8_t{0});
    std::fill(seen_.begin(), seen_.end(), false);
    return true;
}

std::string InputStream::describe(std::int64_t ns) const {
    std::string line = spec_.url + ": ";
    const auto rate = std::count_if(recent_.begin(), recent_.end(), [&](std::int64_t t) { return t > ns - kSecondNs; });
    const bool silent = !lastTaken_ || ns - *lastTaken_ >= kSourceLossNs;
    if (!lastTaken_ && taken_ == 0) {
        line += "waiting";
    } else if (silent) {
        const std::int64_t tenths = (ns - (lastTaken_ ? *lastTaken_ : 0)) / 100'000'000;
        line += "nothing for " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s";
        if (spec_.kind != Kind::WledAudio) line += ", dark";
    } else {
        if (spec_.kind == Kind::E131 && !last_.name.empty()) line += "\"" + last_.name + "\" priority " + std::to_string(last_.priority) + " ";
        if (!last_.from.empty()) line += "from " + last_.from + " ";
        line += std::to_string(rate) + (spec_.kind == Kind::WledAudio ? " packets/s" : " pictures/s");
    }
    if (const std::uint64_t bad = dropped(); bad > 0) {
        line += "; " + std::to_string(bad) + " dropped (";
        bool first = true;
        for (std::size_t i = 1; i < faults_.size(); ++i) {
            if (faults_[i] == 0) continue;
            line += (first ? "" : ", ") + std::to_string(faults_[i]) + " " + faultName(static_cast<Fault>(i));
            first = false;
        }
        line += ")";
    }
    return line;
}

}  // namespace lampgrid::inputs
