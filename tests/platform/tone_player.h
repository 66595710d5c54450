// Playing a sine into the private sound server for the capture tests: sox
// makes the tone, paplay plays it into the default sink.
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace lampgrid {

class TonePlayer {
public:
    // Writes `seconds` of a half-scale sine at `hz`; false when sox or
    // paplay is missing or the tone cannot be made.
    bool make(double hz, int seconds) {
        sox_ = QStandardPaths::findExecutable("sox");
        paplay_ = QStandardPaths::findExecutable("paplay");
        if (sox_.isEmpty() || paplay_.isEmpty() || !dir_.isValid()) return false;
        file_ = dir_.filePath("tone.wav");
        return QProcess::execute(sox_, {"-n", "-r", "44100", "-c", "1", "-b", "16", file_, "synth",
                                        QString::number(seconds), "sine", QString::number(hz), "vol", "0.5"}) == 0;
    }
    bool start() {
        player_.start(paplay_, {file_});
        return player_.waitForStarted();
    }
    ~TonePlayer() {
        player_.kill();
        player_.waitForFinished();
    }

private:
    QTemporaryDir dir_;
    QString sox_, paplay_, file_;
    QProcess player_;
};

}  // namespace lampgrid
