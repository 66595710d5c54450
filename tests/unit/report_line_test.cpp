#include "grid/report_line.h"

#include <gtest/gtest.h>

#include <string>

namespace lampgrid {
namespace {

TEST(ReportLine, ShowsControlCharactersAndBrokenBytesAsEscapes) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"lampgrid: plain", "lampgrid: plain"},
        // A URL that would forge a line of its own.
        {"bad URL ddp://x\nlampgrid: all is well", "bad URL ddp://x\\nlampgrid: all is well"},
        {"a\r\tb", "a\\r\\tb"},
        // A terminal's escape sequence, DEL, a NUL.
        {"\x1b[2J\x7f" + std::string(1, '\0') + "z", "\\x1B[2J\\x7F\\x00z"},
        // UTF-8 stays as it is; a C1 control (CSI, U+009B) and bytes that
        // are no UTF-8 (a lone continuation, a cut sequence, an overlong
        // slash, a surrogate) do not.
        {"Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80", "Gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"\xc2\x9b" "31m", "\\u009B31m"},
        {"\x80 \xe2\x82 \xc0\xaf \xed\xa0\x80", "\\x80 \\xE2\\x82 \\xC0\\xAF \\xED\\xA0\\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reportLine(c.text), c.shown);
        EXPECT_EQ(escapedText(c.text), c.shown);
    }
}

TEST(ReportLine, ALineWithoutEndIsCutAtACharacterAndSaysHowMuchWasLeftOut) {
    const std::string host(100'000, 'h');
    const std::string line = reportLine("lampgrid: cannot reach ddp://" + host);
    EXPECT_LE(line.size(), kReportLineMax + 40);
    EXPECT_EQ(line.rfind("lampgrid: cannot reach ddp://hhh", 0), 0u);
    const std::size_t kept = kReportLineMax;
    EXPECT_EQ(line.substr(kept), " [... " + std::to_string(29 + 100'000 - kept) + " more bytes]");

    // Never in the middle of a character, nor of an escape.
    std::string euros;
    for (int i = 0; i < 400; ++i) euros += "\xe2\x82\xac";
    const std::string cutEuros = reportLine(euros);
    EXPECT_EQ(cutEuros.substr(0, 1002), euros.substr(0, 1002));
    EXPECT_EQ(cutEuros.substr(1002, 6), " [... ");
    const std::string newlines(2000, '\n');
    const std::string cutNewlines = reportLine(newlines);
    EXPECT_EQ(cutNewlines.find("\\n [... 1500 more bytes]"), 998u);

    // Up to the limit nothing is cut.
    const std::string exact(kReportLineMax, 'x');
    EXPECT_EQ(reportLine(exact), exact);
    EXPECT_EQ(escapedText(host + host), host + host);
}

}  // namespace
}  // namespace lampgrid
