// The grid's drawing tools, by the names the simulator and the window use.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace lampgrid {

enum class DrawingTool : std::uint8_t {
    Toggle,  // the window's own painting: a release toggles the cell
    Pencil,
    Line,
    Rect,
    FilledRect,
    Ellipse,
    Fill,
    Text,
};

inline constexpr int kDrawingToolCount = 8;

struct DrawingToolNames {
    DrawingTool tool;
    std::string_view word;  // the simulator's `tool` word
    std::string_view name;  // what the window calls it
};

inline constexpr std::array<DrawingToolNames, kDrawingToolCount> kDrawingTools = {{
    {DrawingTool::Toggle, "toggle", "Toggle"},
    {DrawingTool::Pencil, "pencil", "Pencil"},
    {DrawingTool::Line, "line", "Line"},
    {DrawingTool::Rect, "rect", "Rectangle"},
    {DrawingTool::FilledRect, "filled-rect", "Filled rectangle"},
    {DrawingTool::Ellipse, "ellipse", "Ellipse"},
    {DrawingTool::Fill, "fill", "Fill"},
    {DrawingTool::Text, "text", "Text"},
}};

inline constexpr const DrawingToolNames& drawingToolNames(DrawingTool tool) {
    return kDrawingTools[static_cast<std::size_t>(tool)];
}

inline constexpr std::optional<DrawingTool> drawingToolOfWord(std::string_view word) {
    for (const DrawingToolNames& t : kDrawingTools)
        if (t.word == word) return t.tool;
    return std::nullopt;
}

// The tools that draw from a press to the release, with the button held.
inline constexpr bool drawsWhileHeld(DrawingTool tool) {
    return tool != DrawingTool::Toggle && tool != DrawingTool::Fill && tool != DrawingTool::Text;
}

}  // namespace lampgrid
