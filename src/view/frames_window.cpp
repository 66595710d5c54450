/*
 * Shows the animation's frames as a wrapping strip of thumbnails beside the main window, and edits
 * them there: insert, delete, copy, move, and set a duration. Form1's store owns the frames. The
 * model carries only a row count, the delegate reads cells straight from the store and remembers
 * what it painted, and followStore() compares the two and repaints what differs. A timer drives
 * that comparison while the window is visible, and atRowWait() takes over from it while row waits
 * keep coming. Commands go to Form1 with frame numbers counted from 1, while model rows count from
 * 0, and nearly all of them end in afterCommand(). Grid positions are computed from a measured
 * layout, so measureGrid() must run before gridRect() or rowsAround().
 */
#include "view/frames_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "view/form1_window.h"

namespace lampgrid::view {

namespace {

constexpr int kThumb = 48;       // a thumbnail's side: 3 pixels a cell
constexpr int kLine = 15;        // a text line under it
constexpr int kPad = 4;
const QColor kLit(229, 57, 53);  // as the LED board window draws a lit LED
const QColor kDark(62, 26, 26);
const QColor kCurrent(255, 176, 0);
// Names the drag's data, but the strip accepts a drop by its source widget and never reads this
// data back.
const QString kMime = QStringLiteral("application/x-lampgrid-frames");

// The steady clock does not jump when the system time is set, so differences between two readings
// stay valid.
std::int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Frames that the store holds whole, whatever FrameCount says.
int framesHeld(const Form1& form) {
    // The division drops a frame stored only in part, and a negative FrameCount counts as 0. With
    // three and a half frames of cells and a FrameCount of 5, the result is 3.
    const std::size_t whole = form.Frames.size() / kCells;
    return static_cast<int>(std::min<std::size_t>(whole, static_cast<std::size_t>(std::max(form.FrameCount, 0))));
}

// A duration of 0 means the frame has none of its own, so a dash stands in for the number.
QString durationText(std::uint16_t ms) { return ms == 0 ? QStringLiteral("–") : QStringLiteral("%1 ms").arg(ms); }

// Seconds with one decimal and the decimal comma, as the window's labels
// write numbers; minutes once there are more than sixty seconds.
QString timeText(std::int64_t ms) {
    // Rounding to tenths comes before the split into seconds and minutes, so a carry reaches the
    // minutes: 59960 ms gives 600 tenths and reads "1:00,0 min", not "60,0 s". 75250 ms gives 753
    // tenths and reads "1:15,3 min".
    const std::int64_t tenths = (ms + 50) / 100;
    const std::int64_t seconds = tenths / 10;
    const QString fraction = QStringLiteral(",%1").arg(tenths % 10);
    if (seconds < 60) return QStringLiteral("%1%2 s").arg(seconds).arg(fraction);
    return QStringLiteral("%1:%2%3 min")
        .arg(seconds / 60)
        .arg(seconds % 60, 2, 10, QLatin1Char('0'))
        .arg(fraction);
}

}  // namespace

// ---- the model ----

QVariant FramesModel::data(const QModelIndex& index, int role) const {
    // count_ can differ from the length of Durations, so the row is checked against each; a frame
    // without an entry there counts as having no duration of its own.
    if (!index.isValid() || index.row() >= count_) return {};
    const auto row = static_cast<std::size_t>(index.row());
    const std::uint16_t ms = row < form_.Durations.size() ? form_.Durations[row] : 0;
    switch (role) {
    case Qt::DisplayRole: return QString::number(index.row() + 1);
    // The plain number, which the editor loads and setModelData() compares with; the texts for 0
    // belong to the other displays.
    case Qt::EditRole: return int{ms};
    case Qt::ToolTipRole:
        return QStringLiteral("Frame %1: %2 (double-click to change)")
            .arg(index.row() + 1)
            .arg(ms == 0 ? QStringLiteral("shown for the animation's speed") : QStringLiteral("%1 ms").arg(ms));
    default: return {};
    }
}

// Writes nothing itself: the frame's number and the value go to durationEntered, whose handler
// changes the store and then follows it. That is also why no dataChanged is emitted here; the
// repaint comes from comparing the store with what was painted.
bool FramesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !durationEntered) return false;
    durationEntered(index.row() + 1, value.toInt());
    return true;
}

Qt::ItemFlags FramesModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Editable is what lets a double click open the duration field. Items are not drop targets,
    // because FrameStrip works out the gap between thumbnails for itself.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEditable |
           Qt::ItemNeverHasChildren;
}

QStringList FramesModel::mimeTypes() const { return {kMime}; }

