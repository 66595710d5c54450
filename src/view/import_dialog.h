// "Import frames…": chooses a picture file (an animated GIF, a PNG sprite
// sheet, a single picture) and the converter's options for it (fit or crop
// a picture that is not 16 × 16, cut a sheet into tiles, which grey values
// light a cell), with a live preview of the frames they make, played at
// their durations; Import hands the file and the options to the editor,
// which inserts the frames after the current one. Not modal.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QDialog>
#include <QString>
#include <QTimer>

#include "grid/picture.h"
#include "platform/platform.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace lampgrid::view {

class LedArea;

class ImportDialog final : public QDialog {
public:
    // The preview's frames come from `pictures`, as the editor's import
    // makes them; `import` inserts them (false when it was refused).
    ImportDialog(Pictures& pictures,
                 std::function<bool(const std::string& path, const std::vector<std::string>& options)> import,
                 QWidget* parent);

    // Shows the dialog; the file dialog opens at once when no file is chosen
    // yet. Frames without a duration of their own are previewed for
    // `intervalMs`, as playback would show them.
    void showImport(int intervalMs);

    // The file and the converter's options as the dialog stands.
    void setFile(const QString& path);
    QString file() const;
    std::vector<std::string> options() const;
    // Makes the preview afresh; false when the file or the options are refused.
    bool preview();
    // Imports; the dialog closes when the frames went in.
    bool importNow();

    const PictureFrames& previewFrames() const { return frames_; }
    int previewFrame() const { return shown_; }
    LedArea* previewArea() const { return leds_; }
    QLabel* statusLine() const { return status_; }
    QRadioButton* asIsButton() const { return asIs_; }
    QRadioButton* fitButton() const { return fit_; }
    QRadioButton* cropButton() const { return crop_; }
    QCheckBox* sheetBox() const { return sheet_; }
    QRadioButton* lightButton() const { return light_; }
    QPushButton* importButton() const { return import_; }

private:
    void chooseFile();
    void showFrame(int index);
    void step();

    Pictures& pictures_;
    std::function<bool(const std::string&, const std::vector<std::string>&)> importFn_;
    QLineEdit* path_ = nullptr;
    QRadioButton* asIs_ = nullptr;
    QRadioButton* fit_ = nullptr;
    QRadioButton* crop_ = nullptr;
    QCheckBox* sheet_ = nullptr;
    QRadioButton* dark_ = nullptr;
    QRadioButton* light_ = nullptr;
    LedArea* leds_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* import_ = nullptr;
    PictureFrames frames_;
    int shown_ = 0;
    int intervalMs_ = 301;
    QTimer player_;  // plays the preview at the frames' durations
};

}  // namespace lampgrid::view
