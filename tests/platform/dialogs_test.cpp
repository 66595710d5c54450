#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "platform/linux/dialog_filter.h"
#include "platform/linux/qt_dialogs.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace lampgrid {
namespace {

// ---- the filter strings ----

TEST(DialogFilter, ReadsPairsOfDescriptionAndPattern) {
    struct Case {
        const char* filter;
        std::vector<NameFilter> expected;
    };
    const Case cases[] = {
        {"Файлы команд (*.led)|*.led|", {{"Файлы команд (*.led)", {"*.led"}}}},
        {"Файлы команд (*.led)|*.led|Все файлы(*.*)|*.*|",
         {{"Файлы команд (*.led)", {"*.led"}}, {"Все файлы(*.*)", {"*"}}}},
        {"Pictures|*.bmp;*.jpg; *.png|", {{"Pictures", {"*.bmp", "*.jpg", "*.png"}}}},
        {"No bar at the end|*.pat", {{"No bar at the end", {"*.pat"}}}},
        {"One|*.a|Dangling", {{"One", {"*.a"}}}},
        {"Empty pattern||", {{"Empty pattern", {"*"}}}},
        {"", {}},
        {"|", {}},
    };
    for (const Case& c : cases) {
        const std::vector<NameFilter> got = parseDialogFilter(c.filter);
        ASSERT_EQ(got.size(), c.expected.size()) << c.filter;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].description, c.expected[i].description) << c.filter;
            EXPECT_EQ(got[i].patterns, c.expected[i].patterns) << c.filter;
        }
    }
}

TEST(DialogFilter, GivesQtTheFormItReadsPatternsFrom) {
    EXPECT_EQ(qtNameFilter({"Файлы команд (*.led)", {"*.led"}}), "Файлы команд (*.led) (*.led)");
    EXPECT_EQ(qtNameFilter({"Pictures", {"*.bmp", "*.jpg"}}), "Pictures (*.bmp *.jpg)");
}

TEST(DialogFilter, ANameWithoutExtensionTakesTheChosenFiltersOwnOrTheDefault) {
    const NameFilter led{"", {"*.led"}};
    const NameFilter all{"", {"*"}};
    const NameFilter several{"", {"*.bmp", "*.jpg"}};
    const NameFilter odd{"", {"*.le?"}};
    EXPECT_EQ(suffixForFilter(&led, "*.txt"), "led");
    EXPECT_EQ(suffixForFilter(&all, "*.txt"), "txt");
    EXPECT_EQ(suffixForFilter(&several, "*.txt"), "bmp");
    EXPECT_EQ(suffixForFilter(&odd, "*.txt"), "txt");
    EXPECT_EQ(suffixForFilter(nullptr, ".pat"), "pat");
    EXPECT_EQ(suffixForFilter(nullptr, "bmp"), "bmp");
    EXPECT_EQ(suffixForFilter(&all, "*.*"), "");
    EXPECT_EQ(suffixForFilter(&all, ""), "");
}

// ---- the dialogs themselves ----

// Acts on the modal dialog that `show` opens, once it is up. Each look that
// finds none hands a copy of itself to the next timer, so nothing is left
// holding itself once the dialog has been found.
template <class Dialog>
void whenShown(std::function<void(Dialog&)> act) {
    struct Poll {
        std::function<void(Dialog&)> act;
        void operator()() const {
            if (auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget()))
                act(*d);
            else
                QTimer::singleShot(5, *this);
        }
    };
    QTimer::singleShot(0, Poll{std::move(act)});
}

FileDialogRequest loadRequest() {
    return {"CommonDialog1", DialogKind::Open, true, "*.led", "Файлы команд (*.led)|*.led|", " "};
}

FileDialogRequest saveRequest() {
    return {"CommonDialog1", DialogKind::Save, true, "*.txt", "Файлы команд (*.led)|*.led|Все файлы(*.*)|*.*|", " "};
}

class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
    }
    void TearDown() override { QDir::setCurrent(previous); }
    QString inDir(const QString& name) const { return QDir(dir.path()).filePath(name); }

    QTemporaryDir dir;
    QString previous;
    QtDialogs dialogs;
};

