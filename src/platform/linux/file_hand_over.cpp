#include "platform/linux/file_hand_over.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace lampgrid {

namespace {

// A path, one line of UTF-8; the answer is "ok".
constexpr qint64 kLongestPath = 64 * 1024;
constexpr char kTaken[] = "ok\n";

}  // namespace

QString handOverSocketPath(const QString& folder) {
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/lampgrid.socket");
}

bool handFileOver(const QString& socketPath, const QString& file, int timeoutMs) {
    if (socketPath.isEmpty()) return false;
    const QDeadlineTimer deadline(timeoutMs);
    // The running copy may still be starting: it listens once its window is up.
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)))) break;
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
    const QByteArray line = file.toUtf8() + '\n';
    socket.write(line);
    if (!socket.waitForBytesWritten(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)))) return false;
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!socket.waitForReadyRead(static_cast<int>(std::max<qint64>(deadline.remainingTime(), 1)))) return false;
        answer += socket.readAll();
    }
    return answer == kTaken;
}

FileHandOverServer::FileHandOverServer(QString socketPath, std::function<void(const QString&)> open)
    : path_(std::move(socketPath)), open_(std::move(open)) {}

FileHandOverServer::~FileHandOverServer() {
    if (server_) server_->close();
}

bool FileHandOverServer::listen() {
    if (path_.isEmpty()) return false;
    if (!server_) {
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_, &QLocalServer::newConnection, this, &FileHandOverServer::takeConnection);
    }
    if (server_->listen(path_)) return true;
    if (server_->serverError() != QAbstractSocket::AddressInUseError) return false;
    // Someone answering there is a copy that runs; a socket nobody answers
    // on was left by one that has ended.
    QLocalSocket probe;
    probe.connectToServer(path_);
    if (probe.waitForConnected(500)) return false;
    QLocalServer::removeServer(path_);
    return server_->listen(path_);
}

void FileHandOverServer::takeConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A peer that says nothing in time is let go.
        QTimer::singleShot(5000, socket, [socket] { socket->abort(); });
        auto* received = new QByteArray;
        connect(socket, &QObject::destroyed, [received] { delete received; });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, received] {
            *received += socket->readAll();
            if (received->size() > kLongestPath) {
                socket->abort();
                return;
            }
            const qsizetype end = received->indexOf('\n');
            if (end < 0) return;
            const QString file = QString::fromUtf8(received->left(end));
            socket->write(kTaken);
            socket->flush();
            socket->disconnectFromServer();
            // Opened from the event loop: the handler may show a dialog.
            QTimer::singleShot(0, this, [this, file] {
                if (open_) open_(file);
            });
        });
    }
}

}  // namespace lampgrid
