// lampgrid-sim --output, received for real on 127.0.0.1 and decoded from the
// protocols' documents: the picture of the frame on show, the keep-alive a
// second of virtual time later, the dark frame after "LPT off" and, for
// E1.31, the three stream-terminated packets.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QVariant>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// Each run of the simulator keeps what it leaves unsaved in a folder of its
// own, so that no run reports another's kept work, and the home folder
// stays as it was.
void keepStateIn(QProcess& sim, const QTemporaryDir& scratch) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_STATE_HOME"), scratch.filePath(QStringLiteral("state")));
    sim.setProcessEnvironment(environment);
}

using Picture = std::vector<std::string>;  // 16 lines of '#' and '.'

struct Received {
    Picture picture;
    bool terminated = false;
};

int be16(const QByteArray& d, int at) {
    return (static_cast<unsigned char>(d[at]) << 8) | static_cast<unsigned char>(d[at + 1]);
}

// Pixel p is cell p (the default mapping); the default on colour is ff0000.
Picture pictureOf(const QByteArray& rgb) {
    Picture p(16, std::string(16, '.'));
    for (int i = 0; i < 256 && 3 * i + 2 < rgb.size(); ++i) {
        const auto r = static_cast<unsigned char>(rgb[3 * i]);
        const auto g = static_cast<unsigned char>(rgb[3 * i + 1]);
        const auto b = static_cast<unsigned char>(rgb[3 * i + 2]);
        EXPECT_TRUE((r == 0xff || r == 0) && g == 0 && b == 0) << "pixel " << i;
        if (r == 0xff) p[static_cast<std::size_t>(i / 16)][static_cast<std::size_t>(i % 16)] = '#';
    }
    return p;
}

// DDP, as 3waylabs gives it: 10-byte header, then the pixels.
std::optional<Received> ddp(const QByteArray& d) {
    if (d.size() != 10 + 768) return std::nullopt;
    EXPECT_EQ(static_cast<unsigned char>(d[0]) & 0xc0, 0x40);  // version 1
    EXPECT_TRUE(d[0] & 0x01);                                 // push
    const int seq = d[1] & 0x0f;
    EXPECT_TRUE(seq >= 1 && seq <= 15);
    EXPECT_EQ(d[2], 0x0B);
    EXPECT_EQ(d[3], 0x01);
    EXPECT_EQ(d.mid(4, 4), QByteArray(4, 0));
    EXPECT_EQ(be16(d, 8), 768);
    return Received{pictureOf(d.mid(10)), false};
}

// E1.31: one universe's channels, or nothing if it is not a data packet.
struct DmxPart {
    int universe = 0;
    int sequence = 0;
    bool terminated = false;
    QByteArray channels;
};

std::optional<DmxPart> e131(const QByteArray& d) {
    if (d.size() < 126) return std::nullopt;
    EXPECT_EQ(be16(d, 0), 0x0010);
    EXPECT_EQ(be16(d, 2), 0x0000);
    EXPECT_EQ(d.mid(4, 12), QByteArray("ASC-E1.17\0\0\0", 12));
    EXPECT_EQ(be16(d, 16), 0x7000 | (d.size() - 16));
    EXPECT_EQ(d.mid(18, 4), QByteArray("\0\0\0\x04", 4));
    EXPECT_EQ(d.mid(22, 16), QByteArray(16, 0x4c));  // the simulator's CID
    EXPECT_EQ(be16(d, 38), 0x7000 | (d.size() - 38));
    EXPECT_EQ(d.mid(40, 4), QByteArray("\0\0\0\x02", 4));
    EXPECT_EQ(d.mid(44, 64), QByteArray("LAMPGRID").leftJustified(64, '\0'));
    EXPECT_EQ(static_cast<unsigned char>(d[108]), 100);
    EXPECT_EQ(be16(d, 109), 0);
    EXPECT_EQ(static_cast<unsigned char>(d[112]) & ~0x40, 0);
    EXPECT_EQ(be16(d, 115), 0x7000 | (d.size() - 115));
    EXPECT_EQ(static_cast<unsigned char>(d[117]), 0x02);
    EXPECT_EQ(static_cast<unsigned char>(d[118]), 0xa1);
    EXPECT_EQ(be16(d, 119), 0);
    EXPECT_EQ(be16(d, 121), 1);
    EXPECT_EQ(be16(d, 123), d.size() - 125);
    EXPECT_EQ(d[125], 0);
    return DmxPart{be16(d, 113), static_cast<unsigned char>(d[111]), (d[112] & 0x40) != 0, d.mid(126)};
}

