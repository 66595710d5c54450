// "Export…" in the "LED board" window on Qt's offscreen platform: the
// animation written through the converter's writer, read back with Qt's own
// decoders or by its text.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "convert/convert_job.h"
#include "platform/board/board_tap.h"
#include "platform/outputs/board_outputs.h"
#include "view/board_window.h"
#include "view/outputs_dialog.h"

using namespace lampgrid;
using lampgrid::view::BoardWindow;

namespace {

struct NowherePort final : PortIo {
    void write(std::uint32_t, std::uint8_t) override {}
};

struct StillClock final : Clock {
    std::int64_t monotonicNs() override { return 0; }
    TimeOfDay localTime() override { return {}; }
};

// Three frames a decoder can tell apart: frame k lights the cells of row k
// and the top-left cell; the last one also the bottom-right.
std::vector<std::uint8_t> threeFrames() {
    std::vector<std::uint8_t> store(3 * kCells, 0);
    for (int k = 0; k < 3; ++k) {
        std::uint8_t* f = store.data() + k * kCells;
        f[0] = 1;
        for (int c = 0; c < kSide; ++c) f[k * kSide + c] = 1;
    }
    store[3 * kCells - 1] = 1;
    return store;
}

}  // namespace

class BoardExportTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void theButtonSitsBesideOutputsAndWaitsForASource();
    void gifHasEveryFrameAtTheEditorsSpeed();
    void pngSheetCountsItsFrames();
    void cHeaderHoldsTheCellsNamedAfterTheFile();
    void ledReadsBackAsTheSameStore();
    void sequenceReadsBackAtTheEditorsSpeed();
    void takesTheStoreAsItIsAtTheMomentOfExport();
    void failuresSayWhyAndLeaveNoFile_data();
    void failuresSayWhyAndLeaveNoFile();
    void linesGoToTheReporterWhenOneIsGiven();
    void theDialogStartsInDocumentsThenWhereTheLastExportWent();
    void theDialogAddsTheChosenFormatsExtension();

private:
    QString path(const QString& name) const { return QDir(out_->path()).filePath(name); }
    QString message() const { return window_->messageLine()->text(); }

    QTemporaryDir config_;
    std::unique_ptr<QTemporaryDir> out_;
    NowherePort port_;
    StillClock clock_;
    std::unique_ptr<BoardTap> tap_;
    std::unique_ptr<BoardWindow> window_;
    std::vector<std::uint8_t> store_;
    double fps_ = 5.0;
};

