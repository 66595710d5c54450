#include "view/playlist_dialog.h"

#include <QBoxLayout>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>
#include <optional>

#include "animation/led_file.h"
#include "grid/grid.h"
#include "playback/playlist.h"

namespace lampgrid::view {

namespace {

// What an item keeps beside its text.
constexpr int kFileRole = Qt::UserRole;           // QByteArray: the file the entry leads to
constexpr int kEntryRole = Qt::UserRole + 1;      // QByteArray: the line as written
constexpr int kHasEntryRole = Qt::UserRole + 4;   // bool: a line reaches the file
constexpr int kNameFaultRole = Qt::UserRole + 2;  // QString: why no entry reaches the file
constexpr int kFileFaultRole = Qt::UserRole + 3;  // QString: why the file would not play, as last checked

const QString kPatFilter = QStringLiteral("Playlists (*.pat)");

QSettings settings() { return QSettings(QStringLiteral("lampgrid"), QStringLiteral("lampgrid")); }

std::string bytes(const QString& path) { return QFile::encodeName(path).toStdString(); }
QByteArray byteArray(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }
std::string bytes(const QByteArray& b) { return std::string(b.constData(), static_cast<std::size_t>(b.size())); }

QString startFolder() {
    const QString kept = settings().value(QStringLiteral("playlist/folder")).toString();
    if (!kept.isEmpty() && QFileInfo(kept).isDir()) return kept;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void keepFolder(const QString& file) {
    settings().setValue(QStringLiteral("playlist/folder"), QFileInfo(file).absolutePath());
}

// The list: entries are put in order by dragging them; animation files
// dragged in from the desktop are added where they are dropped.
class EntryList final : public QListWidget {
public:
    explicit EntryList(QWidget* parent) : QListWidget(parent) {
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::MoveAction);
        setSelectionMode(QAbstractItemView::SingleSelection);
        setAcceptDrops(true);
        setDropIndicatorShown(true);
    }

    std::function<void(const QStringList&, int row)> filesDropped;
    std::function<void()> removePressed;

protected:
    static QStringList localFiles(const QMimeData* data) {
        QStringList files;
        if (!data->hasUrls()) return files;
        for (const QUrl& url : data->urls())
            if (url.isLocalFile()) files << url.toLocalFile();
        return files;
    }

    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->source() != this && !localFiles(event->mimeData()).isEmpty()) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
            return;
        }
        QListWidget::dragEnterEvent(event);
    }

    void dragMoveEvent(QDragMoveEvent* event) override {
        if (event->source() != this && !localFiles(event->mimeData()).isEmpty()) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
            return;
        }
        QListWidget::dragMoveEvent(event);
    }

    void dropEvent(QDropEvent* event) override {
        if (event->source() != this) {
            const QStringList files = localFiles(event->mimeData());
            if (files.isEmpty()) return;
            event->setDropAction(Qt::CopyAction);
            event->accept();
            const QModelIndex at = indexAt(event->position().toPoint());
            int row = at.isValid() ? at.row() : -1;
            // Below the middle of an entry is after it.
            if (at.isValid() && event->position().y() > visualRect(at).center().y()) ++row;
            if (filesDropped) filesDropped(files, row);
            return;
        }
        QListWidget::dropEvent(event);
    }

    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && removePressed) {
            removePressed();
            event->accept();
            return;
        }
        QListWidget::keyPressEvent(event);
    }
};

