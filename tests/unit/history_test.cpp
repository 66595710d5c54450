#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "app/form1.h"
#include "editor/history.h"
#include "platform/sim/sim_platform.h"

namespace lampgrid {
namespace {

using Store = std::vector<std::uint8_t>;

StoreDiff fullDiff(const Store& before, const Store& after) {
    return diffFromWindows(saveWindows(before, {{0, before.size()}}), after);
}

Store pattern(std::size_t size, int seed) {
    Store s(size);
    for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(seed)) % 3 == 0);
    return s;
}

TEST(StoreDiffTest, TakesEitherStoreToTheOther) {
    struct Case {
        const char* what;
        Store before, after;
    };
    Store oneCell = pattern(512, 1);
    oneCell[300] ^= 1;
    Store twoApart = pattern(512, 1);
    twoApart[3] ^= 1;
    twoApart[500] ^= 1;
    Store grown = pattern(512, 1);
    grown.resize(768, 1);
    Store shrunk = pattern(512, 1);
    shrunk.resize(256);
    shrunk[0] ^= 1;
    const std::vector<Case> cases = {
        {"unchanged", pattern(512, 1), pattern(512, 1)},
        {"one cell", pattern(512, 1), oneCell},
        {"far apart", pattern(512, 1), twoApart},
        {"everything", pattern(512, 1), pattern(512, 2)},
        {"grown", pattern(512, 1), grown},
        {"shrunk and changed", pattern(512, 1), shrunk},
        {"from empty", Store{}, pattern(256, 3)},
        {"to empty", pattern(256, 3), Store{}},
    };
    for (const Case& c : cases) {
        const StoreDiff d = fullDiff(c.before, c.after);
        EXPECT_EQ(d.empty(), c.before == c.after) << c.what;
        Store s = c.after;
        applyDiff(d, s, false);
        EXPECT_EQ(s, c.before) << c.what;
        applyDiff(d, s, true);
        EXPECT_EQ(s, c.after) << c.what;
    }
}

TEST(StoreDiffTest, CostsWhatChangedNotTheStore) {
    const Store before(256u * 5000u, 0);
    Store after = before;
    after[123456] = 1;
    const StoreDiff one = fullDiff(before, after);
    ASSERT_EQ(one.patches.size(), 1u);
    EXPECT_EQ(one.patches[0].offset, 123456u);
    EXPECT_LT(one.bytes(), 256u);
    // Changes far apart are patches of their own, near ones share a patch.
    after[200000] = 1;
    after[200000 + kPatchJoinGap] = 1;
    EXPECT_EQ(fullDiff(before, after).patches.size(), 2u);
}

TEST(StoreDiffTest, OnlyTheSavedWindowsAreCompared) {
    const Store before = pattern(1024, 1);
    const StoreWindows saved = saveWindows(before, {{256, 256}, {4096, 256}});
    ASSERT_EQ(saved.windows.size(), 1u);  // the window past the end is left out
    Store after = before;
    after[300] ^= 1;
    after.resize(768);
    const StoreDiff d = diffFromWindows(saved, after);
    ASSERT_EQ(d.patches.size(), 1u);
    EXPECT_EQ(d.patches[0].offset, 300u);
    Store s = after;
    applyDiff(d, s, false);
    EXPECT_EQ(s.size(), 1024u);
    EXPECT_EQ(s[300], before[300]);
}

// A history of single-byte steps over a store of one byte per step.
struct Counter {
    History<Store> history;
    Store store = Store(300, 0);
    int restored = -1;

    explicit Counter(std::size_t steps = kHistorySteps, std::size_t bytes = kHistoryBytes) : history(steps, bytes) {}
    void step(std::size_t at) {
        const StoreWindows saved = saveWindows(store, {{at, 1}});
        store[at] = 1;
        HistoryStep<Store> s;
        s.diff = diffFromWindows(saved, store);
        s.before.curFrame = static_cast<std::int32_t>(at);
        s.after.curFrame = static_cast<std::int32_t>(at) + 1000;
        history.push(std::move(s));
    }
    bool undo() { return history.undo(store, [this](const StepEnds& e) { restored = e.curFrame; }); }
    bool redo() { return history.redo(store, [this](const StepEnds& e) { restored = e.curFrame; }); }
};

TEST(HistoryTest, UndoRedoAndANewStepDropsRedo) {
    Counter c;
    EXPECT_FALSE(c.undo());
    for (std::size_t i = 0; i < 3; ++i) c.step(i);
    EXPECT_TRUE(c.undo());
    EXPECT_EQ(c.restored, 2);
    EXPECT_TRUE(c.undo());
    EXPECT_EQ(c.store[1], 0);
    EXPECT_EQ(c.store[0], 1);
    EXPECT_TRUE(c.redo());
    EXPECT_EQ(c.restored, 1001);
    EXPECT_EQ(c.store[1], 1);
    EXPECT_EQ(c.history.undoCount(), 2u);
    EXPECT_EQ(c.history.redoCount(), 1u);
    c.step(10);
    EXPECT_EQ(c.history.redoCount(), 0u);
    EXPECT_FALSE(c.redo());
    EXPECT_EQ(c.store[2], 0);
}

TEST(HistoryTest, KeepsTheLatestTwoHundredSteps) {
    Counter c;
    for (std::size_t i = 0; i < 250; ++i) c.step(i);
    EXPECT_EQ(c.history.undoCount(), 200u);
    while (c.undo()) {}
    // The 50 oldest steps are gone: their cells stay set.
    for (std::size_t i = 0; i < 50; ++i) EXPECT_EQ(c.store[i], 1) << i;
    for (std::size_t i = 50; i < 250; ++i) EXPECT_EQ(c.store[i], 0) << i;
}

