#include "platform/linux/qt_dialogs.h"

#include <QFile>
#include <QMessageBox>
#include <QStringList>

namespace lampgrid {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

CommandFileDialog::CommandFileDialog(const FileDialogRequest& request, QWidget* parent)
    : QFileDialog(parent), filters_(parseDialogFilter(request.filter)), defaultExt_(request.defaultExt) {
    const bool open = request.kind == DialogKind::Open;
    setWindowTitle(open ? QStringLiteral("Open") : QStringLiteral("Save As"));
    setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Qt's own dialog everywhere: a desktop's native one may ignore the
    // default suffix and the hidden filter details.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::HideNameFilterDetails);

    for (const NameFilter& f : filters_) names_ << qs(qtNameFilter(f));
    if (!names_.isEmpty()) setNameFilters(names_);
    setDefaultSuffix(qs(suffixForFilter(filters_.empty() ? nullptr : &filters_.front(), defaultExt_)));

    // A single space is how the commands ask for an empty name field.
    const std::string& name = request.fileName;
    if (name.find_first_not_of(' ') != std::string::npos) selectFile(QFile::decodeName(name.c_str()));
}

void CommandFileDialog::accept() {
    // With the details hidden Qt names the chosen filter by its description.
    const QString selected = selectedNameFilter();
    const NameFilter* chosen = nullptr;
    for (std::size_t i = 0; i < filters_.size() && !chosen; ++i)
        if (selected == names_[static_cast<qsizetype>(i)] || selected == qs(filters_[i].description).trimmed())
            chosen = &filters_[i];
    setDefaultSuffix(qs(suffixForFilter(chosen, defaultExt_)));
    QFileDialog::accept();
}

FileDialogResult QtDialogs::showFileDialog(const FileDialogRequest& request) {
    CommandFileDialog dialog(request, parent_.data());
    // QFileDialog never changes the working directory, unlike the dialogs
    // the commands were first written for; relative paths keep their meaning.
    if (dialog.exec() != QDialog::Accepted) return FileDialogResult{true, {}};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return FileDialogResult{true, {}};
    return FileDialogResult{false, QFile::encodeName(chosen.front()).toStdString()};
}

void QtDialogs::messageBox(MessageIcon icon, const std::string& title, const std::string& text) {
    const QMessageBox::Icon qtIcon = icon == MessageIcon::Error     ? QMessageBox::Critical
                                     : icon == MessageIcon::Warning ? QMessageBox::Warning
                                                                    : QMessageBox::NoIcon;
    QString body = qs(text);
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(qtIcon, qs(title), body, QMessageBox::Ok, parent_.data());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace lampgrid
