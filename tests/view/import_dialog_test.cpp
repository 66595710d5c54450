// "Import frames…" on Qt's offscreen platform, over a picture source that
// says what it was asked for: the options the dialog's choices make, the
// preview of what they give, and the import handed the same.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <string>
#include <vector>

#include "grid/grid.h"
#include "view/board_window.h"
#include "view/import_dialog.h"

using namespace lampgrid;
using lampgrid::view::ImportDialog;

namespace {

using Options = std::vector<std::string>;

// Frames as the converter would make them, told apart by their first cells:
// "walk.gif" has three frames (cell k lit in frame k; "--lit light" lights
// every other cell instead), delays 100, none and 250 ms; "big.png" is 20 ×
// 20 and needs --fit or --crop; anything else is refused.
class ScriptedPictures final : public Pictures {
public:
    std::optional<RgbImage> decode(const std::vector<std::uint8_t>&, const std::string&, std::string&) override {
        return std::nullopt;
    }
    std::optional<PictureFrames> importFrames(const std::string& path, const Options& options,
                                              std::string& refusal) override {
        asked.push_back(options);
        const bool light = std::find(options.begin(), options.end(), "light") != options.end();
        PictureFrames frames;
        if (path.ends_with("walk.gif")) {
            frames.cells.assign(3 * kCells, light ? 1 : 0);
            for (int k = 0; k < 3; ++k) frames.cells[static_cast<std::size_t>(k * kCells + k)] = light ? 0 : 1;
            frames.durations = {100, 0, 250};
            return frames;
        }
        if (path.ends_with("big.png")) {
            const bool placed = std::find(options.begin(), options.end(), "--fit") != options.end() ||
                                std::find(options.begin(), options.end(), "--crop") != options.end();
            if (!placed) {
                refusal = "it is 20 x 20 pixels, not 16 x 16";
                return std::nullopt;
            }
            frames.cells.assign(kCells, 1);
            frames.durations = {0};
            return frames;
        }
        refusal = "it is no picture";
        return std::nullopt;
    }
    bool saveBmp(const std::string&, const RgbImage&) override { return false; }
    bool createFolder(const std::string&) override { return false; }

    std::vector<Options> asked;
};

}  // namespace

class ImportDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(config_.isValid());
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    }

    void init() {
        pictures_.asked.clear();
        imported_.clear();
        answer_ = true;
        dialog_ = std::make_unique<ImportDialog>(
            pictures_,
            [this](const std::string& path, const Options& options) {
                imported_.emplace_back(path, options);
                return answer_;
            },
            nullptr);
    }

    void cleanup() { dialog_.reset(); }

    void choicesMakeTheConvertersOptions() {
        dialog_->setFile(QStringLiteral("/pictures/walk.gif"));
        // Fit is where the dialog starts: any picture goes in.
        QCOMPARE(pictures_.asked.back(), (Options{"--fit"}));
        dialog_->cropButton()->setChecked(true);
        QCOMPARE(pictures_.asked.back(), (Options{"--crop"}));
        dialog_->lightButton()->setChecked(true);
        QCOMPARE(pictures_.asked.back(), (Options{"--crop", "--lit", "light"}));
        dialog_->asIsButton()->setChecked(true);
        QCOMPARE(pictures_.asked.back(), (Options{"--lit", "light"}));
        // A sheet is cut, never scaled: fit is not offered with it.
        dialog_->fitButton()->setChecked(true);
        dialog_->sheetBox()->setChecked(true);
        QVERIFY(!dialog_->fitButton()->isEnabled());
        QVERIFY(dialog_->asIsButton()->isChecked());
        QCOMPARE(pictures_.asked.back(), (Options{"--sheet", "--lit", "light"}));
        dialog_->sheetBox()->setChecked(false);
        QVERIFY(dialog_->fitButton()->isEnabled());
        // One preview for each change, not one for each button that flipped.
        const std::size_t before = pictures_.asked.size();
        dialog_->cropButton()->setChecked(true);
        QCOMPARE(pictures_.asked.size(), before + 1);
    }

    void thePreviewPlaysTheFrames() {
        dialog_->showImport(300);
        dialog_->setFile(QStringLiteral("/pictures/walk.gif"));
        QCOMPARE(dialog_->previewFrames().durations.size(), std::size_t{3});
        QVERIFY(dialog_->statusLine()->text().startsWith(QStringLiteral("3 frames, 650 ms")));
        auto lit = [this](int cell) { return dialog_->previewArea()->levels()[static_cast<std::size_t>(cell)] == 255; };
        QCOMPARE(dialog_->previewFrame(), 0);
        QVERIFY(lit(0) && !lit(1));
        // Frame 1 after its 100 ms, frame 2 after the editor's 300.
        QTRY_COMPARE_WITH_TIMEOUT(dialog_->previewFrame(), 1, 1000);
        QVERIFY(lit(1) && !lit(0));
        QTRY_COMPARE_WITH_TIMEOUT(dialog_->previewFrame(), 2, 1000);
        // The rule of the cells shows at once.
        dialog_->lightButton()->setChecked(true);
        QCOMPARE(dialog_->previewFrame(), 0);
        QVERIFY(!lit(0) && lit(1));
        dialog_->hide();
    }

    void refusedFilesDoNotImport() {
        dialog_->asIsButton()->setChecked(true);
        dialog_->setFile(QStringLiteral("/pictures/big.png"));
        QVERIFY(dialog_->statusLine()->text().contains(QStringLiteral("not 16 x 16")));
        QVERIFY(!dialog_->importButton()->isEnabled());
        QVERIFY(!dialog_->importNow());
        QVERIFY(imported_.empty());
        dialog_->fitButton()->setChecked(true);
        QVERIFY(dialog_->importButton()->isEnabled());
        dialog_->setFile(QStringLiteral("/pictures/notes.txt"));
        QVERIFY(dialog_->statusLine()->text().contains(QStringLiteral("no picture")));
        QVERIFY(!dialog_->importButton()->isEnabled());
    }

    void importTakesWhatThePreviewShowed() {
        dialog_->showImport(300);
        dialog_->setFile(QStringLiteral("/pictures/walk.gif"));
        dialog_->lightButton()->setChecked(true);
        answer_ = false;
        QVERIFY(!dialog_->importNow());
        QVERIFY(dialog_->isVisible());
        QVERIFY(dialog_->statusLine()->text().startsWith(QStringLiteral("Not imported")));
        answer_ = true;
        dialog_->importButton()->click();
        QCOMPARE(imported_.size(), std::size_t{2});
        QCOMPARE(imported_.back().first, std::string("/pictures/walk.gif"));
        QCOMPARE(imported_.back().second, (Options{"--fit", "--lit", "light"}));
        QVERIFY(!dialog_->isVisible());
    }

private:
    QTemporaryDir config_;
    ScriptedPictures pictures_;
    std::unique_ptr<ImportDialog> dialog_;
    std::vector<std::pair<std::string, Options>> imported_;
    bool answer_ = true;
};

QTEST_MAIN(ImportDialogTest)
#include "import_dialog_test.moc"