void BoardExportTest::init() {
    QVERIFY(config_.isValid());
    out_ = std::make_unique<QTemporaryDir>();  // each case starts from an empty folder
    QVERIFY(out_->isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    QSettings(QStringLiteral("lampgrid"), QStringLiteral("lampgrid")).clear();
    tap_ = std::make_unique<BoardTap>(port_, clock_);
    window_ = std::make_unique<BoardWindow>(*tap_);
    store_ = threeFrames();
    fps_ = 5.0;
    window_->setExportSource([this] { return store_; }, [this] { return fps_; });
}

void BoardExportTest::cleanup() {
    window_.reset();
    tap_.reset();
}

void BoardExportTest::theButtonSitsBesideOutputsAndWaitsForASource() {
    BoardWindow fresh(*tap_);
    QPushButton* exportButton = fresh.exportButton();
    QVERIFY(exportButton);
    QCOMPARE(exportButton->text(), QStringLiteral("Export…"));
    QVERIFY(!exportButton->isEnabled());
    QVERIFY(!fresh.exportTo(path(QStringLiteral("nothing.gif"))));
    QVERIFY(!QFile::exists(path(QStringLiteral("nothing.gif"))));
    fresh.setExportSource([this] { return store_; }, [] { return 3.3; });
    QVERIFY(exportButton->isEnabled());

    outputs::BoardOutputs outputs({outputs::simulatorCid(), 0, nullptr});
    view::OutputsDialog dialog(outputs, &fresh);
    dialog.attachButton(fresh);
    QPushButton* outputsButton = nullptr;
    for (auto* b : fresh.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Outputs…")) outputsButton = b;
    QVERIFY(outputsButton);
    fresh.show();
    QVERIFY(QTest::qWaitForWindowExposed(&fresh));
    // One row at the foot, below the message line, Export… first.
    QCOMPARE(exportButton->geometry().center().y(), outputsButton->geometry().center().y());
    QVERIFY(exportButton->geometry().right() < outputsButton->geometry().left());
    QVERIFY(exportButton->geometry().top() > fresh.messageLine()->geometry().bottom());
    QVERIFY(outputsButton->geometry().right() <= fresh.width());
}

void BoardExportTest::gifHasEveryFrameAtTheEditorsSpeed() {
    const QString file = path(QStringLiteral("anim.gif"));
    QVERIFY(window_->exportTo(file));
    QCOMPARE(message(), QStringLiteral("lampgrid: exported 3 frames to ") + file);

    QImageReader reader(file);
    QCOMPARE(reader.format(), QByteArray("gif"));
    QVERIFY(reader.supportsAnimation());
    QCOMPARE(reader.imageCount(), 3);
    // The converter's default style: round LEDs, 8 pixels each.
    QCOMPARE(reader.size(), QSize(128, 128));
    for (int k = 0; k < 3; ++k) {
        const QImage frame = reader.read();
        QVERIFY2(!frame.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(reader.nextImageDelay(), 200);  // 5 frames a second
        // The centre of an LED is redder when it is lit.
        auto red = [&](int row, int col) { return qRed(frame.pixel(col * 8 + 4, row * 8 + 4)); };
        for (int row = 0; row < 3; ++row)
            QVERIFY2((red(row, 5) > red(4, 5) + 40) == (row == k), qPrintable(QStringLiteral("frame %1 row %2").arg(k).arg(row)));
        QCOMPARE(red(15, 15) > red(4, 5) + 40, k == 2);
    }
}

void BoardExportTest::pngSheetCountsItsFrames() {
    const QString file = path(QStringLiteral("sheet.PNG"));
    QVERIFY(window_->exportTo(file));
    QImageReader reader(file);
    QCOMPARE(reader.format(), QByteArray("png"));
    QCOMPARE(reader.text(QStringLiteral("Frames")), QStringLiteral("3"));
    const QImage sheet = reader.read();
    QVERIFY(!sheet.isNull());
    QCOMPARE(sheet.height(), 128);  // one row of tiles
    QVERIFY(sheet.width() >= 3 * 128);
}

void BoardExportTest::cHeaderHoldsTheCellsNamedAfterTheFile() {
    fps_ = 1000.0 / 301;  // the editor's speed at start-up
    const QString file = path(QStringLiteral("my anim-1.h"));
    QVERIFY(window_->exportTo(file));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY2(text.contains(QStringLiteral("const uint8_t my_anim_1[MY_ANIM_1_FRAMES][32]")), qPrintable(text.left(400)));
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("#define MY_ANIM_1_FRAMES\\s+3\\b"))));
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("#define MY_ANIM_1_FRAME_MS\\s+301\\b"))));

    // Rows from the top, left byte then right byte, bit 0 the leftmost cell.
    std::vector<int> bytes;
    const auto body = text.mid(text.lastIndexOf(QStringLiteral("my_anim_1[MY_ANIM_1_FRAMES][32]")));
    for (auto m = QRegularExpression(QStringLiteral("0x([0-9A-Fa-f]{2})")).globalMatch(body); m.hasNext();)
        bytes.push_back(m.next().captured(1).toInt(nullptr, 16));
    QCOMPARE(bytes.size(), std::size_t{96});
    std::vector<int> expected(96, 0);
    for (int k = 0; k < 3; ++k) {
        expected[static_cast<std::size_t>(k * 32)] |= 0x01;
        expected[static_cast<std::size_t>(k * 32 + k * 2)] = 0xFF;
        expected[static_cast<std::size_t>(k * 32 + k * 2 + 1)] = 0xFF;
    }
    expected[95] |= 0x80;
    QCOMPARE(bytes, expected);
}

