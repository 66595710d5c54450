// What the program's own windows share: where each last stood, kept in the
// settings under a key of its own, and the rate they repaint at.
#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>

class QWidget;

namespace lampgrid::view {

// A window's place and size, remembered across runs. The window calls
// save() as it hides, and moved() from its move and resize events if its
// place is to be kept while it stays open too.
class RememberedPlace final {
public:
    // `key`: where in the settings, as "boardWindow/geometry".
    RememberedPlace(QWidget& window, QString key);

    // Puts the window where it last stood, if it stood anywhere; from then
    // on its moves are saved.
    void restore();
    // A place is remembered: the window need not be placed by the program.
    bool known() const;
    // The window moved or changed size: saved once that has settled.
    void moved();
    // Saved now.
    void save();

private:
    QWidget& window_;
    QString key_;
    QTimer settling_;
    bool restored_ = false;
};

// `at` moved as little as it takes for `window`'s size to fit in `room`
// (a screen's available area), its top left corner kept inside.
QPoint withinRoom(QPoint at, const QRect& room, const QWidget& window);

// The interval of a repaint at the window's screen's rate, 60 a second at most.
int screenFrameMs(const QWidget& window);

}  // namespace lampgrid::view
