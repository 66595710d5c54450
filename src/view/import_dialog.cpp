/*
 * Builds the import dialog and keeps a looping preview of what the chosen file turns into.
 * Changing the path or an option leads to preview(), which converts the file through pictures_,
 * stores the result in frames_, and sets the status line and the Import button to match.
 * showFrame() and step() then take turns with a single-shot timer to play frames_. An empty
 * frames_ means that nothing importable is at hand, which importNow() relies on. The import itself
 * hands over the path and options, not the previewed frames, so both must be read from the same
 * widgets.
 */
#include "view/import_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <algorithm>

#include "grid/grid.h"
#include "view/board_window.h"

namespace lampgrid::view {

namespace {

// Returns a fresh object for each use. QSettings cannot be copied, so this depends on the returned
// temporary being constructed in place.
QSettings settings() { return QSettings(QStringLiteral("lampgrid"), QStringLiteral("lampgrid")); }

// A remembered folder that has since been removed is passed over, then the pictures folder is
// tried, then the home folder.
QString startFolder() {
    const QString kept = settings().value(QStringLiteral("import/folder")).toString();
    if (!kept.isEmpty() && QFileInfo(kept).isDir()) return kept;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !pictures.isEmpty() && QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

}  // namespace

// The initial choices are set before the signals are connected, so no preview runs while widgets
// it uses are still missing. The call at the end then sets the empty state once all exist.
ImportDialog::ImportDialog(Pictures& pictures,
                           std::function<bool(const std::string&, const std::vector<std::string>&)> import,
                           QWidget* parent)
    : QDialog(parent), pictures_(pictures), importFn_(std::move(import)) {
    setWindowTitle(QStringLiteral("Import frames"));
    setModal(false);

    path_ = new QLineEdit(this);
    path_->setPlaceholderText(QStringLiteral("an animated GIF, a sprite sheet or a picture"));
    auto* choose = new QPushButton(QStringLiteral("Choose…"), this);
    // Push buttons in a QDialog are auto-default and would take over the Enter key while focused;
    // switching that off here and on Cancel leaves Enter to Import.
    choose->setAutoDefault(false);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(path_, 1);
    fileRow->addWidget(choose);

    asIs_ = new QRadioButton(QStringLiteral("as it is: 16 × 16 pictures only"), this);
    fit_ = new QRadioButton(QStringLiteral("fit: scaled to 16 × 16, centred (--fit)"), this);
    crop_ = new QRadioButton(QStringLiteral("crop: the top-left 16 × 16 (--crop)"), this);
    // Radio buttons with the same parent exclude one another, so without two groups choosing a
    // size would clear the choice of light or dark cells.
    auto* placement = new QButtonGroup(this);
    for (QRadioButton* b : {asIs_, fit_, crop_}) placement->addButton(b);
    fit_->setChecked(true);
    sheet_ = new QCheckBox(QStringLiteral("a sprite sheet: cut into 16 × 16 tiles (--sheet)"), this);
    dark_ = new QRadioButton(QStringLiteral("dark pixels light a cell (grey below 128)"), this);
    light_ = new QRadioButton(QStringLiteral("light pixels light a cell (grey 128 and more, --lit light)"), this);
    auto* lit = new QButtonGroup(this);
    lit->addButton(dark_);
    lit->addButton(light_);
    dark_->setChecked(true);

    auto* placeBox = new QVBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(asIs_), static_cast<QWidget*>(fit_), static_cast<QWidget*>(crop_),
                       static_cast<QWidget*>(sheet_)})
        placeBox->addWidget(w);
    auto* litBox = new QVBoxLayout;
    litBox->addWidget(dark_);
    litBox->addWidget(light_);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("File:"), fileRow);
    form->addRow(QStringLiteral("Size:"), placeBox);
    form->addRow(QStringLiteral("Cells:"), litBox);

    leds_ = new LedArea(this);
    leds_->setFixedSize(192, 192);
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    status_->setObjectName(QStringLiteral("status"));
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* middle = new QHBoxLayout;
    middle->addLayout(form, 1);
    middle->addWidget(leds_, 0, Qt::AlignTop);

    import_ = new QPushButton(QStringLiteral("Import"), this);
    import_->setDefault(true);
    import_->setToolTip(QStringLiteral("Insert the frames after the current frame"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);
    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    foot->addWidget(import_);
    foot->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(middle);
    layout->addWidget(status_);
    layout->addLayout(foot);

    connect(choose, &QPushButton::clicked, this, &ImportDialog::chooseFile);
    // Emitted on Enter or when the field loses focus, so a half-typed path is not converted at
    // every key.
    connect(path_, &QLineEdit::editingFinished, this, &ImportDialog::preview);
    // Of two radio buttons the one that went on makes the preview.
    for (QRadioButton* b : {asIs_, fit_, crop_, dark_, light_})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on) preview();
        });
    // A sheet is cut into tiles, never scaled.
    connect(sheet_, &QCheckBox::toggled, this, [this](bool on) {
        // An exclusive group does not let its checked button simply be cleared, so another one is
        // checked to turn "fit" off. Clearing the sheet box enables "fit" again but does not
        // select it.
        if (on && fit_->isChecked()) asIs_->setChecked(true);
        fit_->setEnabled(!on);
        preview();
    });
    connect(import_, &QPushButton::clicked, this, &ImportDialog::importNow);
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);

    player_.setSingleShot(true);
    connect(&player_, &QTimer::timeout, this, &ImportDialog::step);
    preview();
}

