// The playlist editor: makes, opens and changes a .pat slideshow playlist.
// Animations are added from a file dialog or dropped on the list, put in
// order by dragging or the buttons, and removed; the list is saved as the
// slideshow reads it, and played from here. Every entry is checked as the
// slideshow would open it, and one that would not play (a name no entry can
// reach, a missing or unreadable file) is marked before the list is saved.
// Not modal: the refresh loop and the main window go on while it is open.
#pragma once

#include <functional>
#include <string>

#include <QDialog>
#include <QString>
#include <QStringList>

#include "platform/platform.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace lampgrid::view {

class PlaylistDialog final : public QDialog {
public:
    // Files are read and written through `files`. `play` starts the
    // slideshow of the playlist saved at its path (as the "Slideshow"
    // button would with that file chosen); false when it could not start.
    PlaylistDialog(Files& files, std::function<bool(const std::string& path)> play, QWidget* parent);

    // Puts a "Playlist…" button at the foot of `window` that opens the dialog.
    void attachButton(QWidget& window);
    // Shows the dialog, raised and active.
    void showEditor();

    // ---- what the buttons do, also for the tests ----
    void newPlaylist();
    // Reads the playlist at `path` in place of the list; false, with the
    // list as it was, when it cannot be read.
    bool openPlaylist(const QString& path);
    // Adds animation files before entry `row` (-1: at the end).
    void addFiles(const QStringList& paths, int row = -1);
    void removeSelected();
    // Moves the selected entry one place; `by` is -1 or +1.
    void moveSelected(int by);
    // Writes the list to `path` without asking; false, with the reason on
    // the status line, when an entry cannot be written.
    bool saveTo(const QString& path);
    // Saves when needed (asking for a name when the list has none) and starts
    // the slideshow; refused while an entry is marked.
    void play();
    // Checks every entry again, as the files stand now; the number marked.
    int check();

    QString path() const { return path_; }
    bool modified() const { return modified_; }
    // The entries as they would be written, in order.
    QStringList entries() const;
    // Why entry `row` would not play, or empty when it would.
    QString fault(int row) const;
    QListWidget* list() const { return list_; }
    QLabel* statusLine() const { return status_; }
    QPushButton* playButton() const { return play_; }

private:
    void chooseFiles();
    void chooseOpen();
    void save();
    void chooseSaveAs(std::function<void()> then);
    // The item's entry for a playlist at `path_`, from its file.
    void retext(QListWidgetItem* item);
    void checkItem(int row);
    void setModified(bool modified);
    void updateTitle();
    void updateStatus();
    void say(const QString& line);

    Files& files_;
    std::function<bool(const std::string&)> play_fn_;
    QListWidget* list_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* note_ = nullptr;
    QPushButton* remove_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    QPushButton* play_ = nullptr;
    QString path_;
    bool modified_ = false;
};

}  // namespace lampgrid::view