TEST_F(FileDialogs, AreSetUpFromTheCommandsProperties) {
    CommandFileDialog dialog(saveRequest(), nullptr);
    EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.nameFilters(), (QStringList{"Файлы команд (*.led) (*.led)", "Все файлы(*.*) (*)"}));
    EXPECT_EQ(dialog.defaultSuffix(), "led");

    CommandFileDialog open(loadRequest(), nullptr);
    EXPECT_EQ(open.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(open.fileMode(), QFileDialog::ExistingFile);
    EXPECT_TRUE(open.testOption(QFileDialog::HideNameFilterDetails));
}

TEST_F(FileDialogs, OpenWithAnEmptyNameWhenAskedForOneSpace) {
    QString shown = "not looked at";
    whenShown<QFileDialog>([&](QFileDialog& d) {
        shown = d.findChild<QLineEdit*>("fileNameEdit")->text();
        d.reject();
    });
    dialogs.showFileDialog(saveRequest());
    EXPECT_EQ(shown, "");

    FileDialogRequest named = saveRequest();
    named.fileName = "walk.led";
    whenShown<QFileDialog>([&](QFileDialog& d) {
        shown = d.findChild<QLineEdit*>("fileNameEdit")->text();
        d.reject();
    });
    dialogs.showFileDialog(named);
    EXPECT_EQ(shown, "walk.led");
}

TEST_F(FileDialogs, ANameTypedWithoutExtensionGetsTheFiltersOne) {
    // The dialog opens where the last one was left (Qt remembers that for
    // the process), so the folder is set here.
    whenShown<QFileDialog>([&](QFileDialog& d) {
        d.setDirectory(dir.path());
        d.findChild<QLineEdit*>("fileNameEdit")->setText("walk");
        static_cast<QDialog&>(d).accept();  // QFileDialog hides the public one
    });
    FileDialogResult r = dialogs.showFileDialog(saveRequest());
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(QString::fromStdString(r.path), inDir("walk.led"));

    whenShown<QFileDialog>([&](QFileDialog& d) {
        d.setDirectory(dir.path());
        d.selectNameFilter("Все файлы(*.*) (*)");
        d.findChild<QLineEdit*>("fileNameEdit")->setText("notes");
        static_cast<QDialog&>(d).accept();  // QFileDialog hides the public one
    });
    r = dialogs.showFileDialog(saveRequest());
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(QString::fromStdString(r.path), inDir("notes.txt"));
}

