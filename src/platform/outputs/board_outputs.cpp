#include "platform/outputs/board_outputs.h"

#include <iterator>
#include <utility>

#include <QByteArray>
#include <QSettings>
#include <QUuid>

#include "platform/outputs/transports.h"

namespace lampgrid::outputs {

BoardOutputs::BoardOutputs(Options options) : options_(std::move(options)) {
    if (!options_.report) options_.report = [](const std::string&) {};
}

BoardOutputs::~BoardOutputs() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    for (auto& o : outputs_)
        if (o->sender) o->sender->drain(deadline);
    for (auto& r : retired_) r->drain(deadline);
}

bool BoardOutputs::add(const std::string& url, bool enabled, bool saved, bool wait) {
    runDeferred();
    // The same output named twice (saved, and again on the command line) is
    // one output: two senders would interleave their sequence numbers.
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
        if (outputs_[i]->entry.url != url) continue;
        if (enabled && !outputs_[i]->entry.enabled) setEnabled(i, true);
        outputs_[i]->entry.saved = outputs_[i]->entry.saved || saved;
        return outputs_[i]->sender != nullptr;
    }
    auto out = std::make_unique<Output>();
    out->entry = Entry{url, enabled, saved, {}};
    Output& o = *out;
    outputs_.push_back(std::move(out));

    ParsedOutput parsed = parseOutputUrl(url);
    if (!parsed.spec) {
        // The parser's message names the URL already.
        o.entry.error = parsed.error.substr(parsed.error.find("\": ") + 3);
        options_.report(parsed.error + "; that output stays off");
        return false;
    }
    const OutputSpec spec = *parsed.spec;
    if (const std::string warning = subnetWarning(spec); !warning.empty()) options_.report(warning);
    PacketSender::MakeTransport make;
    if (spec.protocol == Protocol::Serial) make = [spec] { return serialTransport(spec); };
    else make = [spec] { return udpTransport(spec); };
    auto sender = std::make_unique<PacketSender>(std::move(make), options_.maxPendingFrames);
    if (!wait) {
        sender->startInBackground();
    } else if (const std::string why = sender->start(); !why.empty()) {
        o.entry.error = why;
        options_.report("output \"" + url + "\": " + why + "; that output stays off");
        return false;
    }
    o.stream.emplace(spec, options_.cid);
    o.sender = std::move(sender);
    updateArtPoll();
    return true;
}

void BoardOutputs::updateArtPoll() {
    if (options_.artPollPort == 0) return;
    std::vector<std::uint16_t> addresses;
    for (const auto& o : outputs_)
        if (o->sends() && o->stream->spec().protocol == Protocol::ArtNet)
            for (const std::uint16_t u : o->stream->universes()) addresses.push_back(u);
    if (addresses.empty()) {
        artPoll_.reset();
        return;
    }
    if (!artPoll_ && !artPollRefused_) {
        auto responder = std::make_unique<ArtPollResponder>(options_.artPollPort);
        if (responder->why().empty()) {
            artPoll_ = std::move(responder);
        } else {
            artPollRefused_ = true;
            options_.report("Art-Net: " + responder->why());
        }
    }
    if (artPoll_) artPoll_->setPortAddresses(std::move(addresses));
}

std::vector<BoardOutputs::Entry> BoardOutputs::entries() const {
    std::vector<Entry> out;
    for (const auto& o : outputs_) out.push_back(o->entry);
    return out;
}

void BoardOutputs::switchOff(Output& o) {
    if (o.sender && o.live) o.sender->hand(o.stream->switchedOff(), true);
    o.live = false;
}

void BoardOutputs::setEnabled(std::size_t index, bool enabled) {
    runDeferred();
    if (index >= outputs_.size()) return;
    Output& o = *outputs_[index];
    if (!enabled) switchOff(o);
    o.entry.enabled = enabled;
    updateArtPoll();
}

void BoardOutputs::remove(std::size_t index) {
    runDeferred();
    if (index >= outputs_.size()) return;
    Output& o = *outputs_[index];
    switchOff(o);
    if (o.sender) retired_.push_back(std::move(o.sender));
    outputs_.erase(outputs_.begin() + static_cast<std::ptrdiff_t>(index));
    updateArtPoll();
}

std::size_t BoardOutputs::active() const {
    std::size_t n = 0;
    for (const auto& o : outputs_) n += o->sends() ? 1 : 0;
    return n;
}

void BoardOutputs::deferScans(bool on) {
    runDeferred();
    defer_ = on;
}