void BoardExportTest::ledReadsBackAsTheSameStore() {
    const QString file = path(QStringLiteral("copy.led"));
    QVERIFY(window_->exportTo(file));
    ConvertOptions back;
    back.input = file.toStdString();
    back.from = FileFormat::Led;
    std::vector<std::uint8_t> read;
    const auto failure = readFrames(back, read);
    QVERIFY2(!failure, failure ? failure->reason.c_str() : "");
    QCOMPARE(read, store_);
}

void BoardExportTest::sequenceReadsBackAtTheEditorsSpeed() {
    fps_ = 20;
    const QString file = path(QStringLiteral("show.fseq"));
    QVERIFY(window_->exportTo(file));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.read(4) == "PSEQ");
    ConvertOptions back;
    back.input = file.toStdString();
    back.from = FileFormat::Fseq;
    std::vector<std::uint8_t> read;
    std::vector<std::uint16_t> durations;
    const auto failure = readFrames(back, read, &durations);
    QVERIFY2(!failure, failure ? failure->reason.c_str() : "");
    QCOMPARE(read, store_);
    QCOMPARE(durations, std::vector<std::uint16_t>(3, 50));  // a frame a step of 50 ms

    // The frames' own durations are the sequence's timing: steps of 50 ms,
    // read back frame for frame.
    window_->setExportDurations([] { return std::vector<std::uint16_t>{100, 0, 250}; });
    QVERIFY(window_->exportTo(file));
    QVERIFY(!readFrames(back, read, &durations));
    QCOMPARE(read.size(), std::size_t{8} * kCells);
    QCOMPARE(durations, std::vector<std::uint16_t>(8, 50));
    QVERIFY(std::equal(read.begin(), read.begin() + kCells, store_.begin()));
    QVERIFY(std::equal(read.begin() + 2 * kCells, read.begin() + 3 * kCells, store_.begin() + kCells));
    QVERIFY(std::equal(read.begin() + 7 * kCells, read.end(), store_.begin() + 2 * kCells));
}

void BoardExportTest::takesTheStoreAsItIsAtTheMomentOfExport() {
    QVERIFY(window_->exportTo(path(QStringLiteral("a.gif"))));
    store_.resize(7 * kCells, 1);
    fps_ = 25;
    QVERIFY(window_->exportTo(path(QStringLiteral("b.gif"))));
    QCOMPARE(message(), QStringLiteral("lampgrid: exported 7 frames to ") + path(QStringLiteral("b.gif")));
    QImageReader reader(path(QStringLiteral("b.gif")));
    QCOMPARE(reader.imageCount(), 7);
    QVERIFY(!reader.read().isNull());
    QCOMPARE(reader.nextImageDelay(), 40);
    QCOMPARE(QImageReader(path(QStringLiteral("a.gif"))).imageCount(), 3);
}

void BoardExportTest::failuresSayWhyAndLeaveNoFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("frames");
    QTest::newRow("folder that does not exist") << QStringLiteral("no-such-folder/anim.gif") << 3;
    QTest::newRow("header in a missing folder") << QStringLiteral("no-such-folder/anim.h") << 3;
    QTest::newRow("a format it does not write") << QStringLiteral("anim.bmp") << 3;
    QTest::newRow("no extension") << QStringLiteral("anim") << 3;
    QTest::newRow("an empty store") << QStringLiteral("anim.gif") << 0;
}

