// The on-screen grid as one surface: the dark board Image1 with the lit-LED
// picture on every visible cell Image2(c). Only cells whose state changed are
// repainted, so a playback step costs a few small rectangles, not the board.
#pragma once

#include <array>

#include <QPixmap>
#include <QWidget>

#include "app/controls.h"

namespace lampgrid::view {

class BoardView final : public QWidget {
public:
    explicit BoardView(QWidget* parent);

    // Brings the cells in line with `cells`; repaints the changed ones.
    void showCells(const std::array<bool, kCells>& cells);
    bool cellLit(int cell) const { return lit_[static_cast<std::size_t>(cell)]; }
    // The onion skin: cells lit in the frame before the current one, and in
    // the one after it, drawn faintly where the cell itself is dark. Only
    // painted here: nothing else of the program sees it.
    void showOnion(const std::array<bool, kCells>& before, const std::array<bool, kCells>& after);
    bool onionBefore(int cell) const { return before_[static_cast<std::size_t>(cell)]; }
    bool onionAfter(int cell) const { return after_[static_cast<std::size_t>(cell)]; }
    // Over the cells: what a drawing tool's shape would set while its button
    // is held. Only a view; the cells stay as they are.
    void showPreview(const DrawingControls& drawing);
    bool cellPreviewed(int cell) const { return preview_[static_cast<std::size_t>(cell)]; }
    // Where cell c lies on the board at 100 %.
    static QRect cellRect(int cell);
    // Where it lies on this widget at the window's zoom.
    QRect cellArea(int cell) const;
    void setZoom(qreal zoom);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void preparePictures(qreal pixelRatio);

    std::array<bool, kCells> lit_{};
    std::array<bool, kCells> before_{};
    std::array<bool, kCells> after_{};
    std::array<bool, kCells> preview_{};
    bool previewLights_ = true;
    QPixmap board_;
    QPixmap led_;
    QPixmap ledBefore_;  // the lit LED, faint
    QPixmap ledAfter_;   // the same in another tint
    qreal pictureRatio_ = 0;
    qreal zoom_ = 1.0;
};

}  // namespace lampgrid::view
