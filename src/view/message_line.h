// A line for the user shown whole: it wraps where it must, a long path
// included (which has no spaces to wrap at), and is as tall as that takes.
#pragma once

#include <QLabel>

namespace lampgrid::view {

class MessageLine final : public QLabel {
public:
    explicit MessageLine(QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere;
};

}  // namespace lampgrid::view
