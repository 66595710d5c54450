// The "Tools" window: the grid's drawing tools as a row of buttons, each
// with its key in its tooltip, the current one shown pressed, and "Paste
// picture". It holds no behaviour: a click chooses the tool in Form1, and
// sync() shows what Form1's model says. The tool chosen last is remembered.
#pragma once

#include <array>
#include <functional>

#include <QWidget>

#include "app/form1.h"
#include "view/remembered_place.h"

class QToolButton;

namespace lampgrid::view {

class ToolsWindow final : public QWidget {
public:
    // `afterEvent` runs after every click or key, to bring all windows in line.
    ToolsWindow(Form1& form, std::function<void()> afterEvent, QWidget* parent = nullptr);

    // Brings the buttons in line with the model; remembers a new tool.
    void sync();
    // Chooses the tool remembered from the last run, once start-up is done.
    void restoreTool();
    // The first time, the window opens below `main` rather than on top of it.
    void placeBeside(const QWidget& main);

    QToolButton* toolButton(DrawingTool tool) const { return buttons_[static_cast<std::size_t>(tool)]; }
    QToolButton* pasteButton() const { return paste_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Form1& form_;
    std::function<void()> afterEvent_;
    std::array<QToolButton*, kDrawingToolCount> buttons_{};
    QToolButton* paste_ = nullptr;
    DrawingTool shown_ = DrawingTool::Toggle;
    bool restoring_ = true;
    RememberedPlace place_{*this, QStringLiteral("tools/geometry")};
};

// The pointer over the grid for a tool: what it will draw.
QCursor toolCursor(DrawingTool tool);

}  // namespace lampgrid::view
