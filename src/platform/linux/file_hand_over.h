// A file named to a second copy goes to the copy that runs already: the
// running one listens on a local socket beside its instance lock, and a
// second `lampgrid FILE` hands FILE over and ends, so that opening a file
// from the desktop works while the editor is open.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

namespace lampgrid {

// The socket's path: lampgrid.socket in `folder` (the lock's folder); empty
// without a folder.
QString handOverSocketPath(const QString& folder);

// Gives `file` to the copy listening at `socketPath`: true once that copy
// has taken it, false when none answers within `timeoutMs`.
bool handFileOver(const QString& socketPath, const QString& file, int timeoutMs);

class FileHandOverServer final : public QObject {
public:
    // `open` is called on the window's thread with each file handed over.
    FileHandOverServer(QString socketPath, std::function<void(const QString&)> open);
    ~FileHandOverServer() override;

    // Listens; a socket left by a copy that has ended (none answers on it)
    // is removed first. False when the socket cannot be had.
    bool listen();
    const QString& path() const { return path_; }

private:
    void takeConnection();

    QString path_;
    std::function<void(const QString&)> open_;
    QLocalServer* server_ = nullptr;
};

}  // namespace lampgrid
