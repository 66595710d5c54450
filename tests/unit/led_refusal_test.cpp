#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "animation/led_file.h"
#include "platform/files/posix_files.h"
#include "sim/script_runner.h"

namespace lampgrid {
namespace {

const std::string kFixtures = LAMPGRID_FIXTURES;

// Why a file is refused, in the words the user reads, and the line that
// holds no value as it stands in the file.
struct Refusal {
    std::string why;
    std::string line;  // the bad line's text, when a line is to blame
};

Refusal refusalOf(const std::string& path) {
    PosixFiles files;
    Refusal r;
    const std::unique_ptr<FileSource> file = files.openForReading(path, r.why);
    if (!file) return r;
    std::optional<std::size_t> badLine;
    EXPECT_FALSE(readLedFile(*file, r.why, &badLine)) << path;
    if (badLine) {
        std::string ignored;
        const std::unique_ptr<FileSource> again = files.openForReading(path, ignored);
        r.line = ledLineText(*again, *badLine);
    }
    return r;
}

TEST(LedRefusal, SaysWhichLineAndWhatItHolds) {
    const struct {
        const char* file;
        const char* why;
        const char* line;
    } cases[] = {
        {"files_value_256.led", "line 301 holds no value from 0 to 255", " 256 "},
        {"files_value_minus_1.led", "line 301 holds no value from 0 to 255", " -1 "},
        {"files_short.led", "it is shorter than one frame (1280 bytes)", ""},
        {"files_surplus_line.led", "it has more lines than the 512 cells its length gives", ""},
        {"files_surplus_lines.led", "it has more lines than the 256 cells its length gives", ""},
    };
    for (const auto& c : cases) {
        const Refusal r = refusalOf(kFixtures + "/" + c.file);
        EXPECT_EQ(r.why, c.why) << c.file;
        EXPECT_EQ(r.line, c.line) << c.file;
    }
}

// The bad line's text is cut short and shows no control characters, so the
// report stays one line whatever the file holds.
TEST(LedRefusal, ALongOrUnprintableLineStaysOneShortLine) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "lampgrid_refusal_test.led";
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 9; ++i) out << " 0 \r\n";
        out << "256\x1b[2J\n" << std::string(60, '7') << "\r\n";
        for (int i = 10; i < 256; ++i) out << " 0 \r\n";
    }
    Refusal r = refusalOf(path.string());
    EXPECT_EQ(r.why, "line 10 holds no value from 0 to 255");
    EXPECT_EQ(r.line, "256?[2J?" + std::string(32, '7') + "...");
    // The last line needs no CR, and is found without one.
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 255; ++i) out << " 1 \r\n";
        out << " 300 ";
    }
    r = refusalOf(path.string());
    EXPECT_EQ(r.why, "line 256 holds no value from 0 to 255");
    EXPECT_EQ(r.line, " 300 ");
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace lampgrid

namespace lampgrid::sim {
namespace {

// What the window by design does not say goes to the report line: standard
// error in the simulator. Standard output stays the script's.
TEST(Reports, RefusalsAndExportsReachTheReportLine) {
    const std::string fixtures = LAMPGRID_FIXTURES;
    const std::filesystem::path scratch = std::filesystem::temp_directory_path() / "lampgrid_reports_test";
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    std::filesystem::copy_file(fixtures + "/files_five.led", scratch / "five.led");
    const std::string five = (scratch / "five.led").string();
    std::ostringstream out;
    ScriptRunner runner({"start",
                         "answer " + fixtures + "/files_value_256.led", "click Command17",
                         "answer " + fixtures + "/slideshow_1002.pat", "click Command28",
                         "click Command18",
                         "answer " + fixtures + "/bitmaps_not_a_picture.bmp", "click Command35",
                         "answer " + five, "click Command17", "click Command36"},
                        ".", out);
    testing::internal::CaptureStderr();
    EXPECT_EQ(runner.run(), 0);
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_EQ(reported,
              "lampgrid: " + fixtures + "/files_value_256.led: not loaded: line 301 holds no value from 0 to 255: \" 256 \"\n"
              "lampgrid: " + fixtures + "/slideshow_1002.pat: not played: it has more than 1001 lines\n"
              "lampgrid: " + fixtures + "/bitmaps_not_a_picture.bmp: no picture imported: it is no picture that can be read (Unable to read image data)\n"
              "lampgrid: exported the grid to " + (scratch / "five" / "1.bmp").string() + "\n");
    EXPECT_EQ(out.str().find("lampgrid:"), std::string::npos);
    std::filesystem::remove_all(scratch);
}

}  // namespace
}  // namespace lampgrid::sim
