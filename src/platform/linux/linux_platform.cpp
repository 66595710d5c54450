#include "platform/linux/linux_platform.h"

#include <time.h>
#include <unistd.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/linux/gpio_port.h"
#include "grid/report_line.h"
#include "platform/linux/board_supervisor.h"
#include "platform/linux/termination.h"

namespace lampgrid {

namespace {

void toStandardError(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

std::string lockPathFor(const std::string& given) {
    if (!given.empty()) return given;
    const std::string folder = defaultLockFolder();
    return folder.empty() ? std::string() : folder + "/lampgrid.lock";
}

}  // namespace

std::string workingFolderFor(const std::string& programFolder, bool programFolderWritable,
                             const std::string& home) {
    return programFolderWritable || home.empty() ? programFolder : home;
}

LinuxPlatform::LinuxPlatform() : LinuxPlatform(Options{}) {}

LinuxPlatform::LinuxPlatform(Options options)
    : report_([this, to = options.report ? std::move(options.report) : Report(toStandardError)](
                  const std::string& line) {
          // Whatever the line quotes from outside shows as text, on one line.
          const std::string shown = reportLine(line);
          to(shown);
          if (listener_) listener_(shown);
      }),
      events_(sync_, report_),
      timers_(sync_),
      port_(options.device ? *options.device
                           : portDeviceFor(options.portPath.empty() ? ppdevPath() : options.portPath),
            options.portPath.empty() ? ppdevPath() : options.portPath, report_, options.rowWatchdog),
      refresh_(report_),
      audio_(loadSoundCapture(report_)),
      lock_(lockPathFor(options.lockPath)),
      random_(std::random_device{}()) {
    if (options.claimedPort >= 0) {
        port_.adoptClaimed(options.claimedPort);
        port_.shareState(supervisedBoardState());
    }
    // Once the way out has darkened the board for good, the scans end.
    refresh_.setHalted([this] { return port_.ended(); });
    port_.setOnFirstOpen(termination::armExitHandlers);
    termination::setBoard(&port_);
    termination::install();
}

LinuxPlatform::~LinuxPlatform() {
    termination::setBeforeEnd(nullptr);
    termination::setBoard(nullptr);
}

void LinuxPlatform::setBeforeEnd(std::function<void()> beforeEnd) {
    beforeEnd_ = std::move(beforeEnd);
    termination::setBeforeEnd(beforeEnd_);
}

std::optional<std::array<std::uint32_t, kCells>> LinuxPlatform::fittedPicture() {
    // The clipboard belongs to a graphical application; without one there is none.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return std::nullopt;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return std::nullopt;
    QImage image;
    if (data->hasImage()) {
        image = qvariant_cast<QImage>(data->imageData());
    } else if (data->hasUrls() && data->urls().size() == 1 && data->urls().front().isLocalFile()) {
        // A picture file copied in a file manager comes as its name.
        if (auto decoded = pictures_.load(QFile::encodeName(data->urls().front().toLocalFile()).toStdString())) {
            image = QImage(decoded->width, decoded->height, QImage::Format_RGB32);
            for (int y = 0; y < decoded->height; ++y)
                for (int x = 0; x < decoded->width; ++x)
                    image.setPixel(x, y, 0xFF000000u | decoded->pixels[static_cast<std::size_t>(y) * decoded->width + x]);
        }
    }
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return std::nullopt;
    return cellPixels(fittedIntoCells(image));
}

Platform LinuxPlatform::platform() {
    return bundle(pictures_, files_);
}

void LinuxPlatform::setSink(EventSink* sink) { timers_.setSink(sink); }

void LinuxPlatform::setSync(std::function<void()> sync) { sync_.set(std::move(sync)); }

void LinuxPlatform::setDialogParent(QWidget* parent) { dialogs_.setParent(parent); }

void LinuxPlatform::setOnEndSignal(std::function<void()> onEnd) { termination::setEndHandler(std::move(onEnd)); }

void LinuxPlatform::setOnExit(std::function<void()> onExit) { termination::setExitHandler(std::move(onExit)); }

void LinuxPlatform::clearColumns() { termination::clearColumns(port_); }

TimeOfDay LinuxPlatform::localTime() {
    const time_t now = ::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec};
}

double LinuxPlatform::uniform() { return static_cast<double>(random_() >> 11) * 0x1.0p-53; }

std::string LinuxPlatform::programFolder() {
    return QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
}

void LinuxPlatform::setWorkingDirectory(const std::string& folder) {
    std::string target = folder;
    if (folder == programFolder()) {
        const char* home = std::getenv("HOME");
        target = workingFolderFor(folder, ::access(folder.c_str(), W_OK) == 0, home ? home : "");
    }
    // Nothing to say when it fails: relative names then keep meaning what
    // they meant at start.
    [[maybe_unused]] const int r = ::chdir(target.c_str());
}

std::string LinuxPlatform::keptWorkFolder() { return keptWorkFolderFromEnvironment(); }

std::string LinuxPlatform::dateTimeStamp() {
    const time_t now = ::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

void LinuxPlatform::endProgram(int status) {
    if (beforeEnd_) beforeEnd_();
    termination::endNow(termination::endStatus(status));
}

}  // namespace lampgrid