// Art-Net 4 ArtDmx.
std::optional<DmxPart> artDmx(const QByteArray& d) {
    if (d.size() < 18) return std::nullopt;
    EXPECT_EQ(d.left(8), QByteArray("Art-Net\0", 8));
    EXPECT_EQ(static_cast<unsigned char>(d[8]) | (static_cast<unsigned char>(d[9]) << 8), 0x5000);
    EXPECT_EQ(be16(d, 10), 14);
    const int seq = static_cast<unsigned char>(d[12]);
    EXPECT_TRUE(seq >= 1 && seq <= 255);
    EXPECT_EQ(d[13], 0);
    const int length = be16(d, 16);
    EXPECT_EQ(length % 2, 0);
    EXPECT_EQ(length, d.size() - 18);
    const int portAddress = static_cast<unsigned char>(d[14]) | ((static_cast<unsigned char>(d[15]) & 0x7f) << 8);
    return DmxPart{portAddress, seq, false, d.mid(18)};
}

struct SimRun {
    std::string out;
    std::string err;
    int status = -1;
    std::vector<QByteArray> datagrams;
    std::vector<QHostAddress> senders;
};

// The script runs in a scratch folder holding a copy of the fixtures.
SimRun runSim(const QString& scheme, const QString& suffix, const std::string& script) {
    SimRun run;
    QUdpSocket receiver;
    EXPECT_TRUE(receiver.bind(QHostAddress::LocalHost, 0));
    receiver.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, QVariant(1 << 21));
    QTemporaryDir scratch;
    QFile::copy(QStringLiteral(LAMPGRID_FIXTURES "/bitmaps_walk.led"), scratch.filePath("walk.led"));
    QFile file(scratch.filePath("case.sim"));
    file.open(QIODevice::WriteOnly);
    file.write(script.c_str());
    file.close();
    QProcess sim;
    sim.setWorkingDirectory(scratch.path());
    keepStateIn(sim, scratch);
    const QString url = scheme + "://127.0.0.1:" + QString::number(receiver.localPort()) + suffix;
    sim.start(QStringLiteral(LAMPGRID_SIM), {"--output", url, "case.sim"});
    EXPECT_TRUE(sim.waitForFinished(60000));
    run.out = sim.readAllStandardOutput().toStdString();
    run.err = sim.readAllStandardError().toStdString();
    run.status = sim.exitCode();
    // Everything was sent before the simulator ended; it waits in the socket.
    while (receiver.hasPendingDatagrams()) {
        const QNetworkDatagram d = receiver.receiveDatagram();
        run.datagrams.push_back(d.data());
        run.senders.push_back(d.senderAddress());
    }
    return run;
}

// Every `grid` block the script printed, in order.
std::vector<Picture> grids(const std::string& out) {
    std::vector<Picture> all;
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < out.size()) {
        const std::size_t j = out.find('\n', i);
        lines.push_back(out.substr(i, j - i));
        i = j == std::string::npos ? out.size() : j + 1;
    }
    for (std::size_t k = 0; k + 16 < lines.size(); ++k)
        if (lines[k] == "grid") all.emplace_back(lines.begin() + static_cast<long>(k) + 1, lines.begin() + static_cast<long>(k) + 17);
    return all;
}

const Picture kDark(16, std::string(16, '.'));

// Frame 1 of the walk with cell 255 added, on for 1.2 s of virtual time (so
// one keep-alive), then frame 2 with cell 17 for 0.3 s, then off.
const std::string kScript =
    "start\n"
    "answer walk.led\n"
    "click Command17\n"
    "poke 1 255 1\n"
    "poke 2 17 1\n"
    "click Command19\n"
    "wait 1200\n"
    "print grid\n"
    "click Command23\n"
    "wait 300\n"
    "print grid\n"
    "click Command19\n"
    "wait 50\n"
    "print LptOn\n";