QPushButton* button(const QString& text, const QString& tip, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setToolTip(tip);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

PlaylistDialog::PlaylistDialog(Files& files, std::function<bool(const std::string&)> play, QWidget* parent)
    : QDialog(parent), files_(files), play_fn_(std::move(play)) {
    setModal(false);
    auto* entryList = new EntryList(this);
    list_ = entryList;
    list_->setObjectName(QStringLiteral("entries"));
    entryList->filesDropped = [this](const QStringList& files, int row) { addFiles(files, row); };
    entryList->removePressed = [this] { removeSelected(); };
    list_->setMinimumSize(360, 240);

    auto* add = button(QStringLiteral("Add…"), QStringLiteral("Add .led animations (or drop them on the list)"), this);
    remove_ = button(QStringLiteral("Remove"), QStringLiteral("Remove the selected entry (Del)"), this);
    up_ = button(QStringLiteral("Up"), QStringLiteral("Play the selected entry one place earlier"), this);
    down_ = button(QStringLiteral("Down"), QStringLiteral("Play the selected entry one place later"), this);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {add, remove_, up_, down_}) side->addWidget(b);
    side->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(list_, 1);
    top->addLayout(side);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("note"));
    note_->setWordWrap(true);
    for (QLabel* line : {status_, note_}) line->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* fresh = button(QStringLiteral("New"), QStringLiteral("Start an empty playlist"), this);
    auto* open = button(QStringLiteral("Open…"), QStringLiteral("Open a .pat playlist"), this);
    auto* saveButton = button(QStringLiteral("Save"), QStringLiteral("Save the playlist"), this);
    auto* saveAs = button(QStringLiteral("Save as…"), QStringLiteral("Save the playlist under another name"), this);
    play_ = button(QStringLiteral("Play"), QStringLiteral("Save the playlist and start the slideshow"), this);
    auto* close = button(QStringLiteral("Close"), QString(), this);
    auto* foot = new QHBoxLayout;
    for (QPushButton* b : {fresh, open, saveButton, saveAs}) foot->addWidget(b);
    foot->addStretch(1);
    foot->addWidget(play_);
    foot->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(status_);
    layout->addWidget(note_);
    layout->addLayout(foot);

    connect(add, &QPushButton::clicked, this, &PlaylistDialog::chooseFiles);
    connect(remove_, &QPushButton::clicked, this, &PlaylistDialog::removeSelected);
    connect(up_, &QPushButton::clicked, this, [this] { moveSelected(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { moveSelected(+1); });
    connect(fresh, &QPushButton::clicked, this, &PlaylistDialog::newPlaylist);
    connect(open, &QPushButton::clicked, this, &PlaylistDialog::chooseOpen);
    connect(saveButton, &QPushButton::clicked, this, &PlaylistDialog::save);
    connect(saveAs, &QPushButton::clicked, this, [this] { chooseSaveAs(nullptr); });
    connect(play_, &QPushButton::clicked, this, &PlaylistDialog::play);
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    connect(list_, &QListWidget::currentRowChanged, this, [this] { updateStatus(); });
    // A drag inside the list has put an entry elsewhere.
    connect(list_->model(), &QAbstractItemModel::rowsMoved, this, [this] {
        setModified(true);
        updateStatus();
    });

    resize(520, 380);
    newPlaylist();
}

void PlaylistDialog::attachButton(QWidget& window) {
    auto* open = new QPushButton(QStringLiteral("Playlist…"), &window);
    open->setObjectName(QStringLiteral("playlistButton"));
    open->setFocusPolicy(Qt::NoFocus);
    open->setToolTip(QStringLiteral("Make, change and play a slideshow playlist (Ctrl+P)"));
    connect(open, &QPushButton::clicked, this, &PlaylistDialog::showEditor);
    if (auto* foot = window.findChild<QBoxLayout*>(QStringLiteral("foot"))) foot->addWidget(open);
    else if (auto* box = qobject_cast<QBoxLayout*>(window.layout())) box->addWidget(open, 0, Qt::AlignRight);
}

void PlaylistDialog::showEditor() {
    // The files may have changed since the dialog was last open.
    check();
    show();
    raise();
    activateWindow();
}

void PlaylistDialog::newPlaylist() {
    list_->clear();
    path_.clear();
    note_->clear();
    setModified(false);
    updateStatus();
}

bool PlaylistDialog::openPlaylist(const QString& chosen) {
    const QString path = QFileInfo(chosen).absoluteFilePath();
    const std::string file = bytes(path);
    std::string refusal;
    const std::unique_ptr<FileSource> source = files_.openForReading(file, refusal);
    PlaylistReader reader;
    char piece[4096];
    if (!source || readPieces(*source, piece, sizeof piece,
                              [&](const char* data, std::size_t size) { return reader.feed(data, size); },
                              refusal) == ReadEnd::Refused) {
        say(QStringLiteral("Not opened: %1: %2").arg(path, QString::fromStdString(refusal)));
        return false;
    }
    const PlaylistText text = reader.finish();
    list_->clear();
    path_ = path;
    for (const std::string& line : text.lines) {
        auto* item = new QListWidgetItem(list_);
        item->setData(kEntryRole, byteArray(line));
        item->setData(kHasEntryRole, true);
        item->setData(kFileRole, byteArray(slidePath(file, line + ".led")));
        item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);
    }
    note_->clear();
    if (text.tooLong)
        say(QStringLiteral("Only the first %1 lines were read: the slideshow does not play a longer list").arg(kPlayListSlots));
    else if (text.lineTooLong)
        say(QStringLiteral("Reading stopped at line %1, which is longer than %2 bytes")
                .arg(text.lines.size() + 1)
                .arg(kPlaylistMaxLineBytes));
    setModified(false);
    check();
    return true;
}

void PlaylistDialog::addFiles(const QStringList& paths, int row) {
    if (row < 0 || row > list_->count()) row = list_->count();
    int added = 0;
    for (const QString& p : paths) {
        auto* item = new QListWidgetItem;
        item->setData(kFileRole, QFile::encodeName(QFileInfo(p).absoluteFilePath()));
        item->setFlags(item->flags() & ~Qt::ItemIsDropEnabled);
        list_->insertItem(row + added, item);
        retext(item);
        checkItem(row + added);
        ++added;
    }
    if (added == 0) return;
    list_->setCurrentRow(row + added - 1);
    setModified(true);
    updateStatus();
}

