#include "platform/linux/qt_dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QCoreApplication>
#include <QSettings>
#include <QUrl>
#include <QStandardPaths>
#include <QStringList>

namespace lampgrid {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

QString folderKey(const std::string& component) {
    return QStringLiteral("dialogs/") + qs(component) + QStringLiteral("/folder");
}

// A message that is nothing but a web address.
bool isWebAddress(const QString& text) {
    static const QRegularExpression address(QStringLiteral("^https?://[^\\s<>\"]+$"));
    return address.match(text).hasMatch();
}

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
    // An Open dialog takes its extension only when it is accepted: while the
    // name is typed, Qt would pick the file with the extension in the list
    // and put its name over the one typed.
    if (!open) setDefaultSuffix(qs(suffixForFilter(filters_.empty() ? nullptr : &filters_.front(), defaultExt_)));

    // A single space is how the commands ask for an empty name field.
    const std::string& name = request.fileName;
    if (name.find_first_not_of(' ') != std::string::npos) selectFile(QFile::decodeName(name.c_str()));
}

void CommandFileDialog::accept() {
    // A name typed without an extension that names an existing file as it
    // stands is that file; only otherwise does it take the extension.
    if (acceptMode() == QFileDialog::AcceptOpen) {
        const QLineEdit* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        const QString typed = edit ? edit->text() : QString();
        if (!typed.isEmpty() && !QFileInfo(typed).fileName().contains(QLatin1Char('.'))) {
            const QFileInfo asTyped(QDir::isAbsolutePath(typed) ? typed : directory().filePath(typed));
            if (asTyped.isFile()) {
                setDefaultSuffix(QString());
                QFileDialog::accept();
                return;
            }
        }
    }
    // With the details hidden Qt names the chosen filter by its description.
    const QString selected = selectedNameFilter();
    const NameFilter* chosen = nullptr;
    for (std::size_t i = 0; i < filters_.size() && !chosen; ++i)
        if (selected == names_[static_cast<qsizetype>(i)] || selected == qs(filters_[i].description).trimmed())
            chosen = &filters_[i];
    setDefaultSuffix(qs(suffixForFilter(chosen, defaultExt_)));
    QFileDialog::accept();
}

QString QtDialogs::examplesFolder() {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/lampgrid/examples");
    return QFileInfo(folder).isDir() ? QDir::cleanPath(folder) : QString();
}

QString QtDialogs::startFolder(const std::string& component, DialogKind kind) {
    const QString last = QSettings().value(folderKey(component)).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    // The first time something is opened, the examples that came with the
    // program are there to be opened.
    if (kind == DialogKind::Open) {
        const QString examples = examplesFolder();
        if (!examples.isEmpty()) return examples;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

FileDialogResult QtDialogs::showFileDialog(const FileDialogRequest& request) {
    CommandFileDialog dialog(request, parent_.data());
    // Each dialog opens where it was used last, across starts too; never in
    // the program's own folder.
    dialog.setDirectory(startFolder(request.component, request.kind));
    const QString examples = examplesFolder();
    if (request.kind == DialogKind::Open && !examples.isEmpty())
        dialog.setSidebarUrls(dialog.sidebarUrls() << QUrl::fromLocalFile(examples));
    // QFileDialog never changes the working directory, unlike the dialogs
    // the commands were first written for; relative paths keep their meaning.
    if (dialog.exec() != QDialog::Accepted) return FileDialogResult{true, {}};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return FileDialogResult{true, {}};
    QSettings().setValue(folderKey(request.component), QFileInfo(chosen.front()).absolutePath());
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
    if (isWebAddress(body)) {
        // A web address is a link that opens in the browser.
        box.setTextFormat(Qt::RichText);
        box.setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(body.toHtmlEscaped()));
        box.setTextInteractionFlags(Qt::TextBrowserInteraction);
        for (QLabel* label : box.findChildren<QLabel*>())
            if (label->text() == box.text()) label->setOpenExternalLinks(true);
    }
    box.exec();
}

}  // namespace lampgrid
