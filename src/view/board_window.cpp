#include "view/board_window.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadialGradient>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "conversion/convert_options.h"
#include "grid/report_line.h"
#include "convert/convert_job.h"
#include "view/message_line.h"

namespace lampgrid::view {

namespace {

const QColor kDark(93, 36, 36);     // an unlit LED, as the buttons' art draws it
const QColor kLit(229, 57, 53);     // a lit one
const QColor kBoard(24, 24, 26);
const QString kNoBoard = QStringLiteral("no board connected: showing the port output");

QColor mix(const QColor& a, const QColor& b, qreal t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

QSettings settings() { return QSettings(QStringLiteral("lampgrid"), QStringLiteral("lampgrid")); }

// The formats "Export…" offers, as the save dialog lists them.
struct ExportFormat {
    FileFormat format;
    const char* suffix;
    const char* filter;
};
constexpr ExportFormat kExportFormats[] = {
    {FileFormat::Gif, "gif", "Animated GIF (*.gif)"},
    {FileFormat::Png, "png", "PNG sprite sheet (*.png)"},
    {FileFormat::H, "h", "C header (*.h)"},
    {FileFormat::C, "c", "C source (*.c)"},
    {FileFormat::Led, "led", "LED animation (*.led)"},
    {FileFormat::Fseq, "fseq", "Light-show sequence (*.fseq)"},
};

bool exportable(const std::optional<FileFormat>& format) {
    return format && std::any_of(std::begin(kExportFormats), std::end(kExportFormats),
                                 [&](const ExportFormat& f) { return f.format == *format; });
}

}  // namespace

LedArea::LedArea(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(16 * 6, 16 * 6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void LedArea::setLevels(const std::array<std::uint8_t, kCells>& levels) {
    if (levels == levels_) return;
    levels_ = levels;
    update();
}

qreal LedArea::pitch() const { return std::min(width(), height()) / 16.0; }

QPointF LedArea::origin() const {
    const qreal side = 16 * pitch();
    return QPointF((width() - side) / 2, (height() - side) / 2);
}

QPointF LedArea::ledCentre(int cell) const {
    const qreal p = pitch();
    return origin() + QPointF((cell % kSide + 0.5) * p, (cell / kSide + 0.5) * p);
}

namespace {

constexpr qreal kGlowRadius = 0.95;  // in LED pitches
constexpr qreal kLensRadius = 0.34;

void drawGlow(QPainter& painter, QPointF centre, qreal pitch, qreal t) {
    QRadialGradient glow(centre, pitch * kGlowRadius);
    glow.setColorAt(0.0, QColor(255, 70, 50, qRound(150 * t)));
    glow.setColorAt(0.45, QColor(255, 40, 30, qRound(60 * t)));
    glow.setColorAt(1.0, QColor(255, 30, 20, 0));
    painter.setBrush(glow);
    painter.drawEllipse(centre, pitch * kGlowRadius, pitch * kGlowRadius);
}

void drawLens(QPainter& painter, QPointF centre, qreal pitch, qreal t) {
    const qreal r = pitch * kLensRadius;
    QRadialGradient lens(centre - QPointF(r * 0.3, r * 0.3), r * 1.3);
    const QColor body = mix(kDark, kLit, t);
    lens.setColorAt(0.0, mix(body, QColor(255, 225, 215), 0.45 * t));
    lens.setColorAt(0.5, body);
    lens.setColorAt(1.0, body.darker(130));
    painter.setBrush(lens);
    painter.drawEllipse(centre, r, r);
}

QPixmap sprite(qreal radius, qreal ratio, void (*draw)(QPainter&, QPointF, qreal, qreal), qreal pitch, qreal t) {
    const int side = static_cast<int>(std::ceil(2 * radius * ratio)) + 2;
    QPixmap pixmap(side, side);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal middle = side / ratio / 2;
    draw(painter, QPointF(middle, middle), pitch, t);
    return pixmap;
}

}  // namespace

void LedArea::prepareSprites(qreal p, qreal ratio) {
    if (p == spritePitch_ && ratio == spriteRatio_) return;
    for (int step = 0; step <= kSteps; ++step) {
        const qreal t = static_cast<qreal>(step) / kSteps;
        glow_[static_cast<std::size_t>(step)] = sprite(p * kGlowRadius, ratio, drawGlow, p, t);
        lens_[static_cast<std::size_t>(step)] = sprite(p * kLensRadius, ratio, drawLens, p, t);
    }
    spritePitch_ = p;
    spriteRatio_ = ratio;
}

void LedArea::paintEvent(QPaintEvent*) {
    ++paints_;
    QPainter painter(this);
    painter.fillRect(rect(), kBoard);
    const qreal p = pitch();
    if (p <= 0) return;
    prepareSprites(p, devicePixelRatioF());
    auto at = [this](int cell, const QPixmap& pixmap) {
        const QSizeF size = pixmap.deviceIndependentSize();
        return ledCentre(cell) - QPointF(size.width() / 2, size.height() / 2);
    };
    // The glow of every lit LED first, so that no glow covers a neighbour's lens.
    for (int c = 0; c < kCells; ++c) {
        const int step = (levels_[static_cast<std::size_t>(c)] * kSteps + 127) / 255;
        if (step == 0) continue;
        const QPixmap& glow = glow_[static_cast<std::size_t>(step)];
        painter.drawPixmap(at(c, glow), glow);
    }
    for (int c = 0; c < kCells; ++c) {
        const int step = (levels_[static_cast<std::size_t>(c)] * kSteps + 127) / 255;
        const QPixmap& lens = lens_[static_cast<std::size_t>(step)];
        painter.drawPixmap(at(c, lens), lens);
    }
}

BoardWindow::BoardWindow(BoardTap& tap, QWidget* parent) : QWidget(parent, Qt::Window), tap_(tap) {
    setWindowTitle(QStringLiteral("LED board"));
    leds_ = new LedArea(this);
    source_ = new QLabel(kNoBoard, this);
    message_ = new MessageLine(this);
    for (QLabel* line : {source_, message_}) {
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->setMinimumWidth(1);  // a long line never widens the window
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    // A report is shown whole: it takes as many lines as it needs.
    message_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(leds_, 1);
    // The board's source, with the "Network" show's button beside it (the
    // row of buttons below is full).
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(source_, 1);
    layout->addLayout(sourceRow);
    layout->addWidget(message_);
    // The buttons' row; the Outputs dialog puts its button here too.
    auto* foot = new QHBoxLayout;
    foot->setObjectName(QStringLiteral("foot"));
    foot->addStretch(1);
    export_ = new QPushButton(QStringLiteral("Export…"), this);
    export_->setFocusPolicy(Qt::NoFocus);
    export_->setToolTip(QStringLiteral("Save the animation as a GIF, a PNG sprite sheet, C code, a .led file or an .fseq sequence"));
    export_->setEnabled(false);
    connect(export_, &QPushButton::clicked, this, &BoardWindow::chooseExport);
    foot->addWidget(export_);
    network_ = new QPushButton(QStringLiteral("Network"), this);
    network_->setFocusPolicy(Qt::NoFocus);
    network_->setToolTip(QStringLiteral("Show the pictures of the network inputs (N)"));
    network_->setEnabled(false);
    connect(network_, &QPushButton::clicked, this, [this] {
        if (startNetwork_) startNetwork_();
    });
    sourceRow->addWidget(network_);
    openKept_ = new QPushButton(QStringLiteral("Open kept work"), this);
    openKept_->setFocusPolicy(Qt::NoFocus);
    openKept_->setToolTip(QStringLiteral("Open the work that was not saved when the program last ended (Ctrl+Shift+R)"));
    openKept_->setEnabled(false);
    connect(openKept_, &QPushButton::clicked, this, [this] {
        if (openKeptAction_) openKeptAction_();
    });
    foot->addWidget(openKept_);
    layout->addLayout(foot);

    frames_.setTimerType(Qt::PreciseTimer);
    connect(&frames_, &QTimer::timeout, this, &BoardWindow::refresh);

    resize(360, 400);
    place_.restore();
    tap_.addObserver(this);
}

BoardWindow::~BoardWindow() { tap_.removeObserver(this); }

void BoardWindow::placeBeside(const QWidget& main) {
    if (place_.known()) return;
    const QRect beside = main.frameGeometry();
    QPoint at(beside.right() + 12, beside.top());
    if (const QScreen* screen = main.screen()) {
        const QRect room = screen->availableGeometry();
        // No room on the right: the left, and failing that wherever it fits.
        if (at.x() + width() > room.right()) at.setX(beside.left() - 12 - width());
        at = withinRoom(at, room, *this);
    }
    move(at);
}

void BoardWindow::setSource(const QString& device) { source_->setText(device.isEmpty() ? kNoBoard : device); }

void BoardWindow::portFound(const QString& device) {
    setSource(device);
    if (device.isEmpty()) {
        // Opened beside the main window, which keeps the keyboard.
        setAttribute(Qt::WA_ShowWithoutActivating, true);
        show();
        setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
}

void BoardWindow::showMessage(const QString& line) {
    // A report may come from a thread of the platform; the label is the window's.
    QPointer<QLabel> label = message_;
    QMetaObject::invokeMethod(message_, [label, line] {
        if (!label) return;
        label->setText(line);
        label->updateGeometry();
        label->setToolTip(line);
    });
}

void BoardWindow::setOpenKept(std::function<void()> open) {
    openKeptAction_ = std::move(open);
    openKept_->setEnabled(openKeptAction_ != nullptr);
}

void BoardWindow::keyPressEvent(QKeyEvent* event) {
    if (keysTo_) {
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                       static_cast<ushort>(event->count()));
        QCoreApplication::sendEvent(keysTo_, &copy);
        if (copy.isAccepted()) {
            event->accept();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void BoardWindow::toggle() {
    if (isVisible()) {
        hide();
    } else {
        show();
        raise();
    }
}

void BoardWindow::attachToggleKey(QWidget* window) {
    // A shortcut is seen before any widget of that window gets the key.
    auto* key = new QShortcut(QKeySequence(Qt::Key_B), window);
    key->setContext(Qt::WindowShortcut);
    connect(key, &QShortcut::activated, this, &BoardWindow::toggle);
    if (window != this) attachToggleKey(this);
}

void BoardWindow::refresh() {
    const std::int64_t now = tap_.clock().monotonicNs();
    std::array<float, kCells> light{};
    const std::int64_t changed = tap_.readModel([&](const BoardModel& model) {
        model.brightness(kGlowWindowNs, now, light);
        return model.latestChangeNs();
    });
    std::array<std::uint8_t, kCells> levels{};
    for (std::size_t k = 0; k < kCells; ++k)
        levels[k] = static_cast<std::uint8_t>(
            std::lround(std::clamp(light[k], 0.0f, 1.0f) * LedArea::kSteps) * 255 / LedArea::kSteps);
    leds_->setLevels(levels);
    // Once the last change has left the window, the picture stands still.
    if (now - changed > kGlowWindowNs) frames_.stop();
}

void BoardWindow::scanCompleted(const std::bitset<kCells>&, std::int64_t) {}

void BoardWindow::boardWritten(std::int64_t) {
    if (!frames_.isActive() && isVisible()) frames_.start();
}

void BoardWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    frames_.setInterval(screenFrameMs(*this));
    refresh();
    const std::int64_t changed = tap_.readModel([](const BoardModel& model) { return model.latestChangeNs(); });
    if (tap_.clock().monotonicNs() - changed <= kGlowWindowNs) frames_.start();
}

void BoardWindow::hideEvent(QHideEvent* event) {
    frames_.stop();
    place_.save();
    QWidget::hideEvent(event);
}

void BoardWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    place_.moved();
}

void BoardWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place_.moved();
}

void BoardWindow::setExportSource(std::function<std::vector<std::uint8_t>()> frames, std::function<double()> fps,
                                  std::function<void(const std::string&)> report) {
    exportFrames_ = std::move(frames);
    exportFps_ = std::move(fps);
    exportReport_ = std::move(report);
    export_->setEnabled(exportFrames_ != nullptr);
}

void BoardWindow::reportExport(const std::string& line) {
    if (exportReport_) {
        exportReport_(line);
        return;
    }
    const std::string shown = reportLine(line);
    std::fprintf(stderr, "%s\n", shown.c_str());
    showMessage(QString::fromStdString(shown));
}

void BoardWindow::setNetworkShow(std::function<void()> start) {
    startNetwork_ = std::move(start);
    network_->setEnabled(startNetwork_ != nullptr);
}

bool BoardWindow::exportTo(const QString& path) {
    const std::string shown = path.toStdString();
    const std::string file = QFile::encodeName(path).toStdString();
    const std::optional<FileFormat> format = formatOfExtension(file);
    if (!exportFrames_) {
        reportExport("lampgrid: " + shown + ": not exported: there is no animation to export");
        return false;
    }
    if (!exportable(format)) {
        reportExport("lampgrid: " + shown + ": not exported: the name must end in .gif, .png, .h, .c, .led or .fseq");
        return false;
    }
    // lampgrid-convert's defaults for the format; only the rate is the
    // editor's own, as its speed stands now.
    ConvertOptions options;
    options.output = file;
    options.to = *format;
    options.name = cNameFromPath(file);
    if (exportFps_) {
        const double fps = exportFps_();
        if (fps > 0) options.fps = std::clamp(fps, 0.1, 100.0);
    }
    const std::vector<std::uint8_t> store = exportFrames_();
    const std::vector<std::uint16_t> durations = exportDurations_ ? exportDurations_() : std::vector<std::uint16_t>{};
    if (const auto failure = writeFrames(options, store, &durations)) {
        const std::string where = failure->file == file ? shown : failure->file;
        reportExport("lampgrid: " + where + ": not exported: " + failure->reason);
        return false;
    }
    const std::size_t frames = store.size() / static_cast<std::size_t>(kCells);
    reportExport("lampgrid: exported " + std::to_string(frames) + (frames == 1 ? " frame to " : " frames to ") + shown);
    return true;
}

void BoardWindow::chooseExport() {
    if (!exportFrames_) return;
    QString folder = settings().value(QStringLiteral("export/folder")).toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        folder = !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
    }
    QStringList filters;
    for (const ExportFormat& f : kExportFormats) filters << QString::fromLatin1(f.filter);
    // Opened, not executed: no event loop of its own, so the refresh loop of
    // "LPT on" and the main window go on while it is open.
    auto* dialog = new QFileDialog(this, QStringLiteral("Export the animation"), folder,
                                   filters.join(QStringLiteral(";;")));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QString::fromLatin1(kExportFormats[0].suffix));
    dialog->selectFile(QStringLiteral("animation.") + QString::fromLatin1(kExportFormats[0].suffix));
    connect(dialog, &QFileDialog::filterSelected, dialog, [dialog](const QString& filter) {
        for (const ExportFormat& f : kExportFormats)
            if (filter == QLatin1String(f.filter)) dialog->setDefaultSuffix(QString::fromLatin1(f.suffix));
    });
    connect(dialog, &QFileDialog::fileSelected, this, [this, dialog](QString path) {
        // A name typed with another extension still gets the chosen filter's.
        if (!exportable(formatOfExtension(QFile::encodeName(path).toStdString())))
            path += QLatin1Char('.') + dialog->defaultSuffix();
        settings().setValue(QStringLiteral("export/folder"), QFileInfo(path).absolutePath());
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        exportTo(path);
        QGuiApplication::restoreOverrideCursor();
    });
    dialog->open();
}

}  // namespace lampgrid::view
