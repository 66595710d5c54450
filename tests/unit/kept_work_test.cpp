// Work kept when the program ends unsaved or is killed: the names and the
// bound of the folder, and the window that keeps, saves aside, offers and
// reopens it, on the simulated platform over real files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "animation/kept_work.h"
#include "sim_window.h"

namespace lampgrid {
namespace {

namespace fs = std::filesystem;

TEST(KeptWorkNames, AreTheTimeThenTheFileWithoutItsExtension) {
    struct Case {
        const char* original;
        std::vector<std::string> taken;
        const char* name;
    };
    const Case cases[] = {
        {"/home/u/walk.led", {}, "20261229-191433-walk.led"},
        {"", {}, "20261229-191433-new.led"},
        {"/home/u/notes.txt", {}, "20261229-191433-notes.txt.led"},
        {"/home/u/..", {}, "20261229-191433-new.led"},
        {"/home/u/a\nb.led", {}, "20261229-191433-a_b.led"},
        {"walk.led", {"20261229-191433-walk.led"}, "20261229-191433-walk-2.led"},
        {"walk.led", {"20261229-191433-walk.led", "20261229-191433-walk-2.led"}, "20261229-191433-walk-3.led"},
    };
    for (const Case& c : cases) EXPECT_EQ(keptFileName("20261229-191433", c.original, c.taken), c.name) << c.original;
    EXPECT_EQ(keptWhen("20261229-191433-walk.led"), "2026-12-29 19:14:33");
    EXPECT_FALSE(keptWhen("walk.led"));
    EXPECT_FALSE(keptWhen("20261229-191433-walk.led.origin"));
}

TEST(KeptWorkNames, TheFolderKeepsTheNewestTwentyWithTheirOrigins) {
    std::vector<std::string> names = {"notes.txt", "20260101-000000-x.txt", "20260101-000000-gone.led.origin"};
    for (int i = 0; i < 25; ++i) {
        const std::string name = "2026010" + std::to_string(1 + i / 10) + "-0000" + std::to_string(10 + i % 10) + "-a.led";
        names.push_back(name);
        names.push_back(name + kKeptOriginSuffix);
    }
    std::reverse(names.begin(), names.end());
    const std::vector<std::string> remove = keptFilesToRemove(names, kKeptFilesLimit);
    const std::set<std::string> gone(remove.begin(), remove.end());
    // The five oldest and their origins, and the origin left without its animation.
    EXPECT_EQ(gone.size(), 11u);
    for (int i = 0; i < 5; ++i) {
        const std::string name = "20260101-0000" + std::to_string(10 + i) + "-a.led";
        EXPECT_TRUE(gone.count(name)) << name;
        EXPECT_TRUE(gone.count(name + kKeptOriginSuffix)) << name;
    }
    EXPECT_TRUE(gone.count("20260101-000000-gone.led.origin"));
    EXPECT_FALSE(gone.count("notes.txt"));
    EXPECT_EQ(keptAnimations(names).size(), 25u);
    EXPECT_EQ(keptAnimations(names).front(), "20260101-000010-a.led");
}

TEST(KeptWorkNames, TheTitleNamesTheFileAndTheChange) {
    EXPECT_EQ(workWindowTitle("LED board", "walk.led", true), "LED board \u2014 walk.led (changed)");
    EXPECT_EQ(workWindowTitle("LED board", "walk.led", false), "LED board \u2014 walk.led");
    EXPECT_EQ(workWindowTitle("Frames", "", true), "Frames (changed)");
    EXPECT_EQ(workWindowTitle("Frames", "", false), "Frames");
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A window whose state folder and files are a scratch folder of the test's.
class KeptWorkTest : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("lampgrid-kept-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::path kept = dir / "state/lampgrid/unsaved";

    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        std::ofstream(dir / "walk.led", std::ios::binary) << std::string(1280, ' ');
        // One lit cell: the .led format's line for 1, then 255 for 0.
        std::string frame = " 1 \r\n";
        for (int i = 1; i < kCells; ++i) frame += " 0 \r\n";
        std::ofstream(dir / "walk.led", std::ios::binary) << frame;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::vector<std::string> keptNames() const {
        std::vector<std::string> names;
        if (fs::is_directory(kept))
            for (const auto& e : fs::directory_iterator(kept)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static void load(SimWindow& w, const fs::path& path) {
        w.sim.queueAnswer({sim::DialogAnswer::Path, path.string()});
        w.form.clickCommand(17);
    }
    static void paint(SimWindow& w, int cell) {
        w.form.Image3_MouseMove(0, 0, static_cast<float>(cell % 16 * 240 + 10), static_cast<float>(cell / 16 * 240 + 10));
        w.form.Image3_MouseUp(1, 0, 0, 0);
    }
    static std::string close(SimWindow& w) {
        ::testing::internal::CaptureStderr();
        EXPECT_THROW(w.form.Form_Unload(), sim::ProgramEnded);
        return ::testing::internal::GetCapturedStderr();
    }
};

TEST_F(KeptWorkTest, ClosingWithChangesKeepsThemAndWithoutKeepsNothing) {
    {
        SimWindow w;
        w.start();
        load(w, dir / "walk.led");
        EXPECT_EQ(close(w), "");
        EXPECT_TRUE(keptNames().empty());
    }
    SimWindow w;
    w.start();
    load(w, dir / "walk.led");
    paint(w, 1);
    EXPECT_EQ(w.form.workTitle("LED board"), "LED board \u2014 walk.led (changed)");
    const std::string said = close(w);
    const std::vector<std::string> names = keptNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "20000101-000000-walk.led");
    EXPECT_EQ(said, "lampgrid: the unsaved work is kept in " + (kept / names[0]).string() + "\n");
    EXPECT_EQ(readText(kept / names[1]), (dir / "walk.led").string() + "\n");
    const std::string work = readText(kept / names[0]);
    ASSERT_EQ(work.size(), 1280u);
    EXPECT_EQ(work.substr(0, 10), " 1 \r\n 1 \r\n");
}

TEST_F(KeptWorkTest, TheFolderNeverHoldsMoreThanTwenty) {
    fs::create_directories(kept);
    for (int i = 0; i < 25; ++i) {
        const std::string name = "1999010" + std::to_string(1 + i / 10) + "-0000" + std::to_string(10 + i % 10) + "-old.led";
        std::ofstream(kept / name) << "x";
        std::ofstream(kept / (name + kKeptOriginSuffix)) << "\n";
    }
    SimWindow w;
    w.start();
    paint(w, 0);
    close(w);
    const std::vector<std::string> names = keptNames();
    EXPECT_EQ(keptAnimations(names).size(), kKeptFilesLimit);
    EXPECT_EQ(names.size(), 2 * kKeptFilesLimit);
    EXPECT_EQ(keptAnimations(names).back(), "20000101-000000-new.led");
    // The six oldest have gone: five over the limit, and room for the new one.
    EXPECT_EQ(keptAnimations(names).front(), "19990101-000016-old.led");
}

TEST_F(KeptWorkTest, ChangedWorkIsSavedAsideEveryThirtySecondsUntilItIsSaved) {
    SimWindow w;
    w.start();
    load(w, dir / "walk.led");
    w.sim.runEventsUntil(31'000'000'000);
    EXPECT_TRUE(keptNames().empty()) << "nothing changed, nothing saved aside";
    paint(w, 2);
    // The automatic save's count began when start-up ended, 2 ms in.
    w.sim.runEventsUntil(60'000'000'000);
    EXPECT_TRUE(keptNames().empty()) << "not before the next 30 s";
    w.sim.runEventsUntil(61'000'000'000);
    ASSERT_EQ(keptNames().size(), 2u);
    EXPECT_EQ(keptNames()[0], "20000101-000100-walk.led");
    // A later one replaces it; the same work again is not written again.
    paint(w, 3);
    w.sim.runEventsUntil(91'000'000'000);
    ASSERT_EQ(keptNames().size(), 2u);
    EXPECT_EQ(keptNames()[0], "20000101-000130-walk.led");
    w.sim.runEventsUntil(121'000'000'000);
    EXPECT_EQ(keptNames()[0], "20000101-000130-walk.led");
    // Saved in place: nothing is kept any more, and the file has the work.
    EXPECT_EQ(w.form.keyPress("Ctrl+S"), Form1::KeyOutcome::Done);
    EXPECT_TRUE(keptNames().empty());
    EXPECT_FALSE(w.form.changed());
    EXPECT_EQ(readText(dir / "walk.led").substr(0, 20), " 1 \r\n 0 \r\n 1 \r\n 1 \r\n");
    EXPECT_EQ(close(w), "");
    EXPECT_TRUE(keptNames().empty());
}

TEST_F(KeptWorkTest, UndoBackToTheSavedPointRemovesTheAutosave) {
    SimWindow w;
    w.start();
    load(w, dir / "walk.led");
    paint(w, 2);
    w.sim.runEventsUntil(31'000'000'000);
    ASSERT_EQ(keptNames().size(), 2u);
    w.form.undo();
    w.sim.runEventsUntil(61'000'000'000);
    EXPECT_TRUE(keptNames().empty());
}

TEST_F(KeptWorkTest, TheNextStartOffersTheKeptWorkAndCtrlSSavesItWhereItCameFrom) {
    {
        SimWindow w;
        w.start();
        w.sim.setTimeOfDay(12, 34, 56);
        load(w, dir / "walk.led");
        paint(w, 5);
        close(w);
    }
    SimWindow w;
    ::testing::internal::CaptureStderr();
    w.start();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "lampgrid: unsaved work kept from 2000-01-01 12:34:56 (walk.led): Ctrl+Shift+R opens it\n");
    EXPECT_EQ(w.form.keyPress("Ctrl+Shift+R"), Form1::KeyOutcome::Done);
    EXPECT_EQ(w.form.controls.caption, (dir / "walk.led").string());
    EXPECT_TRUE(w.form.changed()) << "the file itself does not hold it yet";
    EXPECT_EQ(w.form.Frames[5], 1);
    EXPECT_TRUE(w.form.controls.cell[5]);
    // As Load: one step, which undo takes back.
    EXPECT_EQ(w.form.undoCount(), 1u);
    w.form.keyPress("Ctrl+S");
    EXPECT_FALSE(w.form.changed());
    EXPECT_EQ(readText(dir / "walk.led").substr(25, 5), " 1 \r\n");
    EXPECT_TRUE(keptNames().empty()) << "saved where it belongs, it is kept no more";
    EXPECT_EQ(w.out.str().find("dialog"), std::string::npos);
}

TEST_F(KeptWorkTest, NothingKeptNothingOpens) {
    SimWindow w;
    ::testing::internal::CaptureStderr();
    w.start();
    EXPECT_EQ(w.form.keyPress("Ctrl+Shift+R"), Form1::KeyOutcome::Ignored);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "lampgrid: no unsaved work is kept\n");
    // While a show runs Load is not offered, nor is the kept work.
    w.form.clickCommand(31);
    EXPECT_EQ(w.form.keyPress("Ctrl+Shift+R"), Form1::KeyOutcome::Ignored);
}

}  // namespace
}  // namespace lampgrid
