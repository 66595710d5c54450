// The network inputs for real: datagrams sent to 127.0.0.1 are read by the
// inputs' own threads, good pictures wake the window once, and a flood of bad
// packets is counted and dropped without waking it.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QProcess>
#include <QUdpSocket>
#include <cstring>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/inputs/network_receivers.h"
#include "platform/outputs/socket_inputs.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// An E1.31 data packet laid out as ANSI E1.31-2016 table 4-1 gives it.
Bytes e131(std::uint16_t universe, std::uint8_t sequence, const Bytes& levels) {
    Bytes b(126 + levels.size(), 0);
    auto be16 = [&](std::size_t at, unsigned v) {
        b[at] = static_cast<std::uint8_t>(v >> 8);
        b[at + 1] = static_cast<std::uint8_t>(v);
    };
    be16(0, 0x0010);
    const char id[12] = {'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0};
    std::copy(id, id + 12, b.begin() + 4);
    be16(16, 0x7000 | static_cast<unsigned>(b.size() - 16));
    b[21] = 0x04;
    std::fill(b.begin() + 22, b.begin() + 38, std::uint8_t{0x5A});
    be16(38, 0x7000 | static_cast<unsigned>(b.size() - 38));
    b[43] = 0x02;
    b[44] = 'T';
    b[108] = 100;
    b[111] = sequence;
    be16(113, universe);
    be16(115, 0x7000 | static_cast<unsigned>(b.size() - 115));
    b[117] = 0x02;
    b[118] = 0xA1;
    be16(121, 1);
    be16(123, static_cast<unsigned>(levels.size() + 1));
    std::copy(levels.begin(), levels.end(), b.begin() + 126);
    return b;
}

quint16 freePort() {
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

template <typename F>
bool within(std::chrono::milliseconds limit, F done) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

TEST(SocketInputs, PicturesComeFromTheSocketAndBadPacketsAreCounted) {
    std::atomic<int> wakes{0};
    lampgrid::inputs::NetworkReceivers receivers([&] { ++wakes; });
    std::vector<std::string> reports;
    lampgrid::outputs::SocketInputs inputs(receivers, [&](const std::string& m) { reports.push_back(m); });
    const quint16 port = freePort();
    ASSERT_TRUE(inputs.add("e131://127.0.0.1:" + std::to_string(port) + "/1?channels=1"));
    EXPECT_FALSE(inputs.add("e131://127.0.0.1"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("no universe"), std::string::npos) << reports[0];

    QUdpSocket sender;
    Bytes levels(256, 0);
    levels[5] = 255;
    const Bytes good = e131(1, 1, levels);
    // The socket may take a moment to listen: send until a picture comes.
    ASSERT_TRUE(within(std::chrono::seconds(5), [&] {
        sender.writeDatagram(reinterpret_cast<const char*>(good.data()), static_cast<qint64>(good.size()),
                             QHostAddress::LocalHost, port);
        return wakes.load() > 0;
    }));
    std::vector<lampgrid::ReceivedPicture> pictures = receivers.takePictures();
    ASSERT_FALSE(pictures.empty());
    EXPECT_EQ(pictures.back().cells[5], 1);
    EXPECT_EQ(pictures.back().cells[6], 0);
    const int wakesBefore = wakes.load();

    const std::uint64_t droppedBefore = receivers.dropped();
    const Bytes bad(30, 'x');
    // In bursts of 50, so that a socket buffer the machine fills while the
    // reading thread waits for a core does not decide what is counted.
    for (int i = 0; i < 2000; ++i) {
        sender.writeDatagram(reinterpret_cast<const char*>(bad.data()), static_cast<qint64>(bad.size()),
                             QHostAddress::LocalHost, port);
        if (i % 50 == 49) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Loopback may still drop some; most arrive and are counted.
    EXPECT_TRUE(within(std::chrono::seconds(5), [&] { return receivers.dropped() - droppedBefore >= 1000; }))
        << receivers.dropped() - droppedBefore;
    EXPECT_EQ(wakes.load(), wakesBefore) << "bad packets never wake the window";
    EXPECT_TRUE(receivers.takePictures().empty());
    EXPECT_NE(receivers.describe(0).find("dropped"), std::string::npos);
}

}  // namespace

namespace {

float leFloat(const QByteArray& d, int at) {
    std::uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(d[at + i]);
    float f = 0;
    std::memcpy(&f, &bits, 4);
    return f;
}

// lampgrid-sim --output wled-audio:// while a 1 kHz tone plays, decoded
// from sound sync version 2's layout: 44 bytes every 20 ms of virtual time.
TEST(SoundSyncOut, TheSpectrumOfATonePacketByPacket) {
    QUdpSocket receiver;
    ASSERT_TRUE(receiver.bind(QHostAddress::LocalHost, 0));
    QProcess sim;
    sim.start(QStringLiteral(LAMPGRID_SIM),
              {QStringLiteral("--output"), QStringLiteral("wled-audio://127.0.0.1:%1").arg(receiver.localPort())});
    ASSERT_TRUE(sim.waitForStarted(10000));
    sim.write("start\naudio sine 1000 0.5\nwait 200\n");
    sim.closeWriteChannel();
    ASSERT_TRUE(sim.waitForFinished(30000));
    EXPECT_EQ(sim.exitCode(), 0);
    std::vector<QByteArray> packets;
    while (receiver.waitForReadyRead(500)) {
        while (receiver.hasPendingDatagrams()) {
            QByteArray d(static_cast<int>(receiver.pendingDatagramSize()), 0);
            receiver.readDatagram(d.data(), d.size());
            packets.push_back(d);
        }
    }
    EXPECT_EQ(packets.size(), 10u) << "one every 20 ms of the 200";
    ASSERT_FALSE(packets.empty());
    const QByteArray& last = packets.back();
    ASSERT_EQ(last.size(), 44);
    EXPECT_EQ(last.left(6), QByteArray("00002\0", 6));
    int loudest = 0;
    for (int b = 1; b < 16; ++b)
        if (static_cast<unsigned char>(last[18 + b]) > static_cast<unsigned char>(last[18 + loudest])) loudest = b;
    EXPECT_EQ(loudest, 4) << "1 kHz lies in band 5 (862 to 1078 Hz)";
    EXPECT_NEAR(leFloat(last, 40), 1000.0f, 25.0f) << "FFT_MajorPeak";
    EXPECT_GT(leFloat(last, 36), 0.0f) << "FFT_Magnitude";
    EXPECT_GT(leFloat(last, 8), 0.0f) << "sampleRaw";
}

}  // namespace
