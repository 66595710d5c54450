#include <gtest/gtest.h>

#include <sstream>

#include "playback/playlist.h"

namespace lampgrid {
namespace {

std::vector<std::string> readBack(const std::string& text) {
    std::istringstream in(text);
    const PlaylistText read = readPlaylist(in);
    EXPECT_FALSE(read.tooLong);
    EXPECT_FALSE(read.lineTooLong);
    return read.lines;
}

TEST(FormatPlaylist, ReadsBackAsWritten) {
    using Entries = std::vector<std::string>;
    const Entries cases[] = {
        {},
        {"walk"},
        {""},
        {"", ""},
        {"a", "", "b", ""},
        {" clips/walk ", "\tx.led", "/abs/path/to/it", "clips\\old"},
        {std::string("a\0b", 3), "ünïcödé"},
        {std::string(kPlaylistMaxLineBytes, 'x')},
    };
    for (const Entries& entries : cases) {
        std::string fault;
        const std::optional<std::string> text = formatPlaylist(entries, fault);
        ASSERT_TRUE(text) << fault;
        EXPECT_EQ(readBack(*text), entries) << testing::PrintToString(entries);
    }
    std::string fault;
    // The format's own line ends, after every line.
    EXPECT_EQ(formatPlaylist({"a", "b"}, fault), "a\r\nb\r\n");
}

TEST(FormatPlaylist, AsManyEntriesAsTheReaderTakes) {
    std::vector<std::string> entries;
    for (int i = 0; i < kPlayListSlots; ++i) entries.push_back(std::to_string(i));
    std::string fault;
    const std::optional<std::string> text = formatPlaylist(entries, fault);
    ASSERT_TRUE(text);
    EXPECT_EQ(readBack(*text), entries);

    entries.push_back("one more");
    EXPECT_FALSE(formatPlaylist(entries, fault));
    EXPECT_NE(fault.find("1001"), std::string::npos) << fault;
}

TEST(FormatPlaylist, RefusesWhatWouldNotReadBack) {
    const struct {
        std::string entry;
        const char* why;
    } cases[] = {
        {"a\r\nb", "line break"},
        {"a\rb", "line break"},
        {"a\nb", "line break"},
        {"a\n", "line break"},
        {std::string(kPlaylistMaxLineBytes + 1, 'x'), "longer than 4096"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(playlistEntryFault(c.entry).find(c.why), std::string::npos) << testing::PrintToString(c.entry);
        std::string fault;
        EXPECT_FALSE(formatPlaylist({"fine", c.entry}, fault)) << testing::PrintToString(c.entry);
        EXPECT_NE(fault.find("entry 2"), std::string::npos) << fault;
        // Whatever the writer refuses, the reader would not give back.
        std::istringstream in("fine\r\n" + c.entry + "\r\n");
        EXPECT_NE(readPlaylist(in).lines, (std::vector<std::string>{"fine", c.entry}));
    }
}

TEST(PlaylistEntryFor, LeadsBackToTheFile) {
    const struct {
        const char* playlist;
        const char* file;
        const char* entry;
    } cases[] = {
        {"/shows/demo.pat", "/shows/walk.led", "walk"},
        {"/shows/demo.pat", "/shows/clips/walk.led", "clips/walk"},
        {"/shows/demo.pat", "/other/walk.led", "/other/walk"},
        {"/shows/demo.pat", "/showsx/walk.led", "/showsx/walk"},
        {"/shows/demo.pat", "/shows/ two words .led", " two words "},
        {"/shows/demo.pat", "/shows/x.led.led", "x.led"},
        {"/shows/demo.pat", "/shows/.led", ""},
        {"", "/shows/walk.led", "/shows/walk"},
        {"demo.pat", "walk.led", "walk"},
    };
    for (const auto& c : cases) {
        std::string fault;
        const std::optional<std::string> entry = playlistEntryFor(c.playlist, c.file, fault);
        ASSERT_TRUE(entry) << c.file << ": " << fault;
        EXPECT_EQ(*entry, c.entry);
        // The reader's own resolution opens that file again.
        EXPECT_EQ(slidePath(c.playlist, *entry + ".led"), c.file);
    }
}

TEST(PlaylistEntryFor, NamesNoEntryCanReach) {
    const struct {
        const char* file;
        const char* why;
    } cases[] = {
        {"/shows/walk.LED", "ending in \".led\""},
        {"/shows/walk.txt", "ending in \".led\""},
        {"/shows/led", "ending in \".led\""},
        {"/shows/back\\slash.led", "backslash"},
        {"/shows/two\nlines.led", "line break"},
        {"/shows/carriage\rreturn.led", "line break"},
        // Not a path the playlist's folder or the root leads to.
        {"walk.led", "no entry"},
    };
    for (const auto& c : cases) {
        std::string fault;
        EXPECT_FALSE(playlistEntryFor("/shows/demo.pat", c.file, fault)) << c.file;
        EXPECT_NE(fault.find(c.why), std::string::npos) << c.file << ": " << fault;
    }
}

}  // namespace
}  // namespace lampgrid