void PlaylistDialog::removeSelected() {
    const int row = list_->currentRow();
    if (row < 0) return;
    delete list_->takeItem(row);
    if (list_->count() > 0) list_->setCurrentRow(std::min(row, list_->count() - 1));
    setModified(true);
    updateStatus();
}

void PlaylistDialog::moveSelected(int by) {
    const int row = list_->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= list_->count()) return;
    QListWidgetItem* item = list_->takeItem(row);
    list_->insertItem(to, item);
    list_->setCurrentRow(to);
    setModified(true);
    updateStatus();
}

void PlaylistDialog::retext(QListWidgetItem* item) {
    std::string fault;
    const std::optional<std::string> entry = playlistEntryFor(bytes(path_), bytes(item->data(kFileRole).toByteArray()), fault);
    item->setData(kEntryRole, entry ? byteArray(*entry) : QByteArray());
    item->setData(kHasEntryRole, entry.has_value());
    item->setData(kNameFaultRole, entry ? QString() : QString::fromStdString(fault));
}

void PlaylistDialog::checkItem(int row) {
    QListWidgetItem* item = list_->item(row);
    if (!item) return;
    QString fault;
    if (item->data(kHasEntryRole).toBool()) {
        // Opened and read as the slideshow's turn of it would.
        std::string refusal;
        const std::string file = bytes(item->data(kFileRole).toByteArray());
        if (const std::unique_ptr<FileSource> source = files_.openForReading(file, refusal)) {
            if (readLedFile(*source, refusal)) refusal.clear();
        }
        if (!refusal.empty()) fault = QString::fromStdString(refusal);
    }
    item->setData(kFileFaultRole, fault);
}

int PlaylistDialog::check() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    for (int row = 0; row < list_->count(); ++row) checkItem(row);
    QGuiApplication::restoreOverrideCursor();
    updateStatus();
    int marked = 0;
    for (int row = 0; row < list_->count(); ++row) marked += fault(row).isEmpty() ? 0 : 1;
    return marked;
}

QString PlaylistDialog::fault(int row) const {
    const QListWidgetItem* item = list_->item(row);
    if (!item) return {};
    if (row >= kPlayListSlots) return QStringLiteral("beyond the %1 entries a playlist holds").arg(kPlayListSlots);
    if (!item->data(kHasEntryRole).toBool()) return item->data(kNameFaultRole).toString();
    return item->data(kFileFaultRole).toString();
}

QStringList PlaylistDialog::entries() const {
    QStringList out;
    for (int row = 0; row < list_->count(); ++row) out << QFile::decodeName(list_->item(row)->data(kEntryRole).toByteArray());
    return out;
}

void PlaylistDialog::updateStatus() {
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    int marked = 0;
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        const QByteArray entry = item->data(kEntryRole).toByteArray();
        const QString file = QFile::decodeName(item->data(kFileRole).toByteArray());
        const QString why = fault(row);
        item->setText(item->data(kHasEntryRole).toBool() ? QFile::decodeName(entry) : file);
        if (why.isEmpty()) {
            item->setIcon(QIcon());
            item->setForeground(palette().color(QPalette::Text));
            item->setToolTip(file);
        } else {
            ++marked;
            item->setIcon(warning);
            item->setForeground(QColor(0xc6, 0x28, 0x28));
            item->setToolTip(file + QStringLiteral("\nwould not play: ") + why);
        }
    }
    QString line = list_->count() == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(list_->count());
    if (marked > 0) line += QStringLiteral(", %1 would not play (marked)").arg(marked);
    if (list_->count() == 0) line += QStringLiteral(": add .led animations, or drop them here");
    const int row = list_->currentRow();
    if (row >= 0 && !fault(row).isEmpty()) line += QStringLiteral(" · entry %1: %2").arg(row + 1).arg(fault(row));
    status_->setText(line);
    remove_->setEnabled(row >= 0);
    up_->setEnabled(row > 0);
    down_->setEnabled(row >= 0 && row + 1 < list_->count());
}

void PlaylistDialog::setModified(bool modified) {
    modified_ = modified;
    updateTitle();
}

void PlaylistDialog::updateTitle() {
    const QString name = path_.isEmpty() ? QStringLiteral("untitled") : QFileInfo(path_).fileName();
    setWindowTitle(QStringLiteral("Playlist - %1%2").arg(name, modified_ ? QStringLiteral(" *") : QString()));
}

void PlaylistDialog::say(const QString& line) { note_->setText(line); }