// Rows are written as decimal text, each followed by a space, so rows 2 and 3 give "2 3 ". The
// caller owns the returned object; in startDrag() the QDrag takes it over.
QMimeData* FramesModel::mimeData(const QModelIndexList& indexes) const {
    auto* data = new QMimeData;
    QByteArray rows;
    for (const QModelIndex& i : indexes) rows += QByteArray::number(i.row()) + ' ';
    data->setData(kMime, rows);
    return data;
}

// Rows are only added or removed at the end, wherever in the animation a frame was inserted or
// deleted, since the contents are read from the store at paint time. Going from 5 to 3 removes
// rows 3 and 4. count_ must change between the begin and end calls, as the view asks for
// rowCount() on either side of them.
void FramesModel::setCount(int count) {
    if (count == count_) return;
    if (count > count_) {
        beginInsertRows(QModelIndex(), count_, count - 1);
        count_ = count;
        endInsertRows();
    } else {
        beginRemoveRows(QModelIndex(), count, count_ - 1);
        count_ = count;
        endRemoveRows();
    }
}

// ---- the thumbnails ----

FrameDelegate::Painted FrameDelegate::current(int row) const {
    // A snapshot of all that decides a thumbnail's look apart from its selection. paint() stores
    // it and followStore() takes a fresh one to compare, so anything new that changes the drawing
    // belongs in here too.
    Painted p;
    const auto r = static_cast<std::size_t>(row);
    // The frame must lie wholly inside the store before it is copied, since rows can outlive their
    // frames until the next setCount().
    if (row >= 0 && (r + 1) * kCells <= form_.Frames.size())
        std::memcpy(p.cells.data(), form_.Frames.data() + r * kCells, kCells);
    // A negative row has become a huge unsigned number here, so it fails this test and gets 0.
    p.duration = r < form_.Durations.size() ? form_.Durations[r] : 0;
    p.current = row + 1 == form_.CurFrame;
    return p;
}

QSize FrameDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // Comes to 64 by 90 pixels: 48 + 8 + 8 across, and 4 + 48 + 4 + 30 + 4 down, with room for two
    // text lines.
    return QSize(kThumb + 2 * kPad + 8, kPad + kThumb + kPad + 2 * kLine + kPad);
}

// Shared by the drawn text and the editor's geometry, so the field opens over the number it edits.
// The area starts 71 pixels below the item's top: 4 + 48 + 4, then the line with the frame's
// number.
QRect FrameDelegate::durationArea(const QRect& item) {
    return QRect(item.x() + 1, item.y() + kPad + kThumb + kPad + kLine, item.width() - 2, kLine);
}

// Returns the kept picture of a row as long as cells, duration, selection and pixel size are
// unchanged, and draws a new one otherwise. The mark of the current frame is left out of the key
// and the picture, so stepping through an animation reuses the kept pictures.
QPixmap FrameDelegate::pictureOf(int row, const Painted& now, bool selected, const QStyleOptionViewItem& option) const {
    const qreal ratio = option.widget ? option.widget->devicePixelRatioF() : 1.0;
    // Creates an empty entry for a row not seen before; its null pixmap then fails the test below
    // and forces a drawing.
    Picture& kept = pictures_[row];
    // The size in device pixels is part of the test, so a window moved to a screen with another
    // scale gets sharp pictures again.
    if (!kept.pixmap.isNull() && kept.cells == now.cells && kept.duration == now.duration && kept.selected == selected &&
        kept.pixmap.size() == option.rect.size() * ratio)
        return kept.pixmap;
    // Counts real drawings, while paints counts every call of paint(); the difference is what the
    // kept pictures saved.
    ++drawn;
    QPixmap pixmap(option.rect.size() * ratio);
    // Set before the painter opens, so that all coordinates below are in logical pixels whatever
    // the screen's scale.
    pixmap.setDevicePixelRatio(ratio);
    const QColor ground = selected ? option.palette.color(QPalette::Active, QPalette::Highlight)
                                   : option.palette.color(QPalette::Base);
    pixmap.fill(ground);
    QPainter painter(&pixmap);
    painter.setPen(selected ? option.palette.color(QPalette::Active, QPalette::HighlightedText)
                            : option.palette.color(QPalette::Text));
    // The picture, a pixel a cell, scaled up without smoothing.
    QImage picture(kSide, kSide, QImage::Format_RGB32);
    for (int y = 0; y < kSide; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < kSide; ++x)
            line[x] = now.cells[static_cast<std::size_t>(y * kSide + x)] == 1 ? kLit.rgb() : kDark.rgb();
    }
    const QRect item(QPoint(0, 0), option.rect.size());
    const QRect thumb((item.width() - kThumb) / 2, kPad, kThumb, kThumb);
    painter.drawImage(thumb, picture);
    QFont font = option.font;
    font.setPixelSize(11);
    painter.setFont(font);
    painter.drawText(QRect(0, thumb.bottom() + kPad, item.width(), kLine), Qt::AlignCenter, QString::number(row + 1));
    painter.drawText(durationArea(item), Qt::AlignCenter, durationText(now.duration));
    // Painting has to be finished before the pixmap is shared with the kept entry and the caller.
    painter.end();
    kept.cells = now.cells;
    kept.duration = now.duration;
    kept.selected = selected;
    kept.pixmap = pixmap;
    return pixmap;
}

