#include "platform/outputs/qt_transports.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QSerialPort>
#include <QUdpSocket>
#include <QVariant>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "outputs/bridge_frames.h"

namespace lampgrid::outputs {

namespace {

// The address to send to; an IPv4 one where the name has both.
std::optional<QHostAddress> resolve(const std::string& host, std::string& why) {
    QHostAddress literal;
    if (literal.setAddress(QString::fromStdString(host))) {
        // An IPv4 address written as IPv6 (::ffff:a.b.c.d) is sent to as
        // IPv4: the IPv6 socket would refuse it.
        bool v4 = false;
        const quint32 ip = literal.protocol() == QAbstractSocket::IPv6Protocol ? literal.toIPv4Address(&v4) : 0;
        if (v4) return QHostAddress(ip);
        // A zone names an interface, by name or by number.
        const QString zone = literal.scopeId();
        if (!zone.isEmpty()) {
            bool number = false;
            zone.toUInt(&number);
            if (!number && QNetworkInterface::interfaceIndexFromName(zone) == 0) {
                why = "no network interface \"" + zone.toStdString() + "\" for the zone of " + host;
                return std::nullopt;
            }
        }
        return literal;
    }
    const QHostInfo info = QHostInfo::fromName(QString::fromStdString(host));
    const QList<QHostAddress> all = info.addresses();
    for (const QHostAddress& a : all)
        if (a.protocol() == QAbstractSocket::IPv4Protocol) return a;
    if (!all.isEmpty()) return all.front();
    why = "unknown host \"" + host + "\"" +
          (info.errorString().isEmpty() ? std::string() : " (" + info.errorString().toStdString() + ")");
    return std::nullopt;
}

// Where the datagrams leave from: the address `interface` names, or the
// first address of the interface it names, of the family wanted; with the
// interface it belongs to, for multicast.
struct Source {
    QHostAddress address;
    QNetworkInterface interface;
};

std::optional<Source> sourceOf(const std::string& interface, bool v6, std::string& why) {
    const QString name = QString::fromStdString(interface);
    QHostAddress literal;
    if (literal.setAddress(name)) {
        for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
            for (const QNetworkAddressEntry& e : i.addressEntries())
                if (e.ip().isEqual(literal)) return Source{literal, i};
        why = "no network interface of this machine has the address " + interface;
        return std::nullopt;
    }
    const QNetworkInterface i = QNetworkInterface::interfaceFromName(name);
    if (!i.isValid()) {
        why = "no network interface \"" + interface + "\" on this machine";
        return std::nullopt;
    }
    const auto family = v6 ? QAbstractSocket::IPv6Protocol : QAbstractSocket::IPv4Protocol;
    for (const QNetworkAddressEntry& e : i.addressEntries())
        if (e.ip().protocol() == family) return Source{e.ip(), i};
    why = "network interface \"" + interface + "\" has no " + (v6 ? "IPv6" : "IPv4") + " address";
    return std::nullopt;
}

class UdpTransport final : public Transport {
public:
    explicit UdpTransport(const OutputSpec& spec)
        : host_(spec.host), port_(spec.port), multicast_(spec.host == kMulticastHost), ttl_(spec.ttl),
          interface_(spec.interface) {}

    std::string open() override {
        if (!multicast_) {
            std::string why;
            const std::optional<QHostAddress> address = resolve(host_, why);
            if (!address) return why;
            address_ = *address;
        }
        socket_ = std::make_unique<QUdpSocket>();
        const bool v6 = !multicast_ && address_.protocol() == QAbstractSocket::IPv6Protocol;
        std::optional<Source> source;
        if (!interface_.empty()) {
            std::string why;
            source = sourceOf(interface_, v6, why);
            if (!source) return why;
        }
        const QHostAddress from = source ? source->address : v6 ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4;
        if (!socket_->bind(from, 0))
            return "no UDP socket on " + from.toString().toStdString() + ": " + socket_->errorString().toStdString();
        // Only multicast datagrams heed it, to any group the host names.
        socket_->setSocketOption(QAbstractSocket::MulticastTtlOption, QVariant(ttl_));
        if (source) socket_->setMulticastInterface(source->interface);
        return {};
    }

    std::string send(const Packet& p) override {
        const QHostAddress to = multicast_ ? QHostAddress(e131MulticastGroup(p.universe)) : address_;
        const auto data = reinterpret_cast<const char*>(p.bytes.data());
        const auto size = static_cast<qint64>(p.bytes.size());
        if (socket_->writeDatagram(data, size, to, port_) == size) return {};
        return "sending to " + to.toString().toStdString() + ":" + std::to_string(port_) +
               " failed: " + socket_->errorString().toStdString();
    }

    bool failureIsFinal() const override { return false; }

private:
    std::string host_;
    QHostAddress address_;
    quint16 port_;
    bool multicast_;
    int ttl_;
    std::string interface_;
    std::unique_ptr<QUdpSocket> socket_;
};

class SerialTransport final : public Transport {
public:
    explicit SerialTransport(const OutputSpec& spec)
        : spec_(spec), bridge_(spec.framing == SerialFraming::Bridge), asking_(bridge_) {}