std::vector<Received> decodeDmx(const std::vector<QByteArray>& datagrams, bool e131Protocol, int first) {
    std::vector<Received> frames;
    std::optional<DmxPart> pending;
    int expectSeq[2] = {-1, -1};
    for (const QByteArray& d : datagrams) {
        // E1.31's extended packets (universe discovery) carry no levels.
        if (e131Protocol && d.size() >= 22 && d.mid(18, 4) == QByteArray("\0\0\0\x08", 4)) continue;
        std::optional<DmxPart> part = e131Protocol ? e131(d) : artDmx(d);
        if (!part) {
            ADD_FAILURE() << "not a packet of the protocol: " << d.size() << " bytes";
            continue;
        }
        const int u = part->universe - first;
        EXPECT_TRUE(u == 0 || u == 1) << part->universe;
        if (u != 0 && u != 1) continue;
        // Sequence numbers count up by one per universe.
        if (expectSeq[u] >= 0) {
            const int next = e131Protocol ? (expectSeq[u] + 1) % 256 : expectSeq[u] % 255 + 1;
            EXPECT_EQ(part->sequence, next) << "universe " << part->universe;
        }
        expectSeq[u] = part->sequence;
        if (u == 0) {
            EXPECT_FALSE(pending) << "universe " << first << " twice in a row";
            EXPECT_EQ(part->channels.size(), 510);
            pending = part;
            continue;
        }
        EXPECT_TRUE(pending) << "universe " << first + 1 << " without " << first;
        if (!pending) continue;
        EXPECT_EQ(part->channels.size(), 258);
        EXPECT_EQ(part->terminated, pending->terminated);
        frames.push_back(Received{pictureOf(pending->channels + part->channels), part->terminated});
        pending.reset();
    }
    EXPECT_FALSE(pending);
    return frames;
}

void expectTheShow(const SimRun& run, const std::vector<Received>& frames, int terminatedAtEnd) {
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<Picture> shown = grids(run.out);
    ASSERT_EQ(shown.size(), 2u) << run.out;
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_NE(shown[0], kDark);
    // The picture, its keep-alive, the next frame, the dark frame.
    ASSERT_EQ(frames.size(), 4u + static_cast<std::size_t>(terminatedAtEnd));
    EXPECT_EQ(frames[0].picture, shown[0]);
    EXPECT_EQ(frames[1].picture, shown[0]);
    EXPECT_EQ(frames[2].picture, shown[1]);
    EXPECT_EQ(frames[3].picture, kDark);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_FALSE(frames[i].terminated) << i;
    for (std::size_t i = 4; i < frames.size(); ++i) EXPECT_TRUE(frames[i].terminated) << i;
}

TEST(Loopback, DdpCarriesTheFrameOnShow) {
    const SimRun run = runSim("ddp", "", kScript);
    std::vector<Received> frames;
    for (const QByteArray& d : run.datagrams) {
        auto r = ddp(d);
        ASSERT_TRUE(r) << d.size();
        frames.push_back(*r);
    }
    // DDP sequence numbers run 1 to 15.
    for (std::size_t i = 0; i < run.datagrams.size(); ++i) EXPECT_EQ(run.datagrams[i][1] & 0x0f, 1 + static_cast<int>(i) % 15);
    expectTheShow(run, frames, 0);
}

TEST(Loopback, E131InTwoUniversesEndsWithThreeTerminatedPackets) {
    const SimRun run = runSim("e131", "/7", kScript);
    expectTheShow(run, decodeDmx(run.datagrams, true, 7), 3);
}

TEST(Loopback, ArtNetInTwoUniverses) {
    const SimRun run = runSim("artnet", "/300", kScript);
    expectTheShow(run, decodeDmx(run.datagrams, false, 300), 0);
}

// A scan that mixes two pictures never goes out: the picture changes in the
// middle of scans many times, and every packet is one whole picture.
std::vector<Picture> ddpPictures(const SimRun& run) {
    std::vector<Picture> out;
    for (const QByteArray& d : run.datagrams) {
        auto r = ddp(d);
        EXPECT_TRUE(r) << d.size();
        if (r) out.push_back(r->picture);
    }
    return out;
}

