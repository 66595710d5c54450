// The Outputs dialog: adding, switching off and removing outputs, what it
// keeps for the next start, and its test pattern reaching a real receiver.
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QVBoxLayout>
#include <QtTest>

#include "view/outputs_dialog.h"

using namespace lampgrid;

class OutputsDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
        QSettings(QStringLiteral("lampgrid"), QStringLiteral("lampgrid")).clear();
    }

    void addsSwitchesRemovesAndKeeps() {
        QUdpSocket receiver;
        QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
        const QString url = QStringLiteral("ddp://127.0.0.1:%1").arg(receiver.localPort());
        std::vector<std::string> reports;
        outputs::BoardOutputs outputs({outputs::simulatorCid(), 0, [&](const std::string& m) { reports.push_back(m); }});
        outputs.add("artnet://127.0.0.1:9/0");  // from the command line: shown, not kept
        view::OutputsDialog dialog(outputs, nullptr);
        QCOMPARE(dialog.list()->count(), 1);
        QVERIFY(dialog.list()->item(0)->text().endsWith(QStringLiteral("(command line)")));

        dialog.urlField()->setText(url);
        QTest::mouseClick(dialog.addButton(), Qt::LeftButton);
        dialog.urlField()->setText(QStringLiteral("ddp://"));
        QTest::mouseClick(dialog.addButton(), Qt::LeftButton);
        QCOMPARE(dialog.list()->count(), 3);
        QCOMPARE(dialog.list()->item(1)->checkState(), Qt::Checked);
        QVERIFY(dialog.list()->item(2)->text().contains(QStringLiteral("cannot be used: no host")));
        QVERIFY(!(dialog.list()->item(2)->flags() & Qt::ItemIsUserCheckable));
        QCOMPARE(reports.size(), std::size_t{1});
        const QSettings settings(QStringLiteral("lampgrid"), QStringLiteral("lampgrid"));
        QCOMPARE(settings.value("outputs/saved").toStringList(), (QStringList{"+" + url, QStringLiteral("+ddp://")}));

        // Off and kept so; the test pattern then goes only to the outputs that are on.
        dialog.list()->item(1)->setCheckState(Qt::Unchecked);
        QCOMPARE(QSettings(QStringLiteral("lampgrid"), QStringLiteral("lampgrid")).value("outputs/saved").toStringList(),
                 (QStringList{"-" + url, QStringLiteral("+ddp://")}));
        QTest::mouseClick(dialog.testButton(), Qt::LeftButton);
        dialog.list()->item(1)->setCheckState(Qt::Checked);
        QTest::mouseClick(dialog.testButton(), Qt::LeftButton);
        outputs.finish(std::chrono::steady_clock::now() + std::chrono::seconds(10));
        std::vector<QByteArray> got;
        while (receiver.hasPendingDatagrams()) got.push_back(receiver.receiveDatagram().data());
        QCOMPARE(got.size(), std::size_t{2});  // the pattern, then the dark frame at the end
        for (int cell = 0; cell < 256; ++cell) {
            const bool lit = cell < 16 || cell % 16 == 0;
            QCOMPARE(static_cast<unsigned char>(got[0][10 + 3 * cell]), lit ? 0xff : 0x00);
        }
        QCOMPARE(got[1].mid(10), QByteArray(768, 0));

        // The next start finds what was kept.
        outputs::BoardOutputs next({outputs::simulatorCid(), 0, nullptr});
        view::addSavedOutputs(next);
        const auto entries = next.entries();
        QCOMPARE(entries.size(), std::size_t{2});
        QCOMPARE(QString::fromStdString(entries[0].url), url);
        QVERIFY(entries[0].enabled && entries[0].saved && entries[0].error.empty());
        QCOMPARE(entries[1].error, std::string("no host"));

        dialog.list()->setCurrentRow(2);
        QTest::mouseClick(dialog.removeButton(), Qt::LeftButton);
        QCOMPARE(dialog.list()->count(), 2);
        QCOMPARE(QSettings(QStringLiteral("lampgrid"), QStringLiteral("lampgrid")).value("outputs/saved").toStringList(),
                 (QStringList{"+" + url}));
    }

    void inputsAreAddedRemovedAndKept() {
        inputs::NetworkReceivers receivers;
        std::vector<std::string> reports;
        outputs::SocketInputs inputs(receivers, [&](const std::string& m) { reports.push_back(m); });
        inputs.add("ddp://127.0.0.1:9");  // from the command line: shown, not kept
        outputs::BoardOutputs outputs({outputs::simulatorCid(), 0, nullptr});
        view::OutputsDialog dialog(outputs, nullptr, &inputs);
        QCOMPARE(dialog.inputList()->count(), 1);
        QVERIFY(dialog.inputList()->item(0)->text().endsWith(QStringLiteral("(from the command line)")));

        dialog.inputField()->setText(QStringLiteral("e131://127.0.0.1:9/1?channels=1"));
        QTest::mouseClick(dialog.addInputButton(), Qt::LeftButton);
        dialog.inputField()->setText(QStringLiteral("wled-audio://127.0.0.1:9"));
        QTest::mouseClick(dialog.addInputButton(), Qt::LeftButton);
        dialog.inputField()->setText(QStringLiteral("e131://127.0.0.1:9"));  // no universe: refused, not kept
        QTest::mouseClick(dialog.addInputButton(), Qt::LeftButton);
        QCOMPARE(dialog.inputList()->count(), 3);
        QCOMPARE(reports.size(), std::size_t{1});
        QCOMPARE(dialog.inputField()->text(), QStringLiteral("e131://127.0.0.1:9"));
        QVERIFY(receivers.soundInput());
        QCOMPARE(receivers.pictureInputs(), std::size_t{2});
        QCOMPARE(QSettings(QStringLiteral("lampgrid"), QStringLiteral("lampgrid")).value("inputs/saved").toStringList(),
                 (QStringList{QStringLiteral("e131://127.0.0.1:9/1?channels=1"), QStringLiteral("wled-audio://127.0.0.1:9")}));

        // The sound node removed: the spectrum listens to the sound input again.
        dialog.inputList()->setCurrentRow(2);
        QTest::mouseClick(dialog.removeInputButton(), Qt::LeftButton);
        QCOMPARE(dialog.inputList()->count(), 2);
        QVERIFY(!receivers.soundInput());
        QCOMPARE(QSettings(QStringLiteral("lampgrid"), QStringLiteral("lampgrid")).value("inputs/saved").toStringList(),
                 (QStringList{QStringLiteral("e131://127.0.0.1:9/1?channels=1")}));

        // The next start finds what was kept.
        inputs::NetworkReceivers next;
        outputs::SocketInputs nextInputs(next, nullptr);
        view::addSavedInputs(nextInputs);
        QCOMPARE(nextInputs.size(), std::size_t{1});
        QCOMPARE(nextInputs.url(0), std::string("e131://127.0.0.1:9/1?channels=1"));
    }

    void theBoardWindowGetsAButtonThatOpensIt() {
        QWidget window;
        new QVBoxLayout(&window);
        outputs::BoardOutputs outputs({outputs::simulatorCid(), 0, nullptr});
        view::OutputsDialog dialog(outputs, &window);
        dialog.attachButton(window);
        auto* open = window.findChild<QPushButton*>();
        QVERIFY(open);
        QCOMPARE(open->text(), QStringLiteral("Outputs…"));
        QVERIFY(!dialog.isVisible());
        window.show();
        QTest::mouseClick(open, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.isModal());
    }

private:
    QTemporaryDir config_;
};

QTEST_MAIN(OutputsDialogTest)
#include "outputs_dialog_test.moc"
