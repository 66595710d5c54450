#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "playback/playlist.h"
#include "sim_window.h"

namespace lampgrid {
namespace {

PlaylistText read(const std::string& bytes) {
    std::istringstream in(bytes);
    return readPlaylist(in);
}

TEST(ReadPlaylist, LinesAndTerminators) {
    using Lines = std::vector<std::string>;
    const struct {
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"\r\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        // An LF alone ends its line too; the LF right after a CR is that
        // CR's, and an LF before a CR ends a line of its own.
        {"a\nb\r\n", {"a", "b"}},
        {"a\r\n\nb", {"a", "", "b"}},
        {"\n", {""}},
        {"a\r\n\n", {"a", ""}},
        {"a\nb\n", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\n\n", {"a", "", ""}},
        // Taken as written: spaces, tabs, extensions, backslashes.
        {" clips\\walk \r\n\tx.led\r\n", {" clips\\walk ", "\tx.led"}},
        {std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
    };
    for (const auto& c : cases) {
        const PlaylistText text = read(c.bytes);
        EXPECT_EQ(text.lines, c.lines) << testing::PrintToString(c.bytes);
        EXPECT_FALSE(text.tooLong) << testing::PrintToString(c.bytes);
    }
}

std::string numberedLines(int count, const char* terminator) {
    std::string s;
    for (int i = 0; i < count; ++i) s += std::to_string(i) + terminator;
    return s;
}

TEST(ReadPlaylist, AtMostOneThousandAndOneLines) {
    for (const char* terminator : {"\r\n", "\r", "\n"}) {
        PlaylistText text = read(numberedLines(1001, terminator));
        EXPECT_FALSE(text.tooLong);
        ASSERT_EQ(text.lines.size(), 1001u);
        EXPECT_EQ(text.lines[1000], "1000");

        // The last line without its terminator is still just the 1001st.
        std::string unterminated = numberedLines(1001, terminator);
        unterminated.resize(unterminated.size() - std::string(terminator).size());
        text = read(unterminated);
        EXPECT_FALSE(text.tooLong);
        EXPECT_EQ(text.lines.size(), 1001u);

        text = read(numberedLines(1002, terminator));
        EXPECT_TRUE(text.tooLong);
        ASSERT_EQ(text.lines.size(), 1001u);
        EXPECT_EQ(text.lines[1000], "1000");

        // An empty 1002nd line counts like any other.
        text = read(numberedLines(1001, terminator) + terminator);
        EXPECT_TRUE(text.tooLong);
        EXPECT_EQ(text.lines.size(), 1001u);
    }
}

TEST(ReadPlaylist, StopsReadingAtTheLineTooMany) {
    std::istringstream in(numberedLines(1001, "\r\n") + "surplus\r\nmore");
    const PlaylistText text = readPlaylist(in);
    EXPECT_TRUE(text.tooLong);
    // Nothing of the surplus line is taken.
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "surplus\r");
}

TEST(SlidePath, Table) {
    const struct {
        const char* playlist;
        const char* slide;
        const char* path;
    } cases[] = {
        {"/shows/demo.pat", "walk.led", "/shows/walk.led"},
        {"/shows/demo.pat", "clips/walk.led", "/shows/clips/walk.led"},
        {"/shows/demo.pat", "clips\\walk.led", "/shows/clips/walk.led"},
        {"/shows/demo.pat", "..\\other\\walk.led", "/shows/../other/walk.led"},
        {"/shows/demo.pat", "/abs/walk.led", "/abs/walk.led"},
        {"/shows/demo.pat", "\\abs\\walk.led", "/abs/walk.led"},
        {"/shows/demo.pat", ".led", "/shows/.led"},
        {"/shows/demo.pat", " walk .led", "/shows/ walk .led"},
        {"/demo.pat", "walk.led", "/walk.led"},
        {"fixtures/demo.pat", "walk.led", "fixtures/walk.led"},
        {"demo.pat", "walk.led", "walk.led"},
    };
    for (const auto& c : cases) EXPECT_EQ(slidePath(c.playlist, c.slide), c.path) << c.playlist << " " << c.slide;
}

}  // namespace
}  // namespace lampgrid

namespace lampgrid {
namespace {

// A slideshow says once which entry it could not read, naming the first of
// them, however many it passes over.
TEST(SlideshowEntries, TheFirstUnreadableEntryIsNamedOnce) {
    const std::string fixtures = LAMPGRID_FIXTURES;
    struct Case {
        const char* list;
        const char* said;
    };
    const Case cases[] = {
        // Neither entry can be read: the show waits at the first.
        {"slideshow_none.pat", "/slideshow_missing.led: entry 1 of "},
        // The second is missing and the third bad: passed over, said once.
        {"slideshow_skip.pat", "/slideshow_missing.led: entry 2 of "},
    };
    for (const Case& c : cases) {
        SimWindow w;
        w.start();
        w.sim.queueAnswer({sim::DialogAnswer::Path, fixtures + "/" + c.list});
        ::testing::internal::CaptureStderr();
        w.form.clickCommand(28);
        if (w.form.Running == 0) w.form.clickCommand(33);
        // Long enough for every entry to come round more than once.
        w.sim.runEventsUntil(w.sim.now() + 20'000'000'000);
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.list << ": " << said;
        EXPECT_NE(said.find(fixtures + c.said + fixtures + "/" + c.list), std::string::npos) << said;
    }
}

}  // namespace
}  // namespace lampgrid