TEST(Loopback, ABlinkAtTwentyFiveHertzSendsOnlyWholePictures) {
    // Frame 1 all lit, frame 2 dark, at the top speed of 40 ms a frame, for 11 s
    // of playback.
    const SimRun run = runSim("ddp", "",
                              "start\nclick Command25\nclick Command12\nclick Command4\n"
                              "click Command19\nclick Command33\nwait 12000\nclick Command33\nclick Command19\nwait 50\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<Picture> pictures = ddpPictures(run);
    const Picture lit(16, std::string(16, '#'));
    ASSERT_GE(pictures.size(), 250u);
    std::size_t mixed = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (pictures[i] != lit && pictures[i] != kDark) ++mixed;
        // Every change goes out: no picture is sent twice in a row (no
        // keep-alive falls within the blink) until the dark frame at the end.
        if (i > 0 && i + 1 < pictures.size()) {
            EXPECT_NE(pictures[i], pictures[i - 1]) << i;
        }
    }
    EXPECT_EQ(mixed, 0u) << "of " << pictures.size();
}

TEST(Loopback, TheDigitalClockSendsNoHalfChangedMinute) {
    // Twenty-five minute changes, each seen as the clock's step reads hh:mm:59
    // and then hh:mm+1:00; every picture the clock shows is printed. The
    // clock starts afresh each time, its steps at another moment of a scan.
    std::string script = "start\nclick Command19\nprint grid\n";
    for (int m = 0; m < 25; ++m) {
        const std::string mm = (m < 10 ? "0" : "") + std::to_string(m);
        script += "wait " + std::to_string(m * 0.7) + "\nclick Command29\nprint grid\nwait 500\ntime 10:" + mm +
                  ":59\nwait 1000\nprint grid\nwait 1000\nprint grid\nclick Command33\n";
    }
    script += "click Command19\nwait 50\n";
    const SimRun run = runSim("ddp", "", script);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<Picture> shown = grids(run.out);
    ASSERT_EQ(shown.size(), 76u);
    const std::vector<Picture> pictures = ddpPictures(run);
    // The clock's pictures, each sent once it is on the board, and a minute
    // change every two seconds: at least fifty.
    ASSERT_GE(pictures.size(), 50u);
    std::size_t unknown = 0;
    for (const Picture& p : pictures)
        if (p != kDark && std::find(shown.begin(), shown.end(), p) == shown.end()) ++unknown;
    EXPECT_EQ(unknown, 0u) << "of " << pictures.size();
    // Each minute's picture went out.
    for (const Picture& p : shown) {
        EXPECT_NE(std::find(pictures.begin(), pictures.end(), p), pictures.end());
    }
}

// The rate counts virtual time: the longer the output stays on with the same
// picture, the more keep-alives, one a second after the last send.
TEST(Loopback, KeepAlivesFollowVirtualTime) {
    struct Case {
        int onMs;
        std::size_t lit;
    } cases[] = {{500, 1}, {1020, 1}, {1100, 2}, {2100, 3}, {5200, 6}};
    for (const Case& c : cases) {
        const SimRun run = runSim("ddp", "", "start\npoke 1 0 1\nclick Command19\nwait " + std::to_string(c.onMs) +
                                              "\nclick Command19\nwait 20\n");
        ASSERT_EQ(run.datagrams.size(), c.lit + 1) << c.onMs << " ms";
        for (std::size_t i = 0; i < c.lit; ++i) EXPECT_EQ(static_cast<unsigned char>(run.datagrams[i][10]), 0xff);
        EXPECT_EQ(run.datagrams.back().mid(10), QByteArray(768, 0));
    }
}

// Closing the window while the output is on ends the stream as "LPT off" does.
TEST(Loopback, ClosingWhileOnSendsTheDarkFrame) {
    const SimRun run = runSim("e131", "", "start\npoke 1 3 1\nclick Command19\nwait 100\nclose\n");
    // The first frame's two universes, then a universe discovery packet
    // listing them.
    ASSERT_GE(run.datagrams.size(), 3u);
    EXPECT_EQ(run.datagrams[2].size(), 124);
    EXPECT_EQ(run.datagrams[2].mid(118), QByteArray("\0\0\0\x01\0\x02", 6));
    const std::vector<Received> frames = decodeDmx(run.datagrams, true, 1);
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[0].picture[0], "...#............");
    EXPECT_EQ(frames[1].picture, kDark);
    EXPECT_FALSE(frames[1].terminated);
    EXPECT_TRUE(frames[4].terminated);
}

