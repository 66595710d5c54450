#include <gtest/gtest.h>


#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "animation/led_file.h"
#include "platform/files/posix_files.h"
#include "animation/led_format.h"
#include "app/form1.h"
#include "grid/grid.h"
#include "scratch_files.h"
#include "sim_window.h"

namespace lampgrid {
namespace {

namespace fs = std::filesystem;

using test::slurp;
using test::spit;

// A fresh folder per test, removed afterwards.
struct LedFileTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        dir = test::freshScratchFolder("lampgrid-");
    }
    void TearDown() override { fs::remove_all(dir); }
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    }
};

std::vector<std::uint8_t> frames(int count, std::uint8_t lit) {
    std::vector<std::uint8_t> store(256u * static_cast<std::size_t>(count), 0);
    for (int f = 0; f < count; ++f) store[256u * static_cast<std::size_t>(f) + static_cast<std::size_t>(f)] = lit;
    return store;
}

TEST_F(LedFileTest, WritesAndReadsBack) {
    const auto store = frames(3, 1);
    ASSERT_TRUE(writeLedFile((dir / "a.led").string(), store));
    EXPECT_EQ(slurp(dir / "a.led"), formatLed(store));
    EXPECT_EQ(readLedFile((dir / "a.led").string()), store);
    EXPECT_EQ(names(), std::vector<std::string>{"a.led"});  // no temporary left behind
}