bool PlaylistDialog::saveTo(const QString& chosen) {
    const QString path = QFileInfo(chosen).absoluteFilePath();
    // Entries are written for where the list is kept: relative ones follow
    // it into another folder.
    const bool moved = path_.isEmpty() || QFileInfo(path_).absolutePath() != QFileInfo(path).absolutePath();
    std::vector<std::string> lines;
    for (int row = 0; row < list_->count(); ++row) {
        const QListWidgetItem* item = list_->item(row);
        std::string why;
        std::optional<std::string> entry;
        if (moved) entry = playlistEntryFor(bytes(path), bytes(item->data(kFileRole).toByteArray()), why);
        else if (item->data(kHasEntryRole).toBool()) entry = bytes(item->data(kEntryRole).toByteArray());
        else why = item->data(kNameFaultRole).toString().toStdString();
        if (!entry) {
            say(QStringLiteral("Not saved: entry %1 cannot be written (%2); remove it first")
                    .arg(row + 1)
                    .arg(QString::fromStdString(why)));
            return false;
        }
        lines.push_back(std::move(*entry));
    }
    std::string fault;
    const std::optional<std::string> text = formatPlaylist(lines, fault);
    if (!text) {
        say(QStringLiteral("Not saved: %1").arg(QString::fromStdString(fault)));
        return false;
    }
    std::string refusal;
    const bool written = files_.replaceFile(
        bytes(path), [&](FileSink& sink) { return sink.write(text->data(), text->size()); }, refusal);
    if (!written) {
        say(QStringLiteral("Not saved: %1: %2").arg(path, QString::fromStdString(refusal)));
        return false;
    }
    path_ = path;
    if (moved)
        for (int row = 0; row < list_->count(); ++row) retext(list_->item(row));
    setModified(false);
    check();
    say(QStringLiteral("Saved %1").arg(path));
    return true;
}

void PlaylistDialog::save() {
    if (path_.isEmpty()) {
        chooseSaveAs(nullptr);
        return;
    }
    const int marked = check();
    if (marked == 0) {
        saveTo(path_);
        return;
    }
    // Saved all the same if the user wants it: a file may be missing only
    // for now. Asked without an event loop of its own.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Save the playlist"),
                                QStringLiteral("%1 of the entries would not play; they are marked in the list.\n"
                                               "Save the playlist all the same?")
                                    .arg(marked),
                                QMessageBox::Save | QMessageBox::Cancel, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::accepted, this, [this] { saveTo(path_); });
    box->open();
}

void PlaylistDialog::chooseSaveAs(std::function<void()> then) {
    auto* dialog = new QFileDialog(this, QStringLiteral("Save the playlist"),
                                   path_.isEmpty() ? startFolder() : QFileInfo(path_).absolutePath(), kPatFilter);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QStringLiteral("pat"));
    dialog->selectFile(path_.isEmpty() ? QStringLiteral("playlist.pat") : QFileInfo(path_).fileName());
    connect(dialog, &QFileDialog::fileSelected, this, [this, then](const QString& path) {
        keepFolder(path);
        if (saveTo(path) && then) then();
    });
    dialog->open();
}

void PlaylistDialog::chooseOpen() {
    auto* dialog = new QFileDialog(this, QStringLiteral("Open a playlist"), startFolder(), kPatFilter);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        keepFolder(path);
        openPlaylist(path);
    });
    dialog->open();
}

void PlaylistDialog::chooseFiles() {
    auto* dialog = new QFileDialog(this, QStringLiteral("Add animations"),
                                   path_.isEmpty() ? startFolder() : QFileInfo(path_).absolutePath(),
                                   QStringLiteral("LED animations (*.led)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    connect(dialog, &QFileDialog::filesSelected, this, [this](const QStringList& paths) {
        if (!paths.isEmpty()) keepFolder(paths.front());
        const int row = list_->currentRow();
        addFiles(paths, row < 0 ? -1 : row + 1);
    });
    dialog->open();
}

void PlaylistDialog::play() {
    if (list_->count() == 0) {
        say(QStringLiteral("Not played: the playlist has no entries"));
        return;
    }
    const int marked = check();
    if (marked > 0) {
        say(QStringLiteral("Not played: %1 of the entries would not play (marked); remove them or mend their files")
                .arg(marked));
        return;
    }
    auto start = [this] {
        if (!play_fn_ || !play_fn_(bytes(path_)))
            say(QStringLiteral("Not played: the slideshow starts only while no show runs"));
        else
            say(QStringLiteral("Playing %1").arg(path_));
    };
    if (path_.isEmpty()) {
        chooseSaveAs(start);
        return;
    }
    if (modified_ && !saveTo(path_)) return;
    start();
}

}  // namespace lampgrid::view