// interface= names where the datagrams leave from: an interface or one of
// this machine's addresses; one that is not there keeps the output off.
TEST(Loopback, TheSourceInterfaceOrAddress) {
    for (const char* suffix : {"?interface=lo", "?interface=127.0.0.1&ttl=3"}) {
        const SimRun run = runSim("ddp", suffix, "start\npoke 1 0 1\nclick Command19\nwait 100\nclick Command19\nwait 20\n");
        EXPECT_EQ(run.err, "") << suffix;
        ASSERT_EQ(run.datagrams.size(), 2u) << suffix;
        for (const QHostAddress& a : run.senders) EXPECT_EQ(a, QHostAddress(QHostAddress::LocalHost)) << suffix;
    }
    for (const char* suffix : {"?interface=nosuch0", "?interface=192.0.2.77"}) {
        const SimRun run = runSim("ddp", suffix, "start\nclick Command19\nwait 100\nclick Command19\nwait 20\n");
        EXPECT_TRUE(run.datagrams.empty()) << suffix;
        EXPECT_NE(run.err.find("that output stays off"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(std::string(suffix).substr(11)), std::string::npos) << run.err;
    }
}

// --output-pace real: each frame leaves at its moment of virtual time, in
// wall-clock time from the script's start; without it the same frames leave
// at once.
TEST(Loopback, PacedInRealTimeFramesLeaveAtTheirVirtualTimes) {
    QUdpSocket receiver;
    ASSERT_TRUE(receiver.bind(QHostAddress::LocalHost, 0));
    QTemporaryDir scratch;
    QFile file(scratch.filePath("case.sim"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Lit at 0, the keep-alives at 1 s and 2 s, dark at 2.5 s.
    file.write("start\npoke 1 0 1\nclick Command19\nwait 2500\nclick Command19\nwait 20\n");
    file.close();
    const QString url = "ddp://127.0.0.1:" + QString::number(receiver.localPort());
    QProcess sim;
    keepStateIn(sim, scratch);
    QElapsedTimer clock;
    clock.start();
    sim.start(QStringLiteral(LAMPGRID_SIM), {"--output", url, "--output-pace", "real", scratch.filePath("case.sim")});
    std::vector<qint64> at;
    while (at.size() < 4 && clock.elapsed() < 20000)
        if (receiver.waitForReadyRead(100))
            while (receiver.hasPendingDatagrams()) {
                receiver.receiveDatagram();
                at.push_back(clock.elapsed());
            }
    ASSERT_TRUE(sim.waitForFinished(20000));
    EXPECT_EQ(sim.exitCode(), 0);
    ASSERT_EQ(at.size(), 4u);
    const qint64 expected[] = {1000, 2000, 2500};
    for (std::size_t i = 0; i < 3; ++i) {
        // Counted from the first frame, as the process's start-up varies.
        EXPECT_GE(at[i + 1] - at[0], expected[i] - 50) << i;
        EXPECT_LE(at[i + 1] - at[0], expected[i] + 400) << i;
    }
}

// A bad URL or an unknown host: a message, nothing sent, the script runs as
// it does without the option.
TEST(Loopback, ABadOutputIsReportedAndTheRestRuns) {
    for (const char* url : {"ddp://no-such-host.invalid", "e131://127.0.0.1/0", "serial:///nonexistent/tty"}) {
        QProcess sim;
        QTemporaryDir scratch;
        keepStateIn(sim, scratch);
        sim.start(QStringLiteral(LAMPGRID_SIM), {"--output", url});
        sim.write("start\nprint LptOn\n");
        sim.closeWriteChannel();
        ASSERT_TRUE(sim.waitForFinished(60000));
        EXPECT_EQ(sim.exitCode(), 0);
        EXPECT_EQ(sim.readAllStandardOutput().toStdString(), "LptOn = 0\nexit\n");
        const std::string err = sim.readAllStandardError().toStdString();
        EXPECT_EQ(err.rfind(std::string("output \"") + url + "\": ", 0), 0u) << err;
        EXPECT_NE(err.find("that output stays off"), std::string::npos) << err;
    }
}

}  // namespace