TEST_F(FileDialogs, OpenChoosesAnExistingFileAndLeavesTheWorkingDirectoryAlone) {
    QDir(dir.path()).mkdir("anim");
    QFile file(inDir("anim/walk.led"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    whenShown<QFileDialog>([&](QFileDialog& d) {
        d.findChild<QLineEdit*>("fileNameEdit")->setText(inDir("anim/walk"));
        static_cast<QDialog&>(d).accept();  // QFileDialog hides the public one
    });
    const FileDialogResult r = dialogs.showFileDialog(loadRequest());
    EXPECT_FALSE(r.cancelled);
    EXPECT_EQ(QString::fromStdString(r.path), inDir("anim/walk.led"));
    EXPECT_EQ(QDir::currentPath(), dir.path());
}

TEST_F(FileDialogs, OpenTakesANameWithoutExtensionAsTypedWhenThatFileExists) {
    for (const char* name : {"walk", "walk.led", "only.led"}) {
        QFile file(inDir(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const struct {
        const char* typed;
        const char* opened;
    } cases[] = {{"walk", "walk"}, {"only", "only.led"}, {"walk.led", "walk.led"}};
    for (const auto& c : cases) {
        whenShown<QFileDialog>([&](QFileDialog& d) {
            d.setDirectory(dir.path());
            d.findChild<QLineEdit*>("fileNameEdit")->setText(QString::fromUtf8(c.typed));
            static_cast<QDialog&>(d).accept();  // QFileDialog hides the public one
        });
        const FileDialogResult r = dialogs.showFileDialog(loadRequest());
        EXPECT_FALSE(r.cancelled) << c.typed;
        EXPECT_EQ(QString::fromStdString(r.path), inDir(c.opened)) << c.typed;
    }
}

TEST_F(FileDialogs, EachDialogStartsInTheFolderItWasUsedInLast) {
    QSettings().remove("dialogs");
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString fresh = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    QDir(dir.path()).mkdir("shows");
    QFile file(inDir("shows/walk.led"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    QString startedIn;
    whenShown<QFileDialog>([&](QFileDialog& d) {
        startedIn = d.directory().absolutePath();
        d.findChild<QLineEdit*>("fileNameEdit")->setText(inDir("shows/walk.led"));
        static_cast<QDialog&>(d).accept();  // QFileDialog hides the public one
    });
    ASSERT_FALSE(dialogs.showFileDialog(loadRequest()).cancelled);
    EXPECT_EQ(startedIn, QDir(fresh).absolutePath());

    whenShown<QFileDialog>([&](QFileDialog& d) {
        startedIn = d.directory().absolutePath();
        d.reject();
    });
    dialogs.showFileDialog(saveRequest());  // the same component, CommonDialog1
    EXPECT_EQ(startedIn, inDir("shows"));

    FileDialogRequest picture = loadRequest();
    picture.component = "CommonDialog2";
    whenShown<QFileDialog>([&](QFileDialog& d) {
        startedIn = d.directory().absolutePath();
        d.reject();
    });
    dialogs.showFileDialog(picture);
    EXPECT_EQ(startedIn, QDir(fresh).absolutePath());
    // A remembered folder that has gone is passed over.
    QSettings().setValue("dialogs/CommonDialog2/folder", inDir("gone"));
    whenShown<QFileDialog>([&](QFileDialog& d) {
        startedIn = d.directory().absolutePath();
        d.reject();
    });
    dialogs.showFileDialog(picture);
    EXPECT_EQ(startedIn, QDir(fresh).absolutePath());
    QSettings().remove("dialogs");
}

TEST_F(FileDialogs, CancelTakesTheCancelPath) {
    whenShown<QFileDialog>([](QFileDialog& d) { d.reject(); });
    const FileDialogResult r = dialogs.showFileDialog(loadRequest());
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.path, "");
}

TEST(MessageBoxes, ShowTheIconTitleAndTextWithAnOkButton) {
    struct Case {
        MessageIcon icon;
        QMessageBox::Icon shown;
        const char* title;
        const char* text;
        const char* shownText;
    };
    const Case cases[] = {
        {MessageIcon::Warning, QMessageBox::Warning, "Error", "Can't initialize device\r\n\r\nError Code : 1",
         "Can't initialize device\n\nError Code : 1"},
        {MessageIcon::Error, QMessageBox::Critical, "Attention!", "Program already started!!!",
         "Program already started!!!"},
        {MessageIcon::None, QMessageBox::NoIcon, " ", "<b>https://lampgrid.org</b>", "<b>https://lampgrid.org</b>"},
    };
    QtDialogs dialogs;
    for (const Case& c : cases) {
        QMessageBox::Icon icon{};
        QString title, text;
        Qt::TextFormat format{};
        QStringList buttons;
        whenShown<QMessageBox>([&](QMessageBox& box) {
            icon = box.icon();
            title = box.windowTitle();
            text = box.text();
            format = box.textFormat();
            for (QAbstractButton* b : box.buttons()) buttons << b->text().remove('&');
            box.button(QMessageBox::Ok)->click();
        });
        dialogs.messageBox(c.icon, c.title, c.text);
        EXPECT_EQ(icon, c.shown) << c.text;
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_EQ(text, QString::fromUtf8(c.shownText));
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(buttons, QStringList{"OK"});
    }
}

TEST(MessageBoxes, AWebAddressIsALinkThatOpensInTheBrowser) {
    QtDialogs dialogs;
    QString text;
    Qt::TextFormat format{};
    bool opensLinks = false;
    whenShown<QMessageBox>([&](QMessageBox& box) {
        text = box.text();
        format = box.textFormat();
        for (QLabel* label : box.findChildren<QLabel*>())
            if (label->text() == box.text()) opensLinks = label->openExternalLinks();
        box.button(QMessageBox::Ok)->click();
    });
    dialogs.messageBox(MessageIcon::None, " ", "https://lampgrid.org");
    EXPECT_EQ(format, Qt::RichText);
    EXPECT_EQ(text, "<a href=\"https://lampgrid.org\">https://lampgrid.org</a>");
    EXPECT_TRUE(opensLinks);
}

}  // namespace
}  // namespace lampgrid
