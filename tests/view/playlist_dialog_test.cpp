// The playlist editor on Qt's offscreen platform, over the real files: what
// it writes is read back by the slideshow's own reader, and the entries
// that would not play are marked before anything is saved.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "animation/led_format.h"
#include "platform/files/posix_files.h"
#include "playback/playlist.h"
#include "view/playlist_dialog.h"

using namespace lampgrid;
using lampgrid::view::PlaylistDialog;

namespace {

void writeBytes(const QString& path, const std::string& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray all = file.readAll();
    return std::string(all.constData(), static_cast<std::size_t>(all.size()));
}

std::vector<std::string> readBack(const QString& path) {
    std::istringstream in(readBytes(path));
    return readPlaylist(in).lines;
}

std::string oneFrame(bool lit) { return formatLed(std::vector<std::uint8_t>(kCells, lit ? 1 : 0)); }

}  // namespace

class PlaylistDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(config_.isValid());
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    }

    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        writeBytes(at("walk.led"), oneFrame(true));
        writeBytes(at("clips/run.led"), oneFrame(false) + oneFrame(true));
        writeBytes(at("short.led"), oneFrame(true).substr(0, 1279));
        // A value no cell holds, on its first line.
        writeBytes(at("garbled.led"), "256\r\n" + oneFrame(true).substr(5));
        writeBytes(at("notes.txt"), oneFrame(true));
        played_.clear();
        playAnswer_ = true;
        dialog_ = std::make_unique<PlaylistDialog>(
            files_,
            [this](const std::string& path) {
                played_.push_back(path);
                return playAnswer_;
            },
            nullptr);
    }

    void cleanup() {
        dialog_.reset();
        dir_.reset();
    }

    // Every kind of entry that would not play is marked as soon as it is in
    // the list; saving refuses those that no line could name, and the list
    // written without them is what the slideshow reads.
    void marksAndSaves() {
        dialog_->addFiles({at("walk.led"), at("clips/run.led"), at("missing.led"), at("short.led"),
                           at("garbled.led"), at("notes.txt")});
        QCOMPARE(dialog_->list()->count(), 6);
        QVERIFY(dialog_->fault(0).isEmpty());
        QVERIFY(dialog_->fault(1).isEmpty());
        QVERIFY2(dialog_->fault(2).contains(QStringLiteral("cannot be opened")), qPrintable(dialog_->fault(2)));
        QVERIFY2(dialog_->fault(3).contains(QStringLiteral("shorter than one frame")), qPrintable(dialog_->fault(3)));
        QVERIFY(!dialog_->fault(4).isEmpty());
        QVERIFY2(dialog_->fault(5).contains(QStringLiteral(".led")), qPrintable(dialog_->fault(5)));
        QVERIFY(dialog_->statusLine()->text().contains(QStringLiteral("4 would not play")));
        QVERIFY(dialog_->list()->item(2)->toolTip().contains(QStringLiteral("would not play")));
        QVERIFY(dialog_->modified());

        // No line names notes.txt: nothing is written while it is listed.
        const QString pat = at("show.pat");
        QVERIFY(!dialog_->saveTo(pat));
        QVERIFY(!QFile::exists(pat));
        dialog_->list()->setCurrentRow(5);
        dialog_->removeSelected();

        // The rest may be saved (a file may be missing only for now), each
        // entry relative to the playlist's folder.
        QVERIFY(dialog_->saveTo(pat));
        QVERIFY(!dialog_->modified());
        const std::vector<std::string> expected{"walk", "clips/run", "missing", "short", "garbled"};
        QCOMPARE(readBack(pat), expected);
        QCOMPARE(readBytes(pat).substr(0, 6), std::string("walk\r\n"));
        // Each entry leads the slideshow back to the file that was added.
        for (std::size_t i = 0; i < expected.size(); ++i)
            QCOMPARE(QString::fromStdString(slidePath(pat.toStdString(), expected[i] + ".led")),
                     QFileInfo(dialog_->list()->item(static_cast<int>(i))->toolTip().section(QLatin1Char('\n'), 0, 0))
                         .absoluteFilePath());

        // A file that turns up later plays: checking again clears its mark.
        writeBytes(at("missing.led"), oneFrame(false));
        QCOMPARE(dialog_->check(), 2);
        QVERIFY(dialog_->fault(2).isEmpty());
    }

    // A list written by hand opens with its lines as they are; saved in
    // another folder, relative entries follow it, the rest stay whole paths.
    void opensAndMovesIntoAnotherFolder() {
        const QString absolute = at("walk");
        writeBytes(at("hand.pat"), "clips\\run\r\n" + absolute.toStdString() + "\nwalk");
        QVERIFY(dialog_->openPlaylist(at("hand.pat")));
        QCOMPARE(dialog_->entries(), (QStringList{QStringLiteral("clips\\run"), absolute, QStringLiteral("walk")}));
        QCOMPARE(dialog_->check(), 0);
        QVERIFY(!dialog_->modified());

        // Saved where it was, the lines stay as the user wrote them.
        QVERIFY(dialog_->saveTo(at("hand.pat")));
        QCOMPARE(readBack(at("hand.pat")), (std::vector<std::string>{"clips\\run", absolute.toStdString(), "walk"}));

        QVERIFY(dialog_->saveTo(at("clips/moved.pat")));
        QCOMPARE(readBack(at("clips/moved.pat")),
                 (std::vector<std::string>{"run", absolute.toStdString(), absolute.toStdString()}));
        QCOMPARE(dialog_->path(), at("clips/moved.pat"));

        QVERIFY(!dialog_->openPlaylist(at("no-such.pat")));
        QCOMPARE(dialog_->path(), at("clips/moved.pat"));
        QCOMPARE(dialog_->list()->count(), 3);
    }

    void reordersAndTakesDrops() {
        dialog_->addFiles({at("walk.led"), at("clips/run.led")});
        dialog_->list()->setCurrentRow(1);
        dialog_->moveSelected(-1);
        QCOMPARE(dialog_->list()->currentRow(), 0);
        dialog_->moveSelected(-1);  // already first
        QVERIFY(dialog_->saveTo(at("order.pat")));
        QCOMPARE(readBack(at("order.pat")), (std::vector<std::string>{"clips/run", "walk"}));

        // Files dropped from the desktop go where they are dropped.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(at("short.led")), QUrl::fromLocalFile(at("walk.led"))});
        QListWidget* list = dialog_->list();
        dialog_->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
        const QPoint onFirst = list->visualItemRect(list->item(0)).topLeft() + QPoint(4, 1);
        QDragEnterEvent enter(onFirst, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(onFirst, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list->viewport(), &drop);
        QCOMPARE(dialog_->entries(), (QStringList{QStringLiteral("short"), QStringLiteral("walk"),
                                                  QStringLiteral("clips/run"), QStringLiteral("walk")}));
        QVERIFY(!dialog_->fault(0).isEmpty());
        QVERIFY(dialog_->modified());
    }

    // Play saves what changed and starts the slideshow of that file; a list
    // with a marked entry does not start.
    void plays() {
        dialog_->addFiles({at("walk.led"), at("missing.led")});
        dialog_->saveTo(at("p.pat"));
        dialog_->play();
        QVERIFY(played_.empty());
        QVERIFY(dialog_->statusLine()->text().contains(QStringLiteral("would not play")));

        dialog_->list()->setCurrentRow(1);
        dialog_->removeSelected();
        QVERIFY(dialog_->modified());
        dialog_->play();
        QCOMPARE(played_, (std::vector<std::string>{at("p.pat").toStdString()}));
        QVERIFY(!dialog_->modified());
        QCOMPARE(readBack(at("p.pat")), (std::vector<std::string>{"walk"}));

        playAnswer_ = false;
        dialog_->play();
        QCOMPARE(played_.size(), std::size_t{2});
        QVERIFY(dialog_->findChild<QLabel*>(QStringLiteral("note"))->text().contains(QStringLiteral("no show")));

        dialog_->newPlaylist();
        dialog_->play();
        QCOMPARE(played_.size(), std::size_t{2});
    }

private:
    QString at(const QString& name) const { return QDir(dir_->path()).filePath(name); }

    QTemporaryDir config_;
    std::unique_ptr<QTemporaryDir> dir_;
    PosixFiles files_;
    std::unique_ptr<PlaylistDialog> dialog_;
    std::vector<std::string> played_;
    bool playAnswer_ = true;
};

QTEST_MAIN(PlaylistDialogTest)
#include "playlist_dialog_test.moc"