TEST_F(LedFileTest, ReplacesAnOlderFileAndKeepsItsAccessRights) {
    spit(dir / "a.led", std::string(5000, 'x'));
    fs::permissions(dir / "a.led", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(writeLedFile((dir / "a.led").string(), frames(1, 1)));
    EXPECT_EQ(slurp(dir / "a.led"), formatLed(frames(1, 1)));
    EXPECT_EQ(fs::status(dir / "a.led").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(LedFileTest, SavingThroughALinkReplacesTheFileItNames) {
    fs::create_directories(dir / "real");
    spit(dir / "real" / "a.led", "old");
    fs::create_symlink(dir / "real" / "a.led", dir / "link.led");
    ASSERT_TRUE(writeLedFile((dir / "link.led").string(), frames(1, 1)));
    EXPECT_TRUE(fs::is_symlink(dir / "link.led"));
    EXPECT_EQ(slurp(dir / "real" / "a.led"), formatLed(frames(1, 1)));
}

TEST_F(LedFileTest, FailedSaveLeavesTheOldFileAndNoTemporary) {
    const std::string old = formatLed(frames(1, 1));
    spit(dir / "a.led", old);
    // Files may grow to 2000 bytes: the 2560 bytes of two frames do not fit.
    bool written = true;
    ASSERT_NO_FATAL_FAILURE(
        test::underFileSizeLimit(2000, [&] { written = writeLedFile((dir / "a.led").string(), frames(2, 1)); }));
    EXPECT_FALSE(written);
    EXPECT_EQ(slurp(dir / "a.led"), old);
    EXPECT_EQ(names(), std::vector<std::string>{"a.led"});
}

TEST_F(LedFileTest, SaveFailsIntoAMissingFolderOrOverAFolder) {
    EXPECT_FALSE(writeLedFile((dir / "missing" / "a.led").string(), frames(1, 1)));
    fs::create_directories(dir / "b.led" / "inside");
    EXPECT_FALSE(writeLedFile((dir / "b.led").string(), frames(1, 1)));
    EXPECT_TRUE(fs::is_directory(dir / "b.led" / "inside"));
    EXPECT_EQ(names(), std::vector<std::string>{"b.led"});
}

TEST_F(LedFileTest, TemporaryNamesInUseAreSteppedOver) {
    spit(dir / ".lampgrid-save-0.tmp", "someone else's");
    ASSERT_TRUE(writeLedFile((dir / "a.led").string(), frames(1, 1)));
    EXPECT_EQ(slurp(dir / ".lampgrid-save-0.tmp"), "someone else's");
    EXPECT_EQ(names(), (std::vector<std::string>{".lampgrid-save-0.tmp", "a.led"}));
}

TEST_F(LedFileTest, ReadRefusesWhatIsNoAnimation) {
    EXPECT_FALSE(readLedFile((dir / "missing.led").string()));
    EXPECT_FALSE(readLedFile(dir.string()));
    spit(dir / "short.led", std::string(1279, ' '));
    EXPECT_FALSE(readLedFile((dir / "short.led").string()));
    spit(dir / "bad.led", " 1 \r\n 256 \r\n" + std::string(1270, ' '));
    EXPECT_FALSE(readLedFile((dir / "bad.led").string()));
}

TEST_F(LedFileTest, ReadsAcrossItsPieces) {
    // Several pieces of the reader, with a CR LF split between two of them.
    std::string text;
    while (text.size() + 6 < (1u << 20)) text += " 1  \r\n";
    text.resize((1u << 20) - 1, ' ');
    text += "\r\n 1 \r\n";
    const std::int32_t count = ledFrameCount(text.size());
    text += std::string(static_cast<std::size_t>(count) * 1280 + 1280 - 1 - text.size(), ' ');
    spit(dir / "big.led", text);
    const auto store = readLedFile((dir / "big.led").string());
    ASSERT_TRUE(store);
    const auto whole = parseLed(text);
    ASSERT_TRUE(whole);
    EXPECT_EQ(*store, *whole);
}

// The window on the simulated platform, started.
struct LoadTest : LedFileTest, SimWindow {
    void SetUp() override {
        LedFileTest::SetUp();
        start();
    }
};

TEST_F(LoadTest, RefusesAFileTooLargeForAStoreWithoutReadingIt) {
    // A sparse file of 4 Mi + 1 frames: more than 1 GiB of cells.
    const fs::path huge = dir / "huge.led";
    spit(huge, "");
    fs::resize_file(huge, 1280ull * (4194304 + 1));
    form.Frames[5] = 7;
    EXPECT_FALSE(form.loadAnimationFile(huge.string()));
    EXPECT_EQ(form.FrameCount, 1);
    EXPECT_EQ(form.Frames.size(), 256u);
    EXPECT_EQ(form.Frames[5], 7);
    EXPECT_EQ(form.controls.label2.text, "1/1");
}

TEST_F(LoadTest, SaveThatFailsKeepsTheCaption) {
    form.controls.caption = "before";
    sim.queueAnswer({sim::DialogAnswer::Path, (dir / "missing" / "a.led").string()});
    form.Command20_Click();
    EXPECT_EQ(form.controls.caption, "before");
    EXPECT_TRUE(fs::is_empty(dir));
}


TEST_F(LoadTest, AddAndDeleteAfterALoadGrowAndShrinkTheStoreInPlace) {
    // More frames than "Add image" ever makes itself, so every click grows
    // a store that only a file made this large.
    constexpr int kLoaded = 3000;
    std::vector<std::uint8_t> loaded(256u * kLoaded, 0);
    for (std::size_t c = 0; c < loaded.size(); c += 257) loaded[c] = 1;
    spit(dir / "big.led", formatLed(loaded));
    ASSERT_TRUE(form.loadAnimationFile((dir / "big.led").string()));
    ASSERT_EQ(form.FrameCount, kLoaded);
    const std::uint8_t* const at = form.Frames.data();
    const std::size_t room = form.Frames.capacity();
    EXPECT_LE(room, form.Frames.size() + form.Frames.size() / 4) << "the spare room is a fraction of the store";
    for (int i = 1; i <= 64; ++i) {
        form.Command25_Click();
        ASSERT_EQ(form.FrameCount, kLoaded + i);
        ASSERT_EQ(form.Frames.size(), 256u * static_cast<std::size_t>(form.FrameCount));
        EXPECT_EQ(form.Frames.data(), at) << "add " << i << " copied the store";
    }
    EXPECT_EQ(form.Frames[256u * (kLoaded + 63)], 0) << "an added frame is dark";
    EXPECT_TRUE(std::equal(loaded.begin(), loaded.end(), form.Frames.begin())) << "the loaded frames are kept";
    for (int i = 1; i <= 10; ++i) form.Command26_Click();
    EXPECT_EQ(form.FrameCount, kLoaded + 54);
    EXPECT_EQ(form.Frames.size(), 256u * static_cast<std::size_t>(kLoaded + 54));
    EXPECT_EQ(form.Frames.data(), at);
    EXPECT_EQ(form.Frames.capacity(), room);
}

TEST(StoreCapacity, KeepsSpareRoomOfAFractionOfTheStore) {
    struct Case {
        std::size_t cells, atLeast, atMost;
    };
    for (const Case& c : {Case{256, 256 + 64 * 256, 256 + 64 * 256}, Case{256u * 50, 256u * 114, 256u * 114},
                          Case{256u * 800'000, 256u * 850'000, 256u * 850'000}}) {
        EXPECT_GE(storeCapacityFor(c.cells), c.atLeast) << c.cells;
        EXPECT_LE(storeCapacityFor(c.cells), c.atMost) << c.cells;
    }
}

}  // namespace
}  // namespace lampgrid
