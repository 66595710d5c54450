// A window's remembered place, on Qt's offscreen platform with the settings
// in a folder of the test's own.
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include "view/remembered_place.h"

using lampgrid::view::RememberedPlace;
using lampgrid::view::withinRoom;

class RememberedPlaceTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(config_.isValid());
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    }

    // Saved as the window hides, put back by the next window of the key;
    // nothing is saved before the place was looked up.
    void savedAndRestoredUnderItsKey() {
        const QString key = QStringLiteral("test/hidden");
        {
            QWidget window;
            RememberedPlace place(window, key);
            window.setGeometry(40, 50, 300, 200);
            place.save();
            QVERIFY(!place.known());
            place.restore();
            QVERIFY(!place.known());
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.setGeometry(120, 130, 310, 210);
            place.save();
            QVERIFY(place.known());
        }
        QWidget again;
        RememberedPlace place(again, key);
        QVERIFY(place.known());
        place.restore();
        QCOMPARE(again.size(), QSize(310, 210));
        QCOMPARE(again.pos(), QPoint(120, 130));
        QVERIFY(!RememberedPlace(again, QStringLiteral("test/other")).known());
    }

    // A move of a shown window is saved once it has settled, not before.
    void aMoveIsSavedOnceSettled() {
        const QString key = QStringLiteral("test/moved");
        QWidget window;
        RememberedPlace place(window, key);
        place.restore();
        window.setGeometry(10, 20, 200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        place.moved();
        QVERIFY(!place.known());
        QTRY_VERIFY_WITH_TIMEOUT(place.known(), 5000);
    }

    void withinTheRoom_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("fits") << QPoint(100, 100) << QPoint(100, 100);
        QTest::newRow("past the right and bottom") << QPoint(900, 700) << QPoint(1023 - 200, 767 - 100);
        QTest::newRow("before the left and top") << QPoint(-50, -10) << QPoint(0, 0);
    }
    void withinTheRoom() {
        QFETCH(QPoint, at);
        QFETCH(QPoint, expected);
        QWidget window;
        window.resize(200, 100);
        QCOMPARE(withinRoom(at, QRect(0, 0, 1024, 768), window), expected);
        // A window larger than the room keeps its top left corner inside.
        window.resize(2000, 1000);
        QCOMPARE(withinRoom(at, QRect(0, 0, 1024, 768), window), QPoint(0, 0));
    }

private:
    QTemporaryDir config_;
};

QTEST_MAIN(RememberedPlaceTest)
#include "remembered_place_test.moc"
