// The list of outputs as the dialog changes it: switched off an output sends
// its dark frame and then nothing, switched on it starts afresh, removed it
// says goodbye; an output that cannot be used stays in the list, off, with
// its reason.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <thread>

#include "platform/outputs/board_outputs.h"

namespace lampgrid::outputs {
namespace {

using std::chrono::steady_clock;

ScanPicture cells(std::initializer_list<int> lit) {
    ScanPicture p;
    for (int c : lit) p.set(static_cast<std::size_t>(c));
    return p;
}

// The scans of a refresh, 20 ms apart.
struct Scans {
    BoardOutputs& outputs;
    std::int64_t ns = 0;
    void operator()(const ScanPicture& p) {
        outputs.scanCompleted(p, ns);
        ns += 20'000'000;
    }
};

struct Receiver {
    QUdpSocket socket;
    Receiver() { EXPECT_TRUE(socket.bind(QHostAddress::LocalHost, 0)); }
    std::string url() const { return "ddp://127.0.0.1:" + std::to_string(socket.localPort()); }
    // The lit pixels of each DDP frame received so far.
    std::vector<std::vector<int>> frames() {
        std::vector<std::vector<int>> all;
        while (socket.hasPendingDatagrams()) {
            const QByteArray d = socket.receiveDatagram().data();
            EXPECT_EQ(d.size(), 778);
            std::vector<int> lit;
            for (int p = 0; p < 256 && 10 + 3 * p < d.size(); ++p)
                if (d[10 + 3 * p] != 0) lit.push_back(p);
            all.push_back(lit);
        }
        return all;
    }
};

TEST(BoardOutputsList, SwitchingOffRemovingAndTestPattern) {
    Receiver a, b;
    std::vector<std::string> reports;
    BoardOutputs outputs({simulatorCid(), 0, [&](const std::string& m) { reports.push_back(m); }});
    ASSERT_TRUE(outputs.add(a.url()));
    ASSERT_TRUE(outputs.add(b.url(), true, true));
    EXPECT_FALSE(outputs.add("ddp://"));
    ASSERT_EQ(outputs.entries().size(), 3u);
    EXPECT_EQ(outputs.entries()[2].error, "no host");
    EXPECT_TRUE(outputs.entries()[1].saved);
    EXPECT_EQ(outputs.active(), 2u);
    ASSERT_EQ(reports.size(), 1u);

    Scans scan{outputs};
    scan(cells({}));   // the scan before the refresh
    scan(cells({1}));
    outputs.setEnabled(0, false);
    EXPECT_EQ(outputs.active(), 1u);
    scan(cells({2}));
    outputs.setEnabled(0, true);
    scan(cells({3}));
    outputs.remove(1);
    scan(cells({4}));
    outputs.sendNow(cells({5}));
    outputs.finish(steady_clock::now() + std::chrono::seconds(10));

    using F = std::vector<std::vector<int>>;
    EXPECT_EQ(a.frames(), (F{{1}, {}, {3}, {4}, {5}, {}}));
    EXPECT_EQ(b.frames(), (F{{1}, {2}, {3}, {}}));
    ASSERT_EQ(outputs.entries().size(), 2u);
    EXPECT_EQ(outputs.entries()[1].url, "ddp://");
}

// Deferred, a scan's frame leaves only when the program says it is time (at
// the refresh's next wait), or when something that must follow it comes;
// the frames keep their order.
TEST(BoardOutputsList, ADeferredScanGoesOutAtTheWaitAndBeforeWhateverFollows) {
    Receiver a;
    BoardOutputs outputs({simulatorCid(), 0, nullptr});
    ASSERT_TRUE(outputs.add(a.url()));
    outputs.deferScans(true);
    Scans scan{outputs};
    scan(cells({}));  // the scan before the refresh
    scan(cells({1}));
    EXPECT_FALSE(a.socket.waitForReadyRead(100)) << "sent before the wait";
    outputs.runDeferred();
    EXPECT_TRUE(a.socket.waitForReadyRead(5000));
    scan(cells({2}));
    scan(cells({3}));  // a scan with no wait between: the one before goes first
    scan(cells({4}));
    outputs.refreshStopped(scan.ns);  // the last scan, then the dark frame
    scan(cells({}));            // the scan before the next refresh
    scan(cells({5}));
    outputs.finish(steady_clock::now() + std::chrono::seconds(10));

    using F = std::vector<std::vector<int>>;
    EXPECT_EQ(a.frames(), (F{{1}, {2}, {3}, {4}, {}, {5}, {}}));
}

// Added from a handler, an output is not waited for: its name is looked up on
// its own thread and a failure comes later, as a report and the entry's reason.
TEST(BoardOutputsList, AnOutputNotWaitedForReportsItsFailureWhenItComes) {
    std::vector<std::string> reports;
    BoardOutputs outputs({simulatorCid(), 0, [&](const std::string& m) { reports.push_back(m); }});
    EXPECT_TRUE(outputs.add("ddp://no-such-host.invalid", true, true, false));
    EXPECT_TRUE(outputs.entries()[0].error.empty());
    // Until the lookup has failed, frames are taken and go nowhere.
    outputs.sendNow(cells({1}));
    outputs.finish(steady_clock::now() + std::chrono::seconds(30));
    EXPECT_FALSE(outputs.checkFailures());  // finish() has reported it already
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("output \"ddp://no-such-host.invalid\": unknown host \"no-such-host.invalid\"", 0), 0u)
        << reports[0];
    EXPECT_NE(reports[0].find("that output stays off"), std::string::npos);
    EXPECT_EQ(outputs.entries()[0].error.rfind("unknown host", 0), 0u);
    EXPECT_EQ(outputs.active(), 0u);
}

// A failure that a scan took in still tells the dialog that its list changed,
// so the list never shows a dead output as usable.
TEST(BoardOutputsList, AFailureSeenDuringTheScansStillChangesTheList) {
    BoardOutputs outputs({simulatorCid(), 0, [](const std::string&) {}});
    EXPECT_TRUE(outputs.add("ddp://no-such-host.invalid", true, true, false));
    std::int64_t t = 0;
    const auto until = steady_clock::now() + std::chrono::seconds(30);
    while (outputs.entries()[0].error.empty() && steady_clock::now() < until) {
        outputs.scanCompleted(cells({static_cast<int>(t / 20'000'000 % 256)}), t);
        t += 20'000'000;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(outputs.entries()[0].error.empty()) << "the lookup never failed";
    EXPECT_TRUE(outputs.checkFailures());
    EXPECT_FALSE(outputs.checkFailures());
}

// Saved in the dialog and named again on the command line: one output.
TEST(BoardOutputsList, TheSameOutputNamedTwiceIsOneOutput) {
    Receiver a;
    BoardOutputs outputs({simulatorCid(), 0, [](const std::string&) {}});
    ASSERT_TRUE(outputs.add(a.url(), false, true));
    ASSERT_TRUE(outputs.add(a.url()));
    ASSERT_EQ(outputs.entries().size(), 1u);
    EXPECT_TRUE(outputs.entries()[0].enabled);
    EXPECT_TRUE(outputs.entries()[0].saved);
    outputs.sendNow(cells({7}));
    outputs.finish(steady_clock::now() + std::chrono::seconds(10));
    EXPECT_EQ(a.frames(), (std::vector<std::vector<int>>{{7}, {}}));
}

// While an Art-Net output is on, an ArtPoll gets ArtPollReplies naming the
// universes sent (Art-Net 4: opcode 0x2100, the Port-Address of each port
// in NetSwitch, SubSwitch and SwIn); with the port taken, one line says so
// and the frames go on.
TEST(BoardOutputsList, ArtPollIsAnsweredWhileAnArtNetOutputIsOn) {
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
    const std::uint16_t pollPort = probe.localPort();
    probe.close();  // a port free a moment ago
    QUdpSocket receiver;
    ASSERT_TRUE(receiver.bind(QHostAddress::LocalHost, 0));
    std::vector<std::string> reports;
    BoardOutputs::Options options{simulatorCid(), 0, [&](const std::string& m) { reports.push_back(m); }, pollPort};
    BoardOutputs outputs(options);
    const std::string url = "artnet://127.0.0.1:" + std::to_string(receiver.localPort()) + "/15";
    EXPECT_FALSE(outputs.answersArtPoll());
    ASSERT_TRUE(outputs.add(url));
    ASSERT_TRUE(outputs.answersArtPoll());
    ASSERT_EQ(reports.size(), 1u);  // universes 15 and 16: two sub-nets
    EXPECT_NE(reports[0].find("two Art-Net sub-nets"), std::string::npos) << reports[0];

    QUdpSocket poller;
    ASSERT_TRUE(poller.bind(QHostAddress::LocalHost, 0));
    const QByteArray poll("Art-Net\0\0\x20\0\x0e\x02\0", 14);
    std::vector<QByteArray> replies;
    for (int tries = 0; tries < 50 && replies.size() < 2; ++tries) {
        if (replies.empty()) poller.writeDatagram(poll, QHostAddress::LocalHost, pollPort);
        if (poller.waitForReadyRead(100))
            while (poller.hasPendingDatagrams()) replies.push_back(poller.receiveDatagram().data());
    }
    ASSERT_EQ(replies.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const QByteArray& r = replies[i];
        ASSERT_EQ(r.size(), 239);
        EXPECT_EQ(r.left(10), QByteArray("Art-Net\0\0\x21", 10));
        EXPECT_EQ(r.mid(10, 4), QByteArray("\x7f\0\0\x01", 4));  // the address the poll came to
        EXPECT_EQ(r.mid(26, 9), QByteArray("LAMPGRID\0", 9));    // short name
        EXPECT_EQ(r.mid(44, 8), QByteArray("LAMPGRID"));         // long name
        EXPECT_EQ(r.mid(172, 2), QByteArray("\0\x01", 2));       // one port each
        EXPECT_EQ(r[174], 0x40);                                 // it sends onto the network
        EXPECT_EQ(r[211], static_cast<char>(i + 1));             // BindIndex
    }
    // Port-Addresses 15 (sub-net 0, universe 15) and 16 (sub-net 1, universe 0).
    EXPECT_EQ(replies[0].mid(18, 2), QByteArray("\0\0", 2));
    EXPECT_EQ(replies[0][186], 15);
    EXPECT_EQ(replies[1].mid(18, 2), QByteArray("\0\x01", 2));
    EXPECT_EQ(replies[1][186], 0);

    // A second program on the same port: one line, and its frames go out.
    std::vector<std::string> second;
    BoardOutputs other({simulatorCid(), 0, [&](const std::string& m) { second.push_back(m); }, pollPort});
    ASSERT_TRUE(other.add(url + "?channels=1"));
    ASSERT_TRUE(other.add(url + "?channels=1&on=00ff00"));
    EXPECT_FALSE(other.answersArtPoll());
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].rfind("Art-Net: UDP port " + std::to_string(pollPort) + " is taken", 0), 0u) << second[0];
    EXPECT_NE(second[0].find("sending goes on"), std::string::npos);
    other.sendNow(cells({1}));
    other.finish(steady_clock::now() + std::chrono::seconds(10));
    EXPECT_GE(other.sentFrames(), 2u);

    // Switched off, the output answers no more.
    outputs.setEnabled(0, false);
    EXPECT_FALSE(outputs.answersArtPoll());
}

}  // namespace
}  // namespace lampgrid::outputs