// Keeps pictures only for rows in `keep`, which followStore() has already cut down to those in
// view, so memory does not grow with the length of the animation. Erasing returns the next
// iterator; advancing an erased one would be invalid.
void FrameDelegate::forgetPictures(const std::unordered_map<int, Painted>& keep) const {
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        if (keep.count(it->first) == 0) it = pictures_.erase(it);
        else ++it;
    }
}

void FrameDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int row = index.row();
    const Painted now = current(row);
    // Must be the same snapshot that is drawn below. Recording a later one would make
    // followStore() believe a change is already on screen.
    painted[row] = now;
    ++paints;
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    painter->drawPixmap(option.rect.topLeft(), pictureOf(row, now, selected, option));
    if (now.current) {
        // Drawn over the finished picture. With a 48 pixel thumbnail, the adjusted outline runs at
        // -2 and 49, and a pen 3 wide covers -3 to -1 and 48 to 50: it frames the cells without
        // hiding one, and stays inside the 4 pixel padding.
        const QRect thumb(option.rect.x() + (option.rect.width() - kThumb) / 2, option.rect.y() + kPad, kThumb, kThumb);
        painter->save();
        painter->setPen(QPen(kCurrent, 3));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(thumb.adjusted(-2, -2, 1, 1));
        painter->restore();
    }
}

QWidget* FrameDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const {
    auto* field = new QSpinBox(parent);
    field->setRange(0, kMaxFrameDuration);
    field->setSingleStep(10);
    field->setSuffix(QStringLiteral(" ms"));
    // 0 is no duration of its own: the frame plays at the animation's speed.
    field->setSpecialValueText(QStringLiteral("–"));
    field->setFrame(false);
    field->setAlignment(Qt::AlignCenter);
    field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return field;
}

void FrameDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    static_cast<QSpinBox*>(editor)->setValue(index.data(Qt::EditRole).toInt());
}

void FrameDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
    auto* field = static_cast<QSpinBox*>(editor);
    // Takes in text still being typed, which value() alone might not yet reflect when the editor
    // closes.
    field->interpretText();
    int ms = field->value();
    // The field's range starts at 0 to allow "none", so the values between 0 and the minimum are
    // raised here rather than refused by the field.
    if (ms > 0 && ms < kMinFrameDuration) ms = kMinFrameDuration;
    // An editor opened and closed without a change sends no command to Form1.
    if (ms != index.data(Qt::EditRole).toInt()) model->setData(index, ms, Qt::EditRole);
}

void FrameDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The field is two pixels wider and four taller than the text it covers, leaving room for the
    // digits.
    editor->setGeometry(durationArea(option.rect).adjusted(-1, -2, 1, 2));
}

// ---- the strip ----

FrameStrip::FrameStrip(QWidget* parent) : QListView(parent) {
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    // Every thumbnail has one size: the layout needs no look at any of them.
    setUniformItemSizes(true);
    setSpacing(2);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setMovement(QListView::Snap);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    // The view's own marker is off; paintEvent() draws a bar at dropGap_ instead.
    setDropIndicatorShown(false);
    setEditTriggers(QAbstractItemView::DoubleClicked);
    // Makes the strip emit a signal for a menu request, which FramesWindow answers with its own
    // menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
}

// Gives the gap under a point as the number of frames before it, from 0 for the very front to the
// row count for the end. A point on the right half of row 3 gives 4, on its left half 3.
int FrameStrip::gapAt(const QPoint& at) const {
    const int rows = model() ? model()->rowCount() : 0;
    // Between two thumbnails is the gap of the nearer one.
    for (int dx : {0, -2 * spacing() - 1, 2 * spacing() + 1}) {
        // With a spacing of 2 the probes are at the point itself, then 5 pixels to its left and 5
        // to its right, enough to reach a thumbnail across the space between two.
        const QModelIndex index = indexAt(at + QPoint(dx, 0));
        if (!index.isValid()) continue;
        const QRect r = visualRect(index);
        return index.row() + (at.x() > r.center().x() ? 1 : 0);
    }
    // Beyond the last one in its row, or below them all.
    for (int row = rows - 1; row >= 0; --row) {
        const QRect r = visualRect(model()->index(row, 0));
        // The search runs from the back, so the first hit in a line is that line's last thumbnail,
        // and the gap after it is the one meant.
        if (at.y() >= r.top() && at.y() <= r.bottom() && at.x() > r.right()) return row + 1;
        if (at.y() > r.bottom()) return rows;
        // Lines further up are out of view and cannot hold the pointer, so a long strip is not
        // searched to its beginning.
        if (r.top() < 0) break;
    }
    return rows;
}

