// lampgrid-convert: animations to and from GIFs, PNG sheets and C arrays,
// and scrolling text, on the editor's own .led reader and writer.
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "conversion/convert_options.h"
#include "convert/convert_job.h"
#include "platform/files/posix_files.h"

namespace {

// Qt's own warnings (a missing runtime folder and the like) are not the
// user's business: standard error carries only the tool's one line, or
// Qt's reason when it cannot go on at all.
void quiet(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) std::fprintf(stderr, "lampgrid-convert: %s\n", message.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const lampgrid::ParsedCommand command = lampgrid::parseConvertCommand(args);
    if (!command.options) {
        // Something that is not a regular file is said to be that, not to
        // be of an unknown format.
        if (!command.unknownInput.empty()) {
            lampgrid::PosixFiles files;
            std::string refusal;
            if (!files.openForReading(command.unknownInput, refusal)) {
                std::fprintf(stderr, "lampgrid-convert: %s: %s\n", command.unknownInput.c_str(), refusal.c_str());
                return 1;
            }
        }
        std::fprintf(stderr, "lampgrid-convert: %s\n", command.error.c_str());
        return 2;
    }
    if (command.options->version) {
        std::fputs("lampgrid-convert " LAMPGRID_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (command.options->help) {
        std::fputs(lampgrid::convertUsage().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // A command-line tool: fonts are needed, a display is not, whatever the
    // session would choose (a platform set for the desktop fails over ssh).
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(quiet);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    if (const auto failure = lampgrid::runConversion(*command.options)) {
        std::fprintf(stderr, "lampgrid-convert: %s: %s\n", failure->file.c_str(), failure->reason.c_str());
        return 1;
    }
    return 0;
}