void BoardExportTest::failuresSayWhyAndLeaveNoFile() {
    QFETCH(QString, name);
    QFETCH(int, frames);
    store_.resize(static_cast<std::size_t>(frames * kCells));
    const QString file = path(name);
    QVERIFY(!window_->exportTo(file));
    const QString line = message();
    QVERIFY2(line.startsWith(QStringLiteral("lampgrid: ")) && line.contains(QStringLiteral("not exported: ")),
             qPrintable(line));
    QVERIFY2(!line.contains(QLatin1Char('\n')) && line.length() > 30, qPrintable(line));
    QVERIFY(!QFile::exists(file));
    // Nothing else left behind either: no temporary file, no folder made.
    QCOMPARE(QDir(out_->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

void BoardExportTest::linesGoToTheReporterWhenOneIsGiven() {
    std::vector<std::string> lines;
    window_->setExportSource([this] { return store_; }, [] { return 0.0; },
                             [&lines](const std::string& l) { lines.push_back(l); });
    window_->showMessage(QStringLiteral("before"));
    QVERIFY(window_->exportTo(path(QStringLiteral("r.gif"))));
    QVERIFY(!window_->exportTo(path(QStringLiteral("gone/r.gif"))));
    QCOMPARE(lines.size(), std::size_t{2});
    QCOMPARE(QString::fromStdString(lines[0]), QStringLiteral("lampgrid: exported 3 frames to ") + path(QStringLiteral("r.gif")));
    QVERIFY(QString::fromStdString(lines[1]).startsWith(QStringLiteral("lampgrid: ") + path(QStringLiteral("gone/r.gif"))));
    QCOMPARE(message(), QStringLiteral("before"));  // the reporter shows it, not the window behind its back
    // No usable rate: the converter's own default (3.3 a second, 30 hundredths).
    QImageReader reader(path(QStringLiteral("r.gif")));
    QVERIFY(!reader.read().isNull());
    QCOMPARE(reader.nextImageDelay(), 300);
}

namespace {

QFileDialog* openDialog(BoardWindow& window) {
    window.chooseExport();
    auto* dialog = window.findChild<QFileDialog*>();
    if (dialog) dialog->setOption(QFileDialog::DontUseNativeDialog);
    return dialog;
}

}  // namespace

void BoardExportTest::theDialogStartsInDocumentsThenWhereTheLastExportWent() {
    const QByteArray home = qgetenv("HOME");
    const QString fakeHome = path(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(fakeHome));
    qputenv("HOME", fakeHome.toLocal8Bit());
    // No Documents folder: the home folder.
    QFileDialog* dialog = openDialog(*window_);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);  // the main window stays usable
    QCOMPARE(QFileInfo(dialog->directory().absolutePath()).canonicalFilePath(), QFileInfo(fakeHome).canonicalFilePath());
    dialog->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!window_->findChild<QFileDialog*>());

    QVERIFY(QDir().mkpath(fakeHome + QStringLiteral("/Documents")));
    dialog = openDialog(*window_);
    QVERIFY(dialog);
    QCOMPARE(QFileInfo(dialog->directory().absolutePath()).canonicalFilePath(),
             QFileInfo(fakeHome + QStringLiteral("/Documents")).canonicalFilePath());
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    dialog->selectFile(elsewhere + QStringLiteral("/picked.gif"));
    static_cast<QDialog*>(dialog)->accept();  // the Save button
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(QImageReader(elsewhere + QStringLiteral("/picked.gif")).imageCount(), 3);
    QCOMPARE(message(), QStringLiteral("lampgrid: exported 3 frames to ") + elsewhere + QStringLiteral("/picked.gif"));

    dialog = openDialog(*window_);
    QVERIFY(dialog);
    QCOMPARE(QFileInfo(dialog->directory().absolutePath()).canonicalFilePath(), QFileInfo(elsewhere).canonicalFilePath());
    dialog->reject();
    qputenv("HOME", home);
}

void BoardExportTest::theDialogAddsTheChosenFormatsExtension() {
    QFileDialog* dialog = openDialog(*window_);
    QVERIFY(dialog);
    const QStringList filters = dialog->nameFilters();
    QCOMPARE(filters, (QStringList{QStringLiteral("Animated GIF (*.gif)"), QStringLiteral("PNG sprite sheet (*.png)"),
                                   QStringLiteral("C header (*.h)"), QStringLiteral("C source (*.c)"),
                                   QStringLiteral("LED animation (*.led)"), QStringLiteral("Light-show sequence (*.fseq)")}));
    dialog->selectNameFilter(filters[2]);
    emit dialog->filterSelected(filters[2]);  // as the dialog's own list does when the user picks it
    dialog->selectFile(path(QStringLiteral("typed")));
    static_cast<QDialog*>(dialog)->accept();  // the Save button
    QVERIFY(QFile::exists(path(QStringLiteral("typed.h"))));
    QVERIFY(!QFile::exists(path(QStringLiteral("typed"))));
}

QTEST_MAIN(BoardExportTest)
#include "board_export_test.moc"