TEST(HistoryTest, KeepsWithinItsBytesOldestDroppedFirst) {
    HistoryStep<Store> probe;
    probe.other = Store(1000, 0);
    const std::size_t perStep = probe.bytes();
    History<Store> history(200, 3 * perStep);
    Store store(1000, 9);
    for (int i = 0; i < 5; ++i) {
        HistoryStep<Store> s;
        s.other = Store(1000, static_cast<std::uint8_t>(i));
        history.push(std::move(s));
        EXPECT_LE(history.bytes(), 3 * perStep);
    }
    EXPECT_EQ(history.undoCount(), 3u);
    while (history.undo(store, [](const StepEnds&) {})) {}
    EXPECT_EQ(store[0], 2);  // the oldest kept step's store
    // A step larger than the whole allowance is not kept at all.
    HistoryStep<Store> huge;
    huge.other = Store(4 * perStep, 0);
    history.push(std::move(huge));
    EXPECT_EQ(history.undoCount() + history.redoCount(), 0u);
    EXPECT_EQ(history.bytes(), 0u);
}

// The window on the simulated platform, started.
struct UndoFixture : ::testing::Test {
    std::ostringstream out;
    sim::SimPlatform sim{[this](const std::string& line) { out << line << '\n'; }};
    Platform bundle = sim.platform();
    Form1 form{bundle};

    void SetUp() override {
        sim.setSink(&form);
        form.Form_Load();
    }
    void paint(float x, float y) {
        form.Image3_MouseMove(0, 0, x, y);
        form.Image3_MouseUp(1, 0, 0.0f, 0.0f);
    }
};

TEST_F(UndoFixture, APaintedCellCostsBytesNotACopyOfTheStore) {
    form.Frames.assign(256u * 5000u, 0);
    form.FrameCount = 5000;
    form.CurFrame = 4000;
    paint(250.0f, 10.0f);
    EXPECT_EQ(form.undoCount(), 1u);
    EXPECT_LT(form.undoBytes(), 1024u);
    form.clickCommand(10);
    EXPECT_LT(form.undoBytes(), 4096u);
    form.undo();
    form.undo();
    EXPECT_EQ(form.Frames, Store(256u * 5000u, 0));
    EXPECT_EQ(form.CurFrame, 4000);
}

TEST_F(UndoFixture, LoadMovesTheOldStoreIntoTheStepAndBack) {
    form.Frames.assign(256u * 3000u, 1);
    form.FrameCount = 3000;
    const std::uint8_t* const oldData = form.Frames.data();
    sim.queueAnswer({sim::DialogAnswer::Path, std::string(LAMPGRID_FIXTURES) + "/files_five.led"});
    form.clickCommand(17);
    ASSERT_EQ(form.FrameCount, 5);
    // The step holds the old store with its frames' durations and a few
    // bytes more: it was not copied beside itself.
    EXPECT_LT(form.undoBytes(), 256u * 3000u + 2u * 3000u + 1024u);
    form.undo();
    EXPECT_EQ(form.FrameCount, 3000);
    EXPECT_EQ(form.Frames.data(), oldData);
    form.redo();
    EXPECT_EQ(form.FrameCount, 5);
    form.undo();
    EXPECT_EQ(form.Frames.data(), oldData);
}


// A small animation is loaded with room for frames to come; the step that
// keeps it when another replaces it holds its frames alone, and the
// history's allowance counts the room a kept store takes.
TEST_F(UndoFixture, AStoreKeptForUndoHoldsNoRoomItDoesNotUse) {
    HistoryStep<Store> roomy;
    roomy.other.reserve(100'000);
    EXPECT_GE(roomy.bytes(), 100'000u);

    for (const char* file : {"/files_five.led", "/files_corner.led"}) {
        sim.queueAnswer({sim::DialogAnswer::Path, std::string(LAMPGRID_FIXTURES) + file});
        form.clickCommand(17);
        ASSERT_GT(form.Frames.capacity(), 2 * form.Frames.size()) << file << " loaded with room to grow";
    }
    ASSERT_EQ(form.undoCount(), 2u);
    // The first step keeps the one frame of start-up, the second the five.
    EXPECT_LT(form.undoBytes(), 256u * 6u + 2048u);
    form.undo();
    EXPECT_EQ(form.FrameCount, 5);
    EXPECT_EQ(form.Frames.capacity(), 256u * 5u);
}

// The mark of the point last loaded or saved: a step moves away from it,
// undo and redo come back to it, and a point whose steps are gone is never
// reached again.
TEST(HistoryTest, TheSavedMarkFollowsUndoAndRedo) {
    Counter c(3);
    EXPECT_FALSE(c.history.changedSinceMark());
    c.step(0);
    EXPECT_TRUE(c.history.changedSinceMark());
    c.undo();
    EXPECT_FALSE(c.history.changedSinceMark());
    c.redo();
    c.history.markSaved();
    EXPECT_FALSE(c.history.changedSinceMark());
    c.step(1);
    c.undo();
    EXPECT_FALSE(c.history.changedSinceMark());
    c.undo();
    EXPECT_TRUE(c.history.changedSinceMark());
    // A new step after undoing past the mark drops the step that led to it.
    c.step(2);
    c.undo();
    EXPECT_TRUE(c.history.changedSinceMark());
    c.redo();
    // Saved, then pushed out of the three steps kept.
    c.history.markSaved();
    for (std::size_t i = 3; i < 7; ++i) c.step(i);
    while (c.undo()) {}
    EXPECT_TRUE(c.history.changedSinceMark());
}

}  // namespace
}  // namespace lampgrid
