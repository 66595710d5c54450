// File dialogs and message boxes as Qt widgets.
#pragma once

#include <QFileDialog>
#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/linux/dialog_filter.h"
#include "platform/platform.h"

namespace lampgrid {

// A file dialog set up as a command asks for it.
class CommandFileDialog final : public QFileDialog {
public:
    CommandFileDialog(const FileDialogRequest& request, QWidget* parent);

protected:
    // The extension a bare name receives depends on the filter chosen last,
    // which is known for certain only now.
    void accept() override;

private:
    std::vector<NameFilter> filters_;
    QStringList names_;
    std::string defaultExt_;
};

class QtDialogs final : public Dialogs {
public:
    void setParent(QWidget* parent) { parent_ = parent; }

    FileDialogResult showFileDialog(const FileDialogRequest& request) override;
    void messageBox(MessageIcon icon, const std::string& title, const std::string& text) override;

    // Where the dialog of `component` opens: the folder its last choice was
    // in, else, to open a file, the examples installed with the program,
    // else the Documents folder, else home.
    static QString startFolder(const std::string& component, DialogKind kind = DialogKind::Save);
    // The examples installed beside the program (share/lampgrid/examples);
    // empty when there are none.
    static QString examplesFolder();

private:
    QPointer<QWidget> parent_;
};

}  // namespace lampgrid
