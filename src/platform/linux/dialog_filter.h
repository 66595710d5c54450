// The file dialogs' filter strings, "description|pattern|description|pattern|",
// turned into what a Qt file dialog takes. Plain data, so it is tested
// without a dialog.
#pragma once

#include <string>
#include <vector>

namespace lampgrid {

struct NameFilter {
    std::string description;
    std::vector<std::string> patterns;  // as Linux globs: "*.*" is "*"
};

// Pairs in order; a description without its pattern at the end is dropped.
// Patterns may be several, separated by ';'.
std::vector<NameFilter> parseDialogFilter(const std::string& filter);

// "description (p1 p2)": the form Qt reads its patterns from. The dialog
// hides the part in parentheses, so a description that names its pattern
// already, "Файлы команд (*.led)", is shown once.
std::string qtNameFilter(const NameFilter& filter);

// The extension a name typed without one receives while `filter` is chosen:
// the filter's own extension when its first pattern is "*.ext", else the
// dialog's default extension ("*.txt" or ".txt" gives "txt"). Empty for none.
std::string suffixForFilter(const NameFilter* filter, const std::string& defaultExt);

}  // namespace lampgrid
