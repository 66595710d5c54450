// The "Frames" window: a thumbnail of every frame of the animation, drawn
// from the store, the current one marked, with each frame's duration under
// it and the animation's total time at the foot. A click makes a frame
// current, a drag moves frames, and the keys and context menu insert,
// duplicate, delete, copy and paste frames of the selected range; any other
// key acts as in the main window. It follows playback as it runs, looking at
// the store at most at the screen's rate (60 times a second at most) and
// repainting only the thumbnails whose picture, duration or mark changed.
// Thumbnails are painted when they come into view, so a long animation
// costs no more than the few that are shown.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include <QAbstractListModel>
#include <QPixmap>
#include <QRegion>
#include <QListView>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>

#include "app/form1.h"
#include "grid/grid.h"
#include "view/remembered_place.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;

namespace lampgrid::view {

class Form1Window;

// One row per frame of the store; what a thumbnail shows is read from the
// store as it is painted.
class FramesModel final : public QAbstractListModel {
public:
    explicit FramesModel(Form1& form, QObject* parent) : QAbstractListModel(parent), form_(form) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : count_; }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    // The frames of the store: rows added or taken away at the end.
    void setCount(int count);
    // Told of a duration typed into a frame's field: frame (from 1), ms.
    std::function<void(int, int)> durationEntered;

private:
    Form1& form_;
    int count_ = 0;
};

// The thumbnails: the picture scaled up cell by cell, the frame's number and
// duration below it.
class FrameDelegate final : public QStyledItemDelegate {
public:
    // What a thumbnail was painted with, so that a change can be told.
    struct Painted {
        std::array<std::uint8_t, kCells> cells{};
        std::uint16_t duration = 0;
        bool current = false;
    };

    FrameDelegate(Form1& form, QObject* parent) : QStyledItemDelegate(parent), form_(form) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the duration stands in an item's rectangle.
    static QRect durationArea(const QRect& item);
    // Row -> what it was last painted with; the strip prunes it to the rows in view.
    mutable std::unordered_map<int, Painted> painted;
    // What the store held for a row now, as a thumbnail would show it.
    Painted current(int row) const;
    mutable int paints = 0;
    // Rows painted afresh rather than from their kept picture.
    mutable int drawn = 0;
    // Forgets the kept pictures of the rows not in `keep`.
    void forgetPictures(const std::unordered_map<int, Painted>& keep) const;

private:
    // A thumbnail's picture with its number and duration, kept while its
    // row is in view: painted again only when one of them changes.
    struct Picture {
        std::array<std::uint8_t, kCells> cells{};
        std::uint16_t duration = 0;
        bool selected = false;
        QPixmap pixmap;
    };
    QPixmap pictureOf(int row, const Painted& now, bool selected, const QStyleOptionViewItem& option) const;

    Form1& form_;
    mutable std::unordered_map<int, Picture> pictures_;
};

// The strip itself: drags move frames, keys go to the window.
class FrameStrip final : public QListView {
public:
    explicit FrameStrip(QWidget* parent);

    // A drag of frames `first`..`last` (from 1) dropped before frame `before`
    // (FrameCount + 1: at the end).
    std::function<void(int first, int last, int before)> framesDropped;
    std::function<void(QKeyEvent*)> keyPressed;
    std::function<void(int row)> pressedOn;
    // The gap (0 .. rows) a drop at `at` goes into.
    int gapAt(const QPoint& at) const;
    // Where the thumbnails lie: measureGrid() looks at the view's layout as
    // it is now, gridRect() is then visualRect() of a row worked out from
    // that grid, without its cost.
    void measureGrid();
    QRect gridRect(int row) const;

protected:
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The rows from the first to the last that may lie in `area`, once measured.
    std::pair<int, int> rowsAround(const QRect& area) const;

