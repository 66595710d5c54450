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

    // The options go in the URL typed into the dialog; a bad value keeps
    // that output off, its one line naming the option beside it, and the
    // field's tooltip lists them.
    void optionsInTheUrlAndABadValueNamed() {
        QUdpSocket receiver;
        QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
        outputs::BoardOutputs outputs({outputs::simulatorCid(), 0, [](const std::string&) {}});
        view::OutputsDialog dialog(outputs, nullptr);
        for (const char* option : {"priority", "region", "brightness", "sync", "interface", "keepalive"})
            QVERIFY2(dialog.urlField()->toolTip().contains(QString::fromLatin1(option)), option);
        dialog.urlField()->setText(QStringLiteral("e131://127.0.0.1/1?priority=300"));
        QTest::mouseClick(dialog.addButton(), Qt::LeftButton);
        const QString url = QStringLiteral("artnet://127.0.0.1:%1/2?region=8,0,8,8&channels=1&channel=100&brightness=50")
                                .arg(receiver.localPort());
        dialog.urlField()->setText(url);
        QTest::mouseClick(dialog.addButton(), Qt::LeftButton);
        QCOMPARE(dialog.list()->count(), 2);
        QVERIFY2(dialog.list()->item(0)->text().contains(
                     QStringLiteral("cannot be used: bad value \"300\" for priority: a number from 0 to 200")),
                 qPrintable(dialog.list()->item(0)->text()));
        QVERIFY(!(dialog.list()->item(0)->flags() & Qt::ItemIsUserCheckable));
        QCOMPARE(dialog.list()->item(1)->checkState(), Qt::Checked);
        // The test pattern's top row and left column, of the top-right 8 x 8
        // panel: its top row, from channel 100 at half brightness.
        QTest::mouseClick(dialog.testButton(), Qt::LeftButton);
        outputs.finish(std::chrono::steady_clock::now() + std::chrono::seconds(10));
        QVERIFY(receiver.waitForReadyRead(5000) || receiver.hasPendingDatagrams());
        const QByteArray d = receiver.receiveDatagram().data();
        QCOMPARE(d.size(), 18 + 99 + 64 + 1);  // 163 channels, padded to even
        QCOMPARE(d.mid(18, 99), QByteArray(99, 0));
        QCOMPARE(d.mid(18 + 99, 8), QByteArray(8, '\x80'));
        QCOMPARE(d.mid(18 + 99 + 8, 56), QByteArray(56, 0));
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

    // An output whose every packet is refused is shown as failing, with why,
    // while it is tried on.
    void anOutputWhoseSendsFailIsShownAsFailing() {
        QUdpSocket probe;
        if (!probe.bind(QHostAddress::LocalHostIPv6, 0)) QSKIP("no IPv6 on this machine");
        outputs::BoardOutputs outputs({outputs::simulatorCid(), 0, nullptr});
        outputs.add("ddp://[fe80::1%25999]:4048");
        view::OutputsDialog dialog(outputs, nullptr);
        dialog.show();
        QCOMPARE(dialog.list()->count(), 1);
        QVERIFY(!dialog.list()->item(0)->text().contains(QStringLiteral("failing")));
        outputs::ScanPicture lit;
        lit.set(3);
        outputs.scanCompleted({}, 0);
        outputs.scanCompleted(lit, 20'000'000);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.list()->item(0)->text().contains(QStringLiteral("(failing: ")), 5000);
        QCOMPARE(dialog.list()->item(0)->checkState(), Qt::Checked);
    }

private:
    QTemporaryDir config_;
};

QTEST_MAIN(OutputsDialogTest)
#include "outputs_dialog_test.moc"
