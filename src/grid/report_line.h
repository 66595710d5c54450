// The one-line reports the program gives the user (System::report) may hold
// text from outside: a URL from the command line, a file name, a playlist's
// line. Every report passes reportLine() on its way out, so that such text
// can neither forge another line (a newline, a terminal's escape sequence)
// nor make a line without end.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lampgrid {

// Longest report line, in bytes, before the note of what was cut.
inline constexpr std::size_t kReportLineMax = 1000;

// `text` as one line that shows itself: control characters (C0, DEL and the
// C1 range) and bytes that are not UTF-8 written as escapes (\n, \r, \t,
// \xHH, \u0085), the rest unchanged; cut at a character's start after
// kReportLineMax bytes, with how many bytes of the text were left out.
std::string reportLine(std::string_view text);

// The same escapes, without the cut: a name from outside shown inside a
// report.
std::string escapedText(std::string_view text);

}  // namespace lampgrid