void BoardOutputs::runDeferred() {
    if (!deferred_) return;
    const Scan scan = *deferred_;
    deferred_.reset();
    sendScan(scan.picture, scan.ns, scan.onePicture);
}

void BoardOutputs::scanCompleted(const std::bitset<kCells>& picture, std::int64_t ns) {
    completedScan(picture, ns, true);
}

void BoardOutputs::completedScan(const std::bitset<kCells>& picture, std::int64_t ns, bool onePicture) {
    runDeferred();
    if (defer_) {
        deferred_ = Scan{picture, ns, onePicture};
        return;
    }
    sendScan(picture, ns, onePicture);
}

void BoardOutputs::sendScan(const ScanPicture& picture, std::int64_t ns, bool onePicture) {
    if (!refreshing_) {
        refreshing_ = true;
        return;
    }
    if (!onePicture) {
        // Half the old picture and half the new: a panel would hold it
        // until the next packet. The next scan is the new picture whole.
        ++mixedScans_;
        return;
    }
    for (auto& o : outputs_) {
        if (!o->sends()) continue;
        std::vector<Packet> packets = o->stream->scanCompleted(picture, ns);
        if (!packets.empty()) o->live = true;
        std::vector<Packet> discovery = o->stream->discovery(ns);
        packets.insert(packets.end(), std::make_move_iterator(discovery.begin()), std::make_move_iterator(discovery.end()));
        if (packets.empty()) continue;
        if (options_.pace) options_.pace(ns);
        o->sender->hand(std::move(packets));
    }
    collectFailures();
}

void BoardOutputs::refreshStopped(std::int64_t ns) {
    runDeferred();
    refreshing_ = false;
    // The dark frame goes out whether or not a picture did.
    if (options_.pace && active() > 0) options_.pace(ns);
    for (auto& o : outputs_) {
        if (!o->sends()) continue;
        o->live = false;
        o->sender->hand(o->stream->switchedOff(), true);
    }
    collectFailures();
}

void BoardOutputs::finish(std::chrono::steady_clock::time_point deadline) {
    runDeferred();
    for (auto& o : outputs_) switchOff(*o);
    for (auto& o : outputs_)
        if (o->sender) o->sender->drain(deadline);
    for (auto& r : retired_) r->drain(deadline);
    checkFailures();
}

void BoardOutputs::sendNow(const ScanPicture& picture) {
    runDeferred();
    for (auto& o : outputs_)
        if (o->sends()) {
            o->live = true;
            o->sender->hand(o->stream->frame(picture), true);
        }
}

std::uint64_t BoardOutputs::sentFrames() const {
    std::uint64_t n = 0;
    for (const auto& o : outputs_)
        if (o->sender) n += o->sender->sentFrames();
    return n;
}

std::uint64_t BoardOutputs::droppedFrames() const {
    std::uint64_t n = 0;
    for (const auto& o : outputs_)
        if (o->sender) n += o->sender->droppedFrames();
    return n;
}

bool BoardOutputs::checkFailures() {
    collectFailures();
    return std::exchange(entriesChanged_, false);
}

void BoardOutputs::collectFailures() {
    for (auto& o : outputs_) {
        if (!o->sender) continue;
        // A note names its device itself, and leads with what it found.
        if (const std::string note = o->sender->takeNote(); !note.empty()) options_.report(note);
        std::string why = o->sender->takeFailure();
        if (why.empty()) continue;
        if (o->sender->ended()) {
            // It cannot be used any more: it stays in the list, off.
            o->entry.error = why;
            retired_.push_back(std::move(o->sender));
            entriesChanged_ = true;
            why += "; that output stays off";
        }
        options_.report("output \"" + o->entry.url + "\": " + why);
    }
    if (entriesChanged_) updateArtPoll();
}

Cid installationCid() {
    QSettings settings(QStringLiteral("lampgrid"), QStringLiteral("lampgrid"));
    QByteArray id = QByteArray::fromHex(settings.value(QStringLiteral("outputs/e131Cid")).toByteArray());
    if (id.size() != 16) {
        id = QUuid::createUuid().toRfc4122();
        settings.setValue(QStringLiteral("outputs/e131Cid"), QString::fromLatin1(id.toHex()));
    }
    Cid cid{};
    std::copy(id.begin(), id.end(), cid.begin());
    return cid;
}

Cid simulatorCid() {
    Cid cid;
    cid.fill(0x4c);
    return cid;
}

}  // namespace lampgrid::outputs
