#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "animation/led_file.h"
#include "sim/script_runner.h"

namespace lampgrid {
namespace {

const std::string kFixtures = LAMPGRID_FIXTURES;

// Why a file is refused, in the words the user reads: the line number and
// the text as they stand in the file.
TEST(LedRefusal, SaysWhichLineAndWhatItHolds) {
    const struct {
        const char* file;
        const char* why;
    } cases[] = {
        {"files_value_256.led", "line 301: \" 256 \" is not a value from 0 to 255"},
        {"files_value_minus_1.led", "line 301: \" -1 \" is not a value from 0 to 255"},
        {"files_short.led", "1279 bytes are less than one frame (1280 bytes)"},
        {"files_surplus_line.led", "line 513: more lines than its length holds (2 frames)"},
        {"files_surplus_lines.led", "line 257: more lines than its length holds (1 frame)"},
        {"no_such_file.led", "cannot be opened"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(readLedFile(kFixtures + "/" + c.file, &why)) << c.file;
        EXPECT_EQ(why, c.why) << c.file;
    }
    std::string why;
    EXPECT_FALSE(readLedFile(kFixtures, &why));
    EXPECT_EQ(why, "is a folder");
    // A readable file leaves `why` alone.
    why = "untouched";
    EXPECT_TRUE(readLedFile(kFixtures + "/files_five.led", &why));
    EXPECT_EQ(why, "untouched");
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
    std::string why;
    EXPECT_FALSE(readLedFile(path.string(), &why));
    EXPECT_EQ(why, "line 10: \"256?[2J?" + std::string(32, '7') + "...\" is not a value from 0 to 255");
    // The last line needs no CR, and is found without one.
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 255; ++i) out << " 1 \r\n";
        out << " 300 ";
    }
    EXPECT_FALSE(readLedFile(path.string(), &why));
    EXPECT_EQ(why, "line 256: \" 300 \" is not a value from 0 to 255");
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
              "lampgrid: " + fixtures + "/files_value_256.led refused: line 301: \" 256 \" is not a value from 0 to 255\n"
              "lampgrid: " + fixtures + "/slideshow_1002.pat refused: line 1002: more than 1001 entries\n"
              "lampgrid: " + fixtures + "/bitmaps_not_a_picture.bmp is not a picture that can be read\n"
              "lampgrid: exported the grid to " + (scratch / "five" / "1.bmp").string() + "\n");
    EXPECT_EQ(out.str().find("lampgrid:"), std::string::npos);
    std::filesystem::remove_all(scratch);
}

}  // namespace
}  // namespace lampgrid::sim
