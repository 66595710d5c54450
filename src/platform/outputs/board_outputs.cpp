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
    for (auto& o : outputs_) o->sender->drain(std::chrono::steady_clock::now() + std::chrono::milliseconds(500));
}

bool BoardOutputs::add(const std::string& url) {
    ParsedOutput parsed = parseOutputUrl(url);
    if (!parsed.spec) {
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
            options_.report("output \"" + url + "\": " + why + "; that output stays off");
            return false;
        }
        make = [spec, a = *address] { return udpTransport(spec, a); };
    }
    auto sender = std::make_unique<PacketSender>(std::move(make), options_.maxPendingFrames);
    if (const std::string why = sender->start(); !why.empty()) {
        options_.report("output \"" + url + "\": " + why + "; that output stays off");
        return false;
    }
    outputs_.push_back(std::make_unique<Output>(Output{OutputStream(spec, options_.cid), std::move(sender), false}));
    return true;
}

std::vector<std::string> BoardOutputs::urls() const {
    std::vector<std::string> out;
    for (const auto& o : outputs_) out.push_back(o->stream.spec().url);
    return out;
}

void BoardOutputs::scanCompleted(const std::bitset<kCells>& picture, std::int64_t ns) {
    if (!refreshing_) {
        refreshing_ = true;
        return;
    }
    for (auto& o : outputs_) {
        std::vector<Packet> packets = o->stream.scanCompleted(picture, ns);
        if (packets.empty()) continue;
        o->live = true;
        o->sender->hand(std::move(packets));
    }
    reportFailures();
}

void BoardOutputs::refreshStopped(std::int64_t) {
    refreshing_ = false;
    for (auto& o : outputs_) {
        o->live = false;
        o->sender->hand(o->stream.switchedOff(), true);
    }
    reportFailures();
}

void BoardOutputs::finish(std::chrono::steady_clock::time_point deadline) {
    for (auto& o : outputs_) {
        if (o->live) o->sender->hand(o->stream.switchedOff(), true);
        o->live = false;
    }
    for (auto& o : outputs_) o->sender->drain(deadline);
    reportFailures();
}

void BoardOutputs::sendNow(const ScanPicture& picture) {
    for (auto& o : outputs_) o->sender->hand(o->stream.frame(picture), true);
}

std::uint64_t BoardOutputs::sentFrames() const {
    std::uint64_t n = 0;
    for (const auto& o : outputs_) n += o->sender->sentFrames();
    return n;
}

std::uint64_t BoardOutputs::droppedFrames() const {
    std::uint64_t n = 0;
    for (const auto& o : outputs_) n += o->sender->droppedFrames();
    return n;
}

void BoardOutputs::reportFailures() {
    for (auto& o : outputs_)
        if (std::string why = o->sender->takeFailure(); !why.empty())
            options_.report("output \"" + o->stream.spec().url + "\": " + why);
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