    int dropGap_ = -1;
    QRect gridFirst_;
    int gridWidth_ = -1, gridRows_ = -1, gridColumns_ = 1, gridStepX_ = 0, gridStepY_ = 0;  // where the marker of a drag stands; -1 for none
    int dragFirst_ = 0, dragLast_ = 0;
};

class FramesWindow final : public QWidget {
public:
    FramesWindow(Form1& form, Form1Window& window, QWidget* parent = nullptr);

    void toggle();
    // The first time, when no place is remembered, the window opens below
    // `main` rather than wherever the window system puts it.
    void placeBelow(const QWidget& main);
    // Follows the store now: rows, the current mark, changed thumbnails, the
    // total time, the onion skin's boxes. Runs from a timer while shown.
    void follow();
    // The start of one of the refresh loop's row waits (while "LPT on"
    // runs), where the row just lit has its whole millisecond ahead. While
    // they come, the window follows the store from here instead of from its
    // timer, 20 times a second, and paints at once: in a wait that passes
    // over no events, so that its repaint never shares a row with theirs.
    // It does not scroll to the current frame then: a scroll paints every
    // thumbnail in view, more than a row has time for. Once the refresh
    // stops it scrolls to it again.
    void atRowWait();

    // ---- what the keys and the menu do ----
    void insertFrame();
    void duplicateFrame();
    void deleteFrames();   // the selected range, or the current frame
    void copyFrames();     // the selected range, or the current frame
    void pasteFrames();
    void moveFrames(int first, int last, int before);
    // The first and last selected frame (from 1); the current one without a selection.
    std::pair<int, int> selectedRange() const;

    // "Import frames…" opens this; set by the program.
    std::function<void()> importRequested;

    FrameStrip* strip() const { return strip_; }
    FramesModel* model() const { return model_; }
    FrameDelegate* delegate() const { return delegate_; }
    QLabel* totalLine() const { return total_; }
    QCheckBox* onionBox() const { return onion_; }
    QCheckBox* onionNextBox() const { return onionNext_; }
    QPushButton* importButton() const { return import_; }
    QMenu* menu() const { return menu_; }
    // The window's title: the one place it is made.
    QString title() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Notes when the program last passed over its events.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Row waits closer to the last events than this pass over none of them
    // (they come at least 3 ms apart), with time to spare for a repaint.
    static constexpr std::int64_t kQuietNs = 1'500'000;
    // How often the row waits look: each look takes a good part of a row,
    // so fewer of them than the screen's rate, live all the same.
    static constexpr std::int64_t kRowWaitFollowNs = 50'000'000;
    // The row waits have stopped: the timer looks again.
    static constexpr std::int64_t kRowWaitsGoneNs = 50'000'000;

    void tick();
    // `paintNow`: the changed thumbnails are painted before it returns.
    void followStore(bool paintNow);
    QAction* makeAction(const QString& text, const QString& key, void (FramesWindow::*run)());
    void afterCommand();
    void updateTitle();
    void updateTotal();
    void forwardKey(QKeyEvent* event);

    Form1& form_;
    Form1Window& window_;
    FramesModel* model_ = nullptr;
    FrameDelegate* delegate_ = nullptr;
    FrameStrip* strip_ = nullptr;
    QLabel* total_ = nullptr;
    QCheckBox* onion_ = nullptr;
    QCheckBox* onionNext_ = nullptr;
    QPushButton* import_ = nullptr;
    QMenu* menu_ = nullptr;
    QTimer follow_;    // looks at the store while shown, at the screen's rate
    RememberedPlace place_{*this, QStringLiteral("framesWindow/geometry")};
    int shownCurrent_ = 0;
    std::int64_t totalMs_ = -1;
    int totalCount_ = -1;
    int totalTick_ = 0;
    std::int64_t lastEventNs_ = 0;
    std::int64_t lastRowWaitNs_ = -kRowWaitsGoneNs;
    std::int64_t lastFollowNs_ = 0;
    bool followingNow_ = false;
};

}  // namespace lampgrid::view
