// A file handed from a second copy to the running one over the local socket,
// and the jobs the window leaves aside for a thread of their own.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

#include "platform/linux/aside_worker.h"
#include "platform/linux/file_hand_over.h"

namespace lampgrid {
namespace {

// Runs the event loop until `done` holds or `ms` have passed.
template <class Done>
bool runEventsUntil(Done done, int ms = 5000) {
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Hands `file` over from a thread, as a second copy would from its process,
// while this thread's event loop serves the socket.
bool handOverWhileServing(const QString& socket, const QString& file, int timeoutMs = 3000) {
    std::future<bool> handed = std::async(std::launch::async, [&] { return handFileOver(socket, file, timeoutMs); });
    runEventsUntil([&] { return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                   timeoutMs + 2000);
    return handed.get();
}

TEST(FileHandOver, TheRunningCopyOpensWhatASecondOneIsGiven) {
    QTemporaryDir dir;
    const QString socket = handOverSocketPath(dir.path());
    EXPECT_EQ(socket, dir.path() + "/lampgrid.socket");
    std::vector<QString> opened;
    FileHandOverServer server(socket, [&](const QString& f) { opened.push_back(f); });
    ASSERT_TRUE(server.listen());
    // Only the user may connect.
    EXPECT_EQ(QFileInfo(socket).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup), 0);
    const QString name = QStringLiteral("/home/u/Läufer mit Leerzeichen.led");
    EXPECT_TRUE(handOverWhileServing(socket, name));
    ASSERT_TRUE(runEventsUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<QString>{name});
    EXPECT_TRUE(handOverWhileServing(socket, QStringLiteral("/tmp/b.pat")));
    runEventsUntil([&] { return opened.size() == 2; });
    EXPECT_EQ(opened.back(), QStringLiteral("/tmp/b.pat"));
}

TEST(FileHandOver, NobodyListeningIsAFailureInTime) {
    QTemporaryDir dir;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(handFileOver(handOverSocketPath(dir.path()), QStringLiteral("/tmp/a.led"), 300));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(handFileOver(QString(), QStringLiteral("/tmp/a.led"), 300));
}

TEST(FileHandOver, ASocketLeftByACopyThatEndedIsReplaced) {
    QTemporaryDir dir;
    const QString socket = handOverSocketPath(dir.path());
    // A socket file bound and then abandoned, as a killed copy leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = socket.toLocal8Bit();
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(socket));
    std::vector<QString> opened;
    FileHandOverServer server(socket, [&](const QString& f) { opened.push_back(f); });
    ASSERT_TRUE(server.listen());
    EXPECT_TRUE(handOverWhileServing(socket, QStringLiteral("/tmp/c.led")));
    runEventsUntil([&] { return !opened.empty(); });
    EXPECT_EQ(opened.size(), 1u);
}

TEST(FileHandOver, ASocketACopyStillServesIsNotTaken) {
    QTemporaryDir dir;
    const QString socket = handOverSocketPath(dir.path());
    int first = 0;
    FileHandOverServer running(socket, [&](const QString&) { ++first; });
    ASSERT_TRUE(running.listen());
    // The kernel answers the probe for a socket that is listened on.
    FileHandOverServer second(socket, [](const QString&) {});
    EXPECT_FALSE(second.listen());
    EXPECT_TRUE(handOverWhileServing(socket, QStringLiteral("/tmp/d.led")));
    runEventsUntil([&] { return first == 1; });
    EXPECT_EQ(first, 1);
}

TEST(AsideWorker, RunsTheJobsInOrderAwayFromTheCaller) {
    AsideWorker worker;
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<int> order;
    std::atomic<bool> elsewhere{true};
    for (int i = 0; i < 5; ++i)
        worker.run([&, i] {
            if (std::this_thread::get_id() == caller) elsewhere = false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            order.push_back(i);
        });
    EXPECT_TRUE(worker.finish(5000));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(elsewhere);
}

TEST(AsideWorker, FinishGivesUpAfterItsLimit) {
    AsideWorker worker;
    std::atomic<bool> release{false};
    worker.run([&] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(worker.finish(100));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    release = true;
    EXPECT_TRUE(worker.finish(5000));
}

}  // namespace
}  // namespace lampgrid