void ImportDialog::showImport(int intervalMs) {
    // At least 1 ms, since a timer of 0 would fire on every pass of the event loop.
    intervalMs_ = std::max(intervalMs, 1);
    show();
    raise();
    activateWindow();
    if (path_->text().isEmpty()) chooseFile();
    else preview();
}

// Setting the text from code does not emit editingFinished, so the preview is asked for here.
void ImportDialog::setFile(const QString& path) {
    path_->setText(path);
    preview();
}

QString ImportDialog::file() const { return path_->text(); }

// "As it is" and dark cells are the defaults and add nothing. A sheet with crop and light cells
// gives --sheet, --crop, --lit, light: the last option and its value are separate entries.
std::vector<std::string> ImportDialog::options() const {
    std::vector<std::string> o;
    if (sheet_->isChecked()) o.push_back("--sheet");
    if (fit_->isChecked()) o.push_back("--fit");
    if (crop_->isChecked()) o.push_back("--crop");
    if (light_->isChecked()) {
        o.push_back("--lit");
        o.push_back("light");
    }
    return o;
}

bool ImportDialog::preview() {
    // The old playback stops and its frames go first, so a refusal below leaves neither a running
    // timer nor stale frames.
    player_.stop();
    frames_ = {};
    shown_ = 0;
    leds_->setLevels({});
    const QString path = path_->text();
    if (path.isEmpty()) {
        status_->setText(QStringLiteral("Choose a picture file."));
        import_->setEnabled(false);
        return false;
    }
    std::string refusal;
    // Override cursors stack, so each one set needs its own restore before any return.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<PictureFrames> made = pictures_.importFrames(QFile::encodeName(path).toStdString(), options(), refusal);
    QGuiApplication::restoreOverrideCursor();
    if (!made || made->durations.empty()) {
        status_->setText(QStringLiteral("Not importable: %1")
                             .arg(made ? QStringLiteral("it holds no frames") : QString::fromStdString(refusal)));
        import_->setEnabled(false);
        return false;
    }
    frames_ = std::move(*made);
    const std::size_t count = frames_.durations.size();
    std::int64_t ms = 0;
    // A duration of 0 means the frame has none of its own: 100, 0 and 50 with an interval of 301
    // make 451 ms.
    for (std::uint16_t d : frames_.durations) ms += d != 0 ? d : intervalMs_;
    status_->setText(QStringLiteral("%1 %2, %3 ms in all, inserted after the current frame")
                         .arg(count)
                         .arg(count == 1 ? QStringLiteral("frame") : QStringLiteral("frames"))
                         .arg(ms));
    import_->setEnabled(true);
    showFrame(0);
    return true;
}

void ImportDialog::showFrame(int index) {
    const std::size_t count = frames_.durations.size();
    // Each frame takes kCells entries in one flat array, frame n starting at n * kCells. If there
    // are too few for all the frames, nothing is drawn and playback does not start.
    if (count == 0 || frames_.cells.size() < count * kCells) return;
    shown_ = index;
    std::array<std::uint8_t, kCells> levels{};
    const std::uint8_t* cells = frames_.cells.data() + static_cast<std::size_t>(index) * kCells;
    for (std::size_t c = 0; c < kCells; ++c) levels[c] = cells[c] == 1 ? 255 : 0;
    leds_->setLevels(levels);
    if (count > 1) {
        const std::uint16_t own = frames_.durations[static_cast<std::size_t>(index)];
        // Runs once for this frame's own time; step() comes back here to start it for the next. A
        // single frame needs no timer.
        player_.start(own != 0 ? own : intervalMs_);
    }
}

void ImportDialog::step() {
    const int count = static_cast<int>(frames_.durations.size());
    // Wraps round at the end: with 3 frames, 2 is followed by (2 + 1) % 3 = 0.
    if (count > 1) showFrame((shown_ + 1) % count);
}

bool ImportDialog::importNow() {
    // Without frames the preview is tried once more, and its status line then gives the reason for
    // a failure.
    if (frames_.durations.empty() && !preview()) return false;
    // An unset import function counts as a refusal. The dialog then stays open with its preview
    // still playing.
    if (!importFn_ || !importFn_(QFile::encodeName(path_->text()).toStdString(), options())) {
        status_->setText(QStringLiteral("Not imported: frames go in only while no show runs and the matrix is on, "
                                        "and up to the largest animation the editor holds"));
        return false;
    }
    player_.stop();
    hide();
    return true;
}

void ImportDialog::chooseFile() {
    auto* dialog = new QFileDialog(this, QStringLiteral("Import frames from a picture"),
                                   path_->text().isEmpty() ? startFolder() : QFileInfo(path_->text()).absolutePath(),
                                   QStringLiteral("Pictures (*.gif *.png *.bmp *.jpg *.jpeg *.webp);;All files (*)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        settings().setValue(QStringLiteral("import/folder"), QFileInfo(path).absolutePath());
        setFile(path);
    });
    // Returns at once, so the choice arrives later through fileSelected, and the dialog must live
    // on the heap and delete itself on closing.
    dialog->open();
}

}  // namespace lampgrid::view
