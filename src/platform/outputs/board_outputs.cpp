#include "platform/outputs/board_outputs.h"

#include <QByteArray>
#include <QHostInfo>
#include <QSettings>
#include <QUuid>

#include "platform/outputs/transports.h"

namespace lampgrid::outputs {

namespace {

// The address to send to; an IPv4 one where the name has both.
std::optional<QHostAddress> resolve(const std::string& host, std::string& why) {
    if (host == kMulticastHost) return QHostAddress();
    QHostAddress literal;
    if (literal.setAddress(QString::fromStdString(host))) return literal;
    const QHostInfo info = QHostInfo::fromName(QString::fromStdString(host));
    const QList<QHostAddress> all = info.addresses();
    for (const QHostAddress& a : all)
        if (a.protocol() == QAbstractSocket::IPv4Protocol) return a;
    if (!all.isEmpty()) return all.front();
    why = "unknown host \"" + host + "\"" +
          (info.errorString().isEmpty() ? std::string() : " (" + info.errorString().toStdString() + ")");
    return std::nullopt;
}

}  // namespace

BoardOutputs::BoardOutputs(Options options) : options_(std::move(options)) {
    if (!options_.report) options_.report = [](const std::string&) {};
}

BoardOutputs::~BoardOutputs() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    for (auto& o : outputs_)
        if (o->sender) o->sender->drain(deadline);
    for (auto& r : retired_) r->drain(deadline);
}

bool BoardOutputs::add(const std::string& url, bool enabled, bool saved) {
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
    PacketSender::MakeTransport make;
    if (spec.protocol == Protocol::Serial) {
        make = [spec] { return serialTransport(spec); };
    } else {
        std::string why;
        const std::optional<QHostAddress> address = resolve(spec.host, why);
        if (!address) {
            o.entry.error = why;
            options_.report("output \"" + url + "\": " + why + "; that output stays off");
            return false;
        }
        make = [spec, a = *address] { return udpTransport(spec, a); };
    }
    auto sender = std::make_unique<PacketSender>(std::move(make), options_.maxPendingFrames);
    if (const std::string why = sender->start(); !why.empty()) {
        o.entry.error = why;
        options_.report("output \"" + url + "\": " + why + "; that output stays off");
        return false;
    }
    o.stream.emplace(spec, options_.cid);
    o.sender = std::move(sender);
    return true;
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
    if (index >= outputs_.size()) return;
    Output& o = *outputs_[index];
    if (!enabled) switchOff(o);
    o.entry.enabled = enabled;
}

void BoardOutputs::remove(std::size_t index) {
    if (index >= outputs_.size()) return;
    Output& o = *outputs_[index];
    switchOff(o);
    if (o.sender) retired_.push_back(std::move(o.sender));
    outputs_.erase(outputs_.begin() + static_cast<std::ptrdiff_t>(index));
}

std::size_t BoardOutputs::active() const {
    std::size_t n = 0;
    for (const auto& o : outputs_) n += o->sends() ? 1 : 0;
    return n;
}

void BoardOutputs::scanCompleted(const std::bitset<kCells>& picture, std::int64_t ns) {
    if (!refreshing_) {
        refreshing_ = true;
        return;
    }
    for (auto& o : outputs_) {
        if (!o->sends()) continue;
        std::vector<Packet> packets = o->stream->scanCompleted(picture, ns);
        if (packets.empty()) continue;
        o->live = true;
        o->sender->hand(std::move(packets));
    }
    reportFailures();
}

void BoardOutputs::refreshStopped(std::int64_t) {
    refreshing_ = false;
    // The dark frame goes out whether or not a picture did.
    for (auto& o : outputs_) {
        if (!o->sends()) continue;
        o->live = false;
        o->sender->hand(o->stream->switchedOff(), true);
    }
    reportFailures();
}

void BoardOutputs::finish(std::chrono::steady_clock::time_point deadline) {
    for (auto& o : outputs_) switchOff(*o);
    for (auto& o : outputs_)
        if (o->sender) o->sender->drain(deadline);
    for (auto& r : retired_) r->drain(deadline);
    reportFailures();
}

void BoardOutputs::sendNow(const ScanPicture& picture) {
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

void BoardOutputs::reportFailures() {
    for (auto& o : outputs_)
        if (o->sender)
            if (std::string why = o->sender->takeFailure(); !why.empty())
                options_.report("output \"" + o->entry.url + "\": " + why);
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