// Replaces the view's own drag, and works out which block of frames moves. The block is kept in
// dragFirst_ and dragLast_, as frame numbers from 1, for dropEvent() to read.
void FrameStrip::startDrag(Qt::DropActions) {
    // The selection comes in no promised order, and the test for a contiguous block needs the
    // lowest row first and the highest last. Rows 2, 3 and 4 pass it, as 4 - 2 + 1 is 3; rows 2
    // and 4 do not.
    QModelIndexList selected = selectedIndexes();
    std::sort(selected.begin(), selected.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    const bool contiguous =
        !selected.isEmpty() && selected.back().row() - selected.front().row() + 1 == selected.size();
    if (contiguous) {
        dragFirst_ = selected.front().row() + 1;
        dragLast_ = selected.back().row() + 1;
    } else {
        // Frames far apart move one by one, not as one drag.
        const QModelIndex at = currentIndex();
        if (!at.isValid()) return;
        dragFirst_ = dragLast_ = at.row() + 1;
    }
    auto* drag = new QDrag(this);
    // Data and picture name just the first frame of the block.
    drag->setMimeData(model()->mimeData({model()->index(dragFirst_ - 1, 0)}));
    drag->setPixmap(viewport()->grab(visualRect(model()->index(dragFirst_ - 1, 0))));
    // Returns only when the drag is over, so dropEvent() runs inside this call. Clearing the gap
    // afterwards also removes the bar when the drag was cancelled.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    dropGap_ = -1;
    viewport()->update();
}

void FrameStrip::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags begun in this very strip are taken; dragFirst_ and dragLast_ mean nothing for
    // others.
    if (event->source() != this) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void FrameStrip::dragMoveEvent(QDragMoveEvent* event) {
    // The view's own handling scrolls near the edges.
    QListView::dragMoveEvent(event);
    if (event->source() != this) {
        event->ignore();
        return;
    }
    const int gap = gapAt(event->position().toPoint());
    // The pointer moves far more often than the gap changes, so the strip is repainted only for a
    // new gap.
    if (gap != dropGap_) {
        dropGap_ = gap;
        viewport()->update();
    }
    // Comes after the base class, which may have refused the position because the items allow no
    // drops on them.
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void FrameStrip::dragLeaveEvent(QDragLeaveEvent* event) {
    QListView::dragLeaveEvent(event);
    dropGap_ = -1;
    viewport()->update();
}

void FrameStrip::dropEvent(QDropEvent* event) {
    if (event->source() != this) {
        event->ignore();
        return;
    }
    // Read before framesDropped runs, since the handler rearranges the frames. The gap becomes the
    // number of the frame to insert before: gap 0 is frame 1, and with 8 frames the end, gap 8, is
    // passed as 9.
    const int gap = gapAt(event->position().toPoint());
    dropGap_ = -1;
    viewport()->update();
    // Taken here as a copy, so the view removes nothing after the drag.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (framesDropped) framesDropped(dragFirst_, dragLast_, gap + 1);
}

void FrameStrip::keyPressEvent(QKeyEvent* event) {
    // With a handler set, the list's own key navigation is bypassed entirely, so keys mean the
    // same here as in the main window.
    if (keyPressed) keyPressed(event);
    else QListView::keyPressEvent(event);
}

void FrameStrip::mousePressEvent(QMouseEvent* event) {
    // The base class goes first so that the selection is settled before pressedOn makes the row
    // the current frame. No button is singled out, so a right click also goes to its frame.
    QListView::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && pressedOn) pressedOn(index.row());
}

void FrameStrip::measureGrid() {
    const int rows = model() ? model()->rowCount() : 0;
    // Renewed on every call because scrolling shifts it; the counts and steps below depend only on
    // width and row count and are kept.
    gridFirst_ = rows > 0 ? visualRect(model()->index(0, 0)) : QRect();
    if (rows == 0 || (gridWidth_ == viewport()->width() && gridRows_ == rows)) return;
    // The thumbnails lie in a grid: how many a line holds, and the steps
    // between them, are found once for each width and number of frames.
    gridColumns_ = 1;
    while (gridColumns_ < rows && visualRect(model()->index(gridColumns_, 0)).top() == gridFirst_.top()) ++gridColumns_;
    // With a single column there is no second thumbnail to measure from, and the column index in
    // gridRect() is then 0 anyway.
    gridStepX_ = gridColumns_ > 1 ? visualRect(model()->index(1, 0)).left() - gridFirst_.left() : 0;
    // With one line only, the step is taken from the height and spacing, so that rowsAround()
    // still has something to divide by.
    gridStepY_ = gridColumns_ < rows ? visualRect(model()->index(gridColumns_, 0)).top() - gridFirst_.top()
                                     : gridFirst_.height() + 2 * spacing();
    gridWidth_ = viewport()->width();
    gridRows_ = rows;
}

QRect FrameStrip::gridRect(int row) const {
    if (!gridFirst_.isValid() || row < 0 || row >= gridRows_) return QRect();
    return QRect(gridFirst_.left() + (row % gridColumns_) * gridStepX_, gridFirst_.top() + (row / gridColumns_) * gridStepY_,
                 gridFirst_.width(), gridFirst_.height());
}

std::pair<int, int> FrameStrip::rowsAround(const QRect& area) const {
    if (!gridFirst_.isValid() || gridRows_ <= 0) return {0, -1};
    if (gridStepY_ <= 0) return {0, gridRows_ - 1};
    // Rounds down also for points above the first thumbnail, where integer division would round
    // towards zero.
    auto lineAt = [&](int y) { return static_cast<int>(std::floor(static_cast<double>(y - gridFirst_.top()) / gridStepY_)); };
    const long long fromLine = std::max(0, lineAt(area.top()));
    const long long toLine = std::max(0, lineAt(area.bottom()));
    // Wide integers keep the product from overflowing for an area far down. Below the last line
    // this is the row count, one more than the last row, so the caller's loop does not run.
    const long long from = std::min<long long>(fromLine * gridColumns_, gridRows_);
    const long long to = std::min<long long>(gridRows_ - 1, (toLine + 1) * gridColumns_ - 1);
    return {static_cast<int>(from), static_cast<int>(to)};
}

void FrameStrip::paintEvent(QPaintEvent* event) {
    // Another delegate has no kept pictures, so the standard painting serves it.
    auto* frames = dynamic_cast<FrameDelegate*>(itemDelegate());
    if (!frames || !model()) {
        QListView::paintEvent(event);
        return;
    }
    // Painted here rather than by the list view, which would go through every
    // thumbnail in the box around the changed areas, each with the options
    // of a whole item: only those the areas touch, from their kept pictures.
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // The shared option must not carry selection or focus from the view; selection is added back
    // for each row below.
    const QStyle::State state = option.state & ~(QStyle::State_Selected | QStyle::State_HasFocus);
    const QColor ground = palette().color(QPalette::Base);
    measureGrid();
    for (const QRect& area : event->region()) {
        painter.fillRect(area, ground);
        const auto [from, to] = rowsAround(area);
        for (int row = from; row <= to; ++row) {
            option.rect = gridRect(row);
            // rowsAround() answers in whole lines, so thumbnails beside the area are skipped here.
            if (!option.rect.intersects(area)) continue;
            const QModelIndex index = model()->index(row, 0);
            option.state = state;
            if (selectionModel() && selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
            frames->paint(&painter, option, index);
        }
    }
    // Closed before the second painter opens, as a widget can have only one active painter at a
    // time.
    painter.end();
    if (dropGap_ < 0 || !model() || model()->rowCount() == 0) return;
    const int rows = model()->rowCount();
    const bool atEnd = dropGap_ >= rows;
    // The bar stands left of the thumbnail after the gap, or right of the last one when the gap is
    // the end. With a spacing of 2 it is centred 3 pixels left of the thumbnail, or 2 pixels right
    // of the last.
    const QRect r = visualRect(model()->index(atEnd ? rows - 1 : dropGap_, 0));
    const int x = atEnd ? r.right() + spacing() : r.left() - spacing() - 1;
    QPainter p(viewport());
    p.fillRect(QRect(x - 1, r.top(), 3, r.height()), kCurrent);
}

// ---- the window ----

FramesWindow::FramesWindow(Form1& form, Form1Window& window, QWidget* parent)
    : QWidget(parent, Qt::Window), form_(form), window_(window) {
    model_ = new FramesModel(form_, this);
    delegate_ = new FrameDelegate(form_, this);
    strip_ = new FrameStrip(this);
    strip_->setModel(model_);
    strip_->setItemDelegate(delegate_);
    strip_->setObjectName(QStringLiteral("strip"));

    onion_ = new QCheckBox(QStringLiteral("Onion skin (F3)"), this);
    onion_->setToolTip(QStringLiteral("Show the previous frame faintly on the grid while editing"));
    onionNext_ = new QCheckBox(QStringLiteral("and the next frame"), this);
    onionNext_->setToolTip(QStringLiteral("Show the next frame too, in blue"));
    import_ = new QPushButton(QStringLiteral("Import frames…"), this);
    import_->setToolTip(QStringLiteral("Insert the frames of an animated GIF, a sprite sheet or a picture (Ctrl+Shift+I)"));
    // A click on these must not take the keyboard from the strip, whose keys go on to the main
    // window.
    for (QWidget* w : {static_cast<QWidget*>(onion_), static_cast<QWidget*>(onionNext_), static_cast<QWidget*>(import_)})
        w->setFocusPolicy(Qt::NoFocus);
    total_ = new QLabel(this);
    total_->setObjectName(QStringLiteral("total"));

    auto* top = new QHBoxLayout;
    top->addWidget(onion_);
    top->addWidget(onionNext_);
    top->addStretch(1);
    top->addWidget(import_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addWidget(strip_, 1);
    layout->addWidget(total_);

    menu_ = new QMenu(this);
    menu_->addAction(makeAction(QStringLiteral("Insert frame"), QStringLiteral("Shift+Ins"), &FramesWindow::insertFrame));
    menu_->addAction(makeAction(QStringLiteral("Duplicate frame"), QStringLiteral("Ctrl+D"), &FramesWindow::duplicateFrame));
    menu_->addAction(makeAction(QStringLiteral("Delete frames"), QStringLiteral("Shift+Del"), &FramesWindow::deleteFrames));
    menu_->addSeparator();
    menu_->addAction(makeAction(QStringLiteral("Copy frames"), QStringLiteral("Ctrl+Alt+C"), &FramesWindow::copyFrames));
    menu_->addAction(makeAction(QStringLiteral("Paste frames"), QStringLiteral("Ctrl+Alt+V"), &FramesWindow::pasteFrames));
    menu_->addSeparator();
    QAction* importAction = menu_->addAction(QStringLiteral("Import frames…"));
    importAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+I")));
    // The program's own key opens it in every window; here it only names it.
    importAction->setShortcutContext(Qt::WidgetShortcut);
    connect(importAction, &QAction::triggered, this, [this] {
        if (importRequested) importRequested();
    });
    connect(import_, &QPushButton::clicked, this, [this] {
        if (importRequested) importRequested();
    });
    connect(strip_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { menu_->popup(strip_->viewport()->mapToGlobal(at)); });

    connect(onion_, &QCheckBox::toggled, this, [this](bool on) {
        window_.setOnionSkin(on);
        window_.sync();
        // Also brings the second box in line, which is enabled only while the onion skin is on.
        follow();
    });
    connect(onionNext_, &QCheckBox::toggled, this, [this](bool on) {
        window_.setOnionNext(on);
        window_.sync();
    });

    model_->durationEntered = [this](int frame, int ms) {
        form_.setFrameDuration(frame, ms);
        afterCommand();
    };
    strip_->pressedOn = [this](int row) {
        form_.goToFrame(row + 1);
        window_.sync();
        follow();
    };
    strip_->framesDropped = [this](int first, int last, int before) { moveFrames(first, last, before); };
    strip_->keyPressed = [this](QKeyEvent* event) { forwardKey(event); };

    follow_.setTimerType(Qt::PreciseTimer);
    connect(&follow_, &QTimer::timeout, this, &FramesWindow::tick);
    // Filters the whole application's events, not just this window's: atRowWait() needs to know
    // when any event was last handled.
    qApp->installEventFilter(this);

    updateTitle();
    resize(560, 260);
    place_.restore();
}

QAction* FramesWindow::makeAction(const QString& text, const QString& key, void (FramesWindow::*run)()) {
    auto* action = new QAction(text, this);
    action->setShortcut(QKeySequence(key));
    // The window's keys act on its selection while it has the keyboard.
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, run);
    // Added to the window as well as to the menu, so the shortcut works while the menu is closed.
    QWidget::addAction(action);
    return action;
}

// The work it shows, and whether that has changed, as in the "LED board" title.
QString FramesWindow::title() const { return QString::fromStdString(form_.workTitle("Frames")); }

void FramesWindow::updateTitle() { setWindowTitle(title()); }

void FramesWindow::placeBelow(const QWidget& main) {
    // A place already known wins over the default below the main window.
    if (place_.known()) return;
    const QRect above = main.frameGeometry();
    QPoint at(above.left(), above.bottom() + 12);
    if (const QScreen* screen = main.screen()) {
        const QRect room = screen->availableGeometry();
        at = withinRoom(at, room, *this);
    }
    move(at);
}

void FramesWindow::toggle() {
    if (isVisible()) {
        hide();
    } else {
        show();
        raise();
        activateWindow();
    }
}

void FramesWindow::follow() { followStore(false); }

// Timer step while the window is visible. It stands back while the last row wait is recent, so the
// store is not compared twice over.
void FramesWindow::tick() {
    // While the refresh runs, its row waits do the looking.
    if (steadyNs() - lastRowWaitNs_ < kRowWaitsGoneNs) return;
    followStore(false);
}

void FramesWindow::atRowWait() {
    const std::int64_t now = steadyNs();
    // Noted before the early returns, so that tick() sees the row waits even when this call does
    // no work.
    lastRowWaitNs_ = now;
    // Limits how often the strip is followed from row waits, counting also the times followStore()
    // ran for other reasons.
    if (!isVisible() || now - lastFollowNs_ < kRowWaitFollowNs) return;
    // Only just after a pass over the events: the next comes no sooner than
    // a few milliseconds after it, so this row has its time for the
    // thumbnails alone.
    if (now - lastEventNs_ > kQuietNs) return;
    // The immediate repaint sends events through eventFilter(). Without the flag they would count
    // as a fresh pass over the events and keep the quiet test passing.
    followingNow_ = true;
    followStore(true);
    followingNow_ = false;
}

bool FramesWindow::eventFilter(QObject* watched, QEvent* event) {
    // Not the window's own repaint from a row wait.
    if (!followingNow_) lastEventNs_ = steadyNs();
    // The base class lets every event through; the filter only takes the time.
    return QWidget::eventFilter(watched, event);
}

// Compares the store with what is on screen and repaints the difference. With paintNow, from a row
// wait, it paints at once and never scrolls; otherwise it queues the update.
void FramesWindow::followStore(bool paintNow) {
    lastFollowNs_ = steadyNs();
    QRegion changed;
    model_->setCount(framesHeld(form_));
    const int rows = model_->rowCount();
    // A row wait leaves shownCurrent_ as it was, so the next ordinary pass still notices the new
    // frame and scrolls to it.
    if (form_.CurFrame != shownCurrent_ && !paintNow) {
        shownCurrent_ = form_.CurFrame;
        // Scrolled only when it is out of view: the view would paint it again
        // even where it stands.
        if (shownCurrent_ >= 1 && shownCurrent_ <= rows) {
            const QModelIndex index = model_->index(shownCurrent_ - 1, 0);
            strip_->measureGrid();
            if (!strip_->viewport()->rect().contains(strip_->gridRect(index.row()))) {
                strip_->scrollTo(index);
                // Scrolling moves every thumbnail, so the whole viewport counts as changed.
                changed = strip_->viewport()->rect();
            }
        }
    }
    // Only the thumbnails in view were painted; of those, only the ones
    // that would look different now are painted again.
    const QRect view = strip_->viewport()->rect();
    // Measured again, as the scroll above may have shifted the first thumbnail.
    strip_->measureGrid();
    auto& painted = delegate_->painted;
    for (auto it = painted.begin(); it != painted.end();) {
        const int row = it->first;
        const QRect r = row < rows ? strip_->gridRect(row) : QRect();
        // Rows deleted or scrolled out of view are forgotten; painting records them anew when they
        // come back.
        if (!r.isValid() || !r.intersects(view)) {
            it = painted.erase(it);
            continue;
        }
        const FrameDelegate::Painted now = delegate_->current(row);
        if (now.cells != it->second.cells || now.duration != it->second.duration || now.current != it->second.current)
            changed += r;
        ++it;
    }
    if (!changed.isEmpty()) {
        // The recorded snapshots are not touched here: paint() replaces them once the thumbnails
        // are really drawn.
        if (paintNow) strip_->viewport()->repaint(changed);
        else strip_->viewport()->update(changed);
    }
    delegate_->forgetPictures(painted);
    // The total needs every frame; for a long animation it is not looked
    // at on every step, and never from a row wait.
    if (rows != totalCount_ || rows < 20000 || (!paintNow && ++totalTick_ % 30 == 0)) updateTotal();
    {
        // Without the blockers, setChecked() would fire the toggled handlers, which set the
        // window's options and call follow() again.
        const QSignalBlocker a(onion_), b(onionNext_);
        onion_->setChecked(window_.onionSkin());
        onionNext_->setChecked(window_.onionNext());
        onionNext_->setEnabled(window_.onionSkin());
    }
}

void FramesWindow::updateTotal() {
    const int rows = model_->rowCount();
    std::int64_t ms = 0;
    for (int f = 0; f < rows; ++f) {
        const std::uint16_t own = static_cast<std::size_t>(f) < form_.Durations.size() ? form_.Durations[static_cast<std::size_t>(f)] : 0;
        // Frames without their own duration count at the animation's speed, a negative one as 0.
        // At an interval of 100, durations of 0, 250 and 0 add up to 450 ms, shown as "0,5 s".
        ms += own != 0 ? own : std::max<std::int16_t>(form_.FrameInterval, 0);
    }
    if (ms == totalMs_ && rows == totalCount_) return;
    totalMs_ = ms;
    totalCount_ = rows;
    total_->setText(QStringLiteral("%1 %2, %3 in all")
                        .arg(rows)
                        .arg(rows == 1 ? QStringLiteral("frame") : QStringLiteral("frames"))
                        .arg(timeText(ms)));
}

// Frame numbers from 1, both ends included, spanning the lowest to the highest selected row: rows
// 1 to 4 give {2, 5}. With nothing selected, it is the current frame alone.
std::pair<int, int> FramesWindow::selectedRange() const {
    const QModelIndexList selected = strip_->selectionModel()->selectedIndexes();
    if (selected.isEmpty()) return {form_.CurFrame, form_.CurFrame};
    int first = selected.front().row(), last = first;
    for (const QModelIndex& i : selected) {
        first = std::min(first, i.row());
        last = std::max(last, i.row());
    }
    return {first + 1, last + 1};
}

// The common end of the commands. follow() must come before the selection, since it sets the
// model's row count and a new frame has no index until then. The selection is reduced to the
// current frame, so a caller wanting another sets it afterwards.
void FramesWindow::afterCommand() {
    window_.sync();
    follow();
    const int current = form_.CurFrame;
    if (current >= 1 && current <= model_->rowCount()) {
        const QModelIndex index = model_->index(current - 1, 0);
        strip_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
        strip_->scrollTo(index);
    }
}

void FramesWindow::insertFrame() {
    form_.frameInsert();
    afterCommand();
}

void FramesWindow::duplicateFrame() {
    form_.frameDuplicate();
    afterCommand();
}

void FramesWindow::deleteFrames() {
    const auto [first, last] = selectedRange();
    // frameDelete() takes no number and works on the current frame, so the first of the range is
    // made current before the loop.
    if (first != form_.CurFrame || last != first) form_.goToFrame(first);
    // One frame after the other: each takes the place of the one deleted.
    for (int k = first; k <= last; ++k)
        if (!form_.frameDelete()) break;
    afterCommand();
}

void FramesWindow::copyFrames() {
    const auto [first, last] = selectedRange();
    form_.frameCopy(first, last);
    afterCommand();
}

void FramesWindow::pasteFrames() {
    form_.framePaste();
    afterCommand();
}

// Moves frames first to last so that they stand before frame `before`, where one more than the
// frame count means the end.
void FramesWindow::moveFrames(int first, int last, int before) {
    const int count = last - first + 1;
    // A gap inside the block or at either edge changes nothing: for frames 3 to 5, that is any
    // `before` from 3 to 6.
    if (count < 1 || (before >= first && before <= last + 1)) return;
    // The direction decides which numbers stay valid between steps. Moving 2 and 3 of A B C D E to
    // the end (before 6) takes frame 2 to place 5 twice: A C D E B, then A D E B C.
    if (before > last) {
        // Each in turn taken from the front of the block to just before the gap.
        for (int k = 0; k < count; ++k)
            if (!form_.frameMove(first, before - 1)) break;
    } else {
        // Moving forward, frames not yet moved keep their numbers. Taking 4 and 5 of A B C D E
        // before 2 moves 4 to 2, then 5 to 3: A D B C E, then A D E B C.
        for (int k = 0; k < count; ++k)
            if (!form_.frameMove(first + k, before + k)) break;
    }
    afterCommand();
    // The frames moved stay selected.
    const int at = before > last ? before - count : before;
    // Set after afterCommand(), which selects one frame only. In the example of 2 and 3 moved
    // before 6, `at` is 6 - 2 = 4, so rows 3 and 4 are selected.
    const QItemSelection moved(model_->index(at - 1, 0), model_->index(at + count - 2, 0));
    strip_->selectionModel()->select(moved, QItemSelectionModel::ClearAndSelect);
}

void FramesWindow::forwardKey(QKeyEvent* event) {
    window_.takeKey(event);
    // The key may have changed the model, so the main window is brought up to date first and the
    // strip after it.
    window_.sync();
    follow();
}

void FramesWindow::keyPressEvent(QKeyEvent* event) { forwardKey(event); }

void FramesWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Asked again at each showing, as the window may now be on another screen.
    follow_.setInterval(screenFrameMs(*this));
    // Brings the strip up to date at once instead of after the first interval.
    follow();
    follow_.start();
}

void FramesWindow::hideEvent(QHideEvent* event) {
    // A hidden strip is not followed by the timer, and atRowWait() makes the same check for
    // itself; showEvent() catches up on what changed meanwhile.
    follow_.stop();
    place_.save();
    QWidget::hideEvent(event);
}

void FramesWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    place_.moved();
}

void FramesWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place_.moved();
}

}  // namespace lampgrid::view