    std::string open() override {
        port_ = std::make_unique<QSerialPort>(QString::fromStdString(spec_.device));
        port_->setBaudRate(spec_.baud);
        port_->setDataBits(QSerialPort::Data8);
        port_->setParity(QSerialPort::NoParity);
        port_->setStopBits(QSerialPort::OneStop);
        port_->setFlowControl(QSerialPort::NoFlowControl);
        // The bridge answers: it is read until it has said its version.
        if (!port_->open(bridge_ ? QIODevice::ReadWrite : QIODevice::WriteOnly))
            return "cannot open " + spec_.device + ": " + port_->errorString().toStdString();
        // Some boards only take their settings once open.
        port_->setBaudRate(spec_.baud);
        if (bridge_) {
            openedAt_ = std::chrono::steady_clock::now();
            ask();
        }
        return {};
    }

    std::string send(const Packet& p) override {
        if (asking_) poll();
        if (port_->error() == QSerialPort::TimeoutError) port_->clearError();
        // A device that cannot keep up loses whole frames, never parts of one.
        if (port_->bytesToWrite() > kBacklog) port_->waitForBytesWritten(kWaitMs);
        if (port_->bytesToWrite() > kBacklog) return {};
        if (port_->write(reinterpret_cast<const char*>(p.bytes.data()), static_cast<qint64>(p.bytes.size())) < 0)
            return spec_.device + ": " + port_->errorString().toStdString();
        while (port_->bytesToWrite() > 0 && port_->waitForBytesWritten(kWaitMs)) {
        }
        if (port_->error() != QSerialPort::NoError && port_->error() != QSerialPort::TimeoutError)
            return spec_.device + ": " + port_->errorString().toStdString();
        return {};
    }

    bool failureIsFinal() const override { return true; }

    // The bridge's version: asked when the port opens and again every
    // quarter second, since a board that restarts as its port opens listens
    // only once its boot loader has given up; its answer, or that none came
    // in kAnswerWait, is said once.
    bool wantsPoll() const override { return asking_; }

    void poll() override {
        if (!asking_) return;
        if (port_->waitForReadyRead(0) || port_->bytesAvailable() > 0) {
            const QByteArray got = port_->readAll();
            for (char c : got) {
                if (const auto version = answer_.take(static_cast<std::uint8_t>(c))) {
                    asking_ = false;
                    note_ = bridgeFoundMessage(spec_.device, *version);
                    return;
                }
            }
        }
        const auto now = std::chrono::steady_clock::now();
        if (now - openedAt_ >= kAnswerWait) {
            asking_ = false;
            note_ = "no bridge answered on " + spec_.device +
                    " (is the LAMPGRID bridge's firmware on it?); the pictures go on being sent";
            return;
        }
        if (now - askedAt_ >= kAskEvery) ask();
    }

    std::string takeNote() override { return std::exchange(note_, std::string()); }

private:
    void ask() {
        const std::vector<std::uint8_t> request = bridgeVersionRequest();
        port_->write(reinterpret_cast<const char*>(request.data()), static_cast<qint64>(request.size()));
        port_->waitForBytesWritten(kWaitMs);
        askedAt_ = std::chrono::steady_clock::now();
    }

    static constexpr qint64 kBacklog = 4096;
    static constexpr int kWaitMs = 1000;
    static constexpr std::chrono::milliseconds kAskEvery{250};
    static constexpr std::chrono::milliseconds kAnswerWait{3000};
    OutputSpec spec_;
    const bool bridge_;
    bool asking_;
    std::unique_ptr<QSerialPort> port_;
    BridgeAnswerReader answer_;
    std::chrono::steady_clock::time_point openedAt_, askedAt_;
    std::string note_;
};

class UdpReceiver final : public Receiver {
public:
    explicit UdpReceiver(const ListenPlace& place) : place_(place) {}

    std::string open() override {
        socket_ = std::make_unique<QUdpSocket>();
        QHostAddress bindTo = QHostAddress::AnyIPv4;
        if (!place_.address.empty() && !bindTo.setAddress(QString::fromStdString(place_.address)))
            return "\"" + place_.address + "\" is not an address of this machine (write it as digits)";
        if (!socket_->bind(bindTo, place_.port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint))
            return "cannot listen on " + bindTo.toString().toStdString() + ":" + std::to_string(place_.port) + ": " +
                   socket_->errorString().toStdString();
        // A group that cannot be joined (no multicast route) leaves unicast working.
        for (const std::uint32_t g : place_.groups) socket_->joinMulticastGroup(QHostAddress(g));
        return {};
    }

    std::optional<std::size_t> receive(std::uint8_t* buffer, std::size_t capacity, std::string& from,
                                       int timeoutMs) override {
        if (!socket_->hasPendingDatagrams() && !socket_->waitForReadyRead(timeoutMs)) return std::nullopt;
        if (!socket_->hasPendingDatagrams()) return std::nullopt;
        QHostAddress sender;
        const qint64 n = socket_->readDatagram(reinterpret_cast<char*>(buffer), static_cast<qint64>(capacity), &sender);
        if (n < 0) return std::nullopt;
        from = sender.toString().toStdString();
        return static_cast<std::size_t>(n);
    }

private:
    ListenPlace place_;
    std::unique_ptr<QUdpSocket> socket_;
};

}  // namespace

std::unique_ptr<Receiver> qtUdpReceiver(const ListenPlace& place) { return std::make_unique<UdpReceiver>(place); }

std::unique_ptr<Transport> qtUdpTransport(const OutputSpec& spec) { return std::make_unique<UdpTransport>(spec); }

std::unique_ptr<Transport> qtSerialTransport(const OutputSpec& spec) { return std::make_unique<SerialTransport>(spec); }

}  // namespace lampgrid::outputs
