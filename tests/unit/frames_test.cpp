// The frame commands against a model of the store: every command, undone
// and redone, leaves the store, the durations, the counters, the grid, the
// frame label and the frame-list buttons as the model says; a refused one
// changes nothing and says why once.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/form1.h"
#include "grid/grid.h"
#include "platform/sim/sim_platform.h"
#include "report_log.h"

namespace lampgrid {
namespace {

using test::ReportLog;

// Runs the form's frame commands on a simulated platform and compares the outcome with plain
// vectors of frames that the tests edit themselves. The fixture starts the form; load puts the
// same frames into the form and into a returned Model, state reads the form back as a Model, and
// expectShows compares the two along with the label, buttons and cells. The random test works out
// the expected Model before it calls the form, then checks. Other tests cover refusal texts, the
// frame limits, the cost of undo on a large store, and playback times.
struct Frame {
    std::array<std::uint8_t, kCells> cells{};
    // Milliseconds, where 0 means the frame has none of its own. The longest accepted value,
    // 60000, still fits 16 bits.
    std::uint16_t duration = 0;
    bool operator==(const Frame&) const = default;
};

// What the window should hold.
struct Model {
    std::vector<Frame> frames;
    // Counted from 1, as the form counts, so the frame it names is frames[current - 1].
    int current = 1;
    bool operator==(const Model&) const = default;
};

// The members are built in this order and destroyed in reverse: sim must exist before the
// platforms and the report log made from it, and form goes first, while they are all still there.
struct FramesTest : ::testing::Test {
    std::ostringstream out;
    sim::SimPlatform sim{[this](const std::string& line) { out << line << '\n'; }};
    Platform base = sim.platform();
    ReportLog reports{sim};
    Platform bundle = base.with(reports);
    Form1 form{bundle};

    void SetUp() override {
        sim.setSink(&form);
        form.Form_Load();
    }

    // Frames of distinct patterns, as a loaded file would leave them.
    Model load(int count) {
        Model m;
        for (int f = 0; f < count; ++f) {
            Frame frame;
            // Sets cells to 0 or 1. For f = 0 that lights cells 0, 7, 14 and so on, but for f = 4
            // the sum is 7c + 4, never a multiple of 7, so the formula alone leaves that frame
            // dark, and f = 11 as well.
            for (int c = 0; c < kCells; ++c) frame.cells[static_cast<std::size_t>(c)] = (c * (f + 3) + f) % 7 == 0;
            frame.cells[static_cast<std::size_t>(f % kCells)] = 2;  // no two frames alike
            // Frames 1, 4, 7 and so on get 10, 40, 70 ms and the rest none, so both kinds take
            // part in moves, copies and deletes.
            frame.duration = f % 3 == 0 ? static_cast<std::uint16_t>(10 * (f + 1)) : 0;
            m.frames.push_back(frame);
        }
        // The form's fields are filled directly rather than through commands, so loading adds no
        // undo step; the refusal test relies on an undo count of 0 afterwards.
        form.Frames.clear();
        form.Durations.clear();
        for (const Frame& frame : m.frames) {
            form.Frames.insert(form.Frames.end(), frame.cells.begin(), frame.cells.end());
            form.Durations.push_back(frame.duration);
        }
        form.FrameCount = count;
        form.CurFrame = 1;
        form.goToFrame(1);
        return m;
    }

    Model state() const {
        Model m;
        m.current = form.CurFrame;
        for (int f = 0; f < form.FrameCount; ++f) {
            Frame frame;
            // copy_n checks no bounds: FrameCount must not claim more frames than the store holds,
            // which is why expectShows compares the sizes before it calls this.
            std::copy_n(form.Frames.begin() + static_cast<std::ptrdiff_t>(frameOffset(f + 1)), kCells, frame.cells.begin());
            frame.duration = form.Durations.at(static_cast<std::size_t>(f));
            m.frames.push_back(frame);
        }
        return m;
    }

    // The store and the durations as the model has them, with everything
    // the window shows of the frame list as undo leaves it.
    void expectShows(const Model& m, const std::string& what, bool buttons = true) {
        SCOPED_TRACE(what);
        const int count = static_cast<int>(m.frames.size());
        // An ASSERT leaves this function but not the test that called it. The sizes are fatal
        // because the reads below would run past the vectors if they were wrong.
        ASSERT_EQ(form.FrameCount, count);
        ASSERT_EQ(form.Frames.size(), kCells * m.frames.size());
        ASSERT_EQ(form.Durations.size(), m.frames.size());
        EXPECT_TRUE(state() == m);
        EXPECT_EQ(form.controls.label2.text, std::to_string(m.current) + "/" + std::to_string(count));
        if (buttons) {
            // 21 and 22 need an earlier frame, 23 and 24 a later one: at frame 1 of 6 the first
            // pair is hidden and the second shows.
            EXPECT_EQ(form.controls.cmd(21).visible, m.current > 1);
            EXPECT_EQ(form.controls.cmd(22).visible, m.current > 1);
            EXPECT_EQ(form.controls.cmd(23).visible, m.current < count);
            EXPECT_EQ(form.controls.cmd(24).visible, m.current < count);
            EXPECT_EQ(form.controls.cmd(25).visible, count < kMaxAddedFrames);
            EXPECT_EQ(form.controls.cmd(26).visible, count > 1);
        }
        const Frame& shown = m.frames[static_cast<std::size_t>(m.current - 1)];
        // A cell is lit for the value 1 alone, so the 2 that load plants must show dark, while the
        // comparison with state() still demands that the store keeps it as 2.
        for (int c = 0; c < kCells; ++c) EXPECT_EQ(form.controls.cell[c], shown.cells[static_cast<std::size_t>(c)] == 1);
    }
};

// Each round draws a command, works out the expected model, runs the command on the form, brings
// the modelled history up to date and then compares. An undo or redo takes its expected state from
// the recorded steps rather than computing it.
TEST_F(FramesTest, EveryCommandUndoneAndRedoneAgainstAModel) {
    Model m = load(6);
    // Each undo step as the state before it and after it; `cursor` of them
    // are done.
    std::vector<std::pair<Model, Model>> steps;
    std::size_t cursor = 0;
    std::vector<Frame> clip;
    // The fixed seed gives the same commands on each run, so the step number in a failure message
    // can be reproduced.
    std::mt19937 rng(5);
    for (int step = 0; step < 1500; ++step) {
        const int count = static_cast<int>(m.frames.size());
        // Turns a frame number counted from 1 into an iterator. One past the last frame gives
        // end(), so inserting after the last frame needs no special case.
        const auto at = [](std::vector<Frame>& frames, int frame) { return frames.begin() + (frame - 1); };
        const int a = 1 + static_cast<int>(rng() % static_cast<unsigned>(count + 1));  // sometimes one past the end
        const int b = 1 + static_cast<int>(rng() % static_cast<unsigned>(count + 1));
        const std::size_t reportsBefore = reports.lines.size();
        Model expected = m;
        bool changes = true;  // a new undo step
        bool refused = false;
        bool buttons = true;  // the step leaves them by their pattern
        std::string what;
        // Kept small, so that the history's byte limit never drops a step.
        switch (count > 30 ? 2 : rng() % 10) {
        case 0:
            what = "insert";
            expected.frames.insert(at(expected.frames, m.current + 1), Frame{});
            expected.current = m.current + 1;
            EXPECT_TRUE(form.frameInsert());
            break;
        case 1:
            what = "duplicate";
            // The whole Frame is copied, so the duplicate takes the duration along with the cells.
            expected.frames.insert(at(expected.frames, m.current + 1), m.frames[static_cast<std::size_t>(m.current - 1)]);
            expected.current = m.current + 1;
            EXPECT_TRUE(form.frameDuplicate());
            break;
        case 2:
            what = "delete";
            refused = count == 1;
            if (!refused) {
                expected.frames.erase(at(expected.frames, m.current));
                // The number stays and the following frame slides into it, except at the end:
                // deleting frame 6 of 6 leaves frame 5 current.
                expected.current = std::min(m.current, count - 1);
            }
            EXPECT_EQ(form.frameDelete(), !refused);
            break;
        case 3: {
            what = "move " + std::to_string(a) + " " + std::to_string(b);
            refused = a > count || b > count;
            if (!refused) {
                const Frame moved = m.frames[static_cast<std::size_t>(a - 1)];
                expected.frames.erase(at(expected.frames, a));
                // The target is a position in the list after the removal. Moving 2 to 5 in A B C D
                // E F first gives A C D E F, then A C D E B F, with B as frame 5.
                expected.frames.insert(expected.frames.begin() + (b - 1), moved);
                expected.current = b;
                // Moving a frame onto itself succeeds and still makes it current, but adds no undo
                // step.
                changes = a != b;
            }
            EXPECT_EQ(form.frameMove(a, b), !refused);
            break;
        }
        case 4: {
            what = "copy " + std::to_string(a) + " " + std::to_string(b);
            refused = a > count || b > count || a > b;
            // Both ends are included, hence the + 1. The clipboard is not part of the Model, so
            // undo and redo leave it alone, and a refused copy keeps the earlier contents.
            if (!refused) clip.assign(at(m.frames, a), at(m.frames, b) + 1);
            changes = false;
            EXPECT_EQ(form.frameCopy(a, b), !refused);
            break;
        }
        case 5:
            what = "paste";
            refused = clip.empty();
            if (!refused) {
                expected.frames.insert(at(expected.frames, m.current + 1), clip.begin(), clip.end());
                // The last pasted frame becomes current: three frames pasted at frame 2 become 3,
                // 4 and 5, and 5 is shown.
                expected.current = m.current + static_cast<int>(clip.size());
            }
            EXPECT_EQ(form.framePaste(), !refused);
            break;
        case 6: {
            // Covers 0 for none, both accepted limits, a value between them, and one value outside
            // at either end.
            const int ms = std::array{0, 10, 250, 60000, 5, 60001}[rng() % 6];
            what = "duration " + std::to_string(a) + " " + std::to_string(ms);
            refused = a > count || (ms != 0 && (ms < 10 || ms > 60000));
            if (!refused) {
                // Setting the duration a frame already has is accepted but makes no undo step.
                changes = m.frames[static_cast<std::size_t>(a - 1)].duration != ms;
                expected.frames[static_cast<std::size_t>(a - 1)].duration = static_cast<std::uint16_t>(ms);
            }
            EXPECT_EQ(form.setFrameDuration(a, ms), !refused);
            break;
        }
        case 7:
            what = "undo";
            // With nothing left to undo the model stays as it is, and the form must stay silent
            // too, since this does not count as refused.
            if (cursor > 0) expected = steps[--cursor].first;
            form.undo();
            changes = false;
            break;
        case 8:
            what = "redo";
            if (cursor < steps.size()) expected = steps[cursor++].second;
            form.redo();
            changes = false;
            break;
        case 9:
            // The window's own buttons share the history: "Add image" appends
            // a dark frame without a duration, "Delete image" drops the last.
            if (rng() % 2 == 0 && form.controls.cmd(25).visible) {
                what = "Add image";
                expected.frames.push_back(Frame{});
                buttons = false;
                form.clickCommand(25);
            } else if (form.controls.cmd(26).visible) {
                what = "Delete image";
                expected.frames.pop_back();
                // The current frame changes only if it was the last one, which has just been
                // dropped.
                expected.current = std::min(m.current, count - 1);
                buttons = false;
                form.clickCommand(26);
            } else {
                what = "nothing";
                changes = false;
            }
            break;
        }
        if (refused) {
            expected = m;
            changes = false;
        }
        EXPECT_EQ(reports.lines.size(), reportsBefore + (refused ? 1 : 0)) << what;
        if (changes) {
            // A new step discards whatever could be redone: with three steps and cursor at 1, one
            // remains and the new one becomes the second.
            steps.resize(cursor);
            steps.emplace_back(m, expected);
            // The form's history keeps at most kHistorySteps, so the model also forgets its oldest
            // step; otherwise the counts below would drift apart.
            if (steps.size() > kHistorySteps) steps.erase(steps.begin());
            cursor = steps.size();
        }
        m = expected;
        ASSERT_NO_FATAL_FAILURE(expectShows(m, "step " + std::to_string(step) + ": " + what, buttons));
        EXPECT_EQ(form.undoCount(), cursor) << what;
        EXPECT_EQ(form.redoCount(), steps.size() - cursor) << what;
        // EXPECT failures do not end the loop, and a form that has left the model would fail again
        // in later steps, so the first bad step ends the run.
        if (::testing::Test::HasFailure()) break;
    }
}

TEST_F(FramesTest, ARefusedCommandChangesNothingAndSaysWhy) {
    Model m = load(3);
    struct Case {
        const char* what;
        bool (*run)(Form1&);
        // Null where the wording is not pinned down; the case must still give exactly one report.
        const char* says;
    } cases[] = {
        {"move from beyond", [](Form1& f) { return f.frameMove(4, 1); }, "lampgrid: move frame: there is no frame 4 (the animation has 3)"},
        {"move to before", [](Form1& f) { return f.frameMove(1, 0); }, "lampgrid: move frame: there is no frame 0 (the animation has 3)"},
        {"copy backwards", [](Form1& f) { return f.frameCopy(3, 2); }, "lampgrid: copy frames: frame 3 comes after frame 2"},
        {"paste of nothing", [](Form1& f) { return f.framePaste(); }, "lampgrid: paste frames: the frame clipboard is empty"},
        {"a duration too short", [](Form1& f) { return f.setFrameDuration(1, 9); },
         "lampgrid: frame duration: 9 ms is not a duration: it is 10 to 60000 ms, or 0 for none"},
        {"a duration of no frame", [](Form1& f) { return f.setFrameDuration(-1, 100); },
         "lampgrid: frame duration: there is no frame -1 (the animation has 3)"},
        {"import of a missing file", [](Form1& f) { return f.importFrames("/nonexistent/a.gif", {}); }, nullptr},
        {"import with another option", [](Form1& f) { return f.importFrames("/nonexistent/a.gif", {"--fps", "3"}); },
         "lampgrid: import frames: /nonexistent/a.gif: unknown option --fps (frames are imported with --fit, --crop, "
         "--lit dark|light, --sheet and --columns N)"},
    };
    for (const Case& c : cases) {
        reports.lines.clear();
        EXPECT_FALSE(c.run(form)) << c.what;
        ASSERT_EQ(reports.lines.size(), 1u) << c.what;
        if (c.says) {
            EXPECT_EQ(reports.lines[0], c.says);
        }
        expectShows(m, c.what);
        EXPECT_EQ(form.undoCount(), 0u) << c.what;
    }

    // While a show runs, or the matrix is off, every command is refused.
    form.clickCommand(27);
    // Cleared after the click, so that the count below covers the two commands alone.
    reports.lines.clear();
    EXPECT_FALSE(form.frameInsert());
    // Copying is refused as well, though it would not alter the store.
    EXPECT_FALSE(form.frameCopy(1, 1));
    ASSERT_EQ(reports.lines.size(), 2u);
    EXPECT_EQ(reports.lines[0], "lampgrid: insert frame: not while the matrix is off");
    form.clickCommand(27);
    form.clickCommand(33);
    reports.lines.clear();
    EXPECT_FALSE(form.frameDuplicate());
    EXPECT_FALSE(form.setFrameDuration(1, 100));
    ASSERT_EQ(reports.lines.size(), 2u);
    EXPECT_EQ(reports.lines[1], "lampgrid: frame duration: not while a show runs");
    // Nor are the keys of the frame commands offered then: they say nothing.
    EXPECT_EQ(form.keyPress("Shift+Ins"), Form1::KeyOutcome::Ignored);
    EXPECT_EQ(reports.lines.size(), 2u);
    form.clickCommand(33);
    EXPECT_EQ(form.FrameCount, 3);

    // The one frame of an animation stays.
    load(1);
    reports.lines.clear();
    EXPECT_FALSE(form.frameDelete());
    EXPECT_EQ(reports.lines, std::vector<std::string>{"lampgrid: delete frame: the animation has only one frame"});
}

TEST_F(FramesTest, TheCommandsGrowAnAnimationPastFiftyFramesUpToTheLargestAFileMayHold) {
    load(kMaxAddedFrames);
    // The limit on added frames hides the button but does not bind the command: the insert below
    // goes one past it.
    EXPECT_FALSE(form.controls.cmd(25).visible);
    ASSERT_TRUE(form.frameInsert());
    EXPECT_EQ(form.FrameCount, kMaxAddedFrames + 1);
    // The count alone stands for a store that large here: the command is
    // refused before it touches the store.
    form.FrameCount = kMaxStoreFrames;
    reports.lines.clear();
    EXPECT_FALSE(form.frameInsert());
    EXPECT_EQ(reports.lines, std::vector<std::string>{"lampgrid: insert frame: the animation would have more than " +
                                                      std::to_string(kMaxStoreFrames) + " frames"});
}

TEST_F(FramesTest, AFrameCommandOnALargeStoreHoldsOnlyItsFrames) {
    // 5000 frames of 256 cells are 1,280,000 bytes, all 1, so the restored store can be compared
    // with a freshly built one.
    form.Frames.assign(256u * 5000u, 1);
    form.Durations.assign(5000, 0);
    form.FrameCount = 5000;
    form.goToFrame(2500);
    ASSERT_TRUE(form.frameDuplicate());
    ASSERT_TRUE(form.frameMove(2501, 10));
    // Deletes the duplicate: it became frame 2501, was moved to 10 and is still current there.
    // That brings the count back to 5000 before the duration is set.
    ASSERT_TRUE(form.frameDelete());
    ASSERT_TRUE(form.setFrameDuration(4000, 500));
    EXPECT_EQ(form.undoCount(), 4u);
    // Four steps must fit in 4096 bytes, where one copy of the store would take over a million.
    EXPECT_LT(form.undoBytes(), 4096u);
    while (form.undoCount() > 0) form.undo();
    EXPECT_EQ(form.Frames, std::vector<std::uint8_t>(256u * 5000u, 1));
    EXPECT_EQ(form.Durations, std::vector<std::uint16_t>(5000, 0));
    // Undoing the first step restores the frame that was current before the duplicate was made.
    EXPECT_EQ(form.CurFrame, 2500);
}

TEST_F(FramesTest, PlaybackShowsAFrameWithADurationForThatLong) {
    load(3);
    // Drops the 10 ms that load gives frame 1, so that it plays at the default interval.
    form.Durations = {0, 0, 0};
    ASSERT_TRUE(form.setFrameDuration(2, 50));
    ASSERT_TRUE(form.setFrameDuration(3, 1200));
    form.clickCommand(33);
    const std::int64_t start = sim.now();
    std::vector<std::pair<std::int64_t, int>> changes;
    int last = form.CurFrame;
    for (std::int64_t ms = 1; ms <= 4000; ++ms) {
        // The simulated clock counts nanoseconds. Moving on one millisecond at a time records each
        // change at the millisecond it happens.
        sim.runEventsUntil(start + ms * 1'000'000);
        if (form.CurFrame != last) changes.emplace_back(ms, last = form.CurFrame);
    }
    form.clickCommand(33);
    // The first step comes after the timer's first second; frame 1 has no
    // duration and shows for FrameInterval (301 ms).
    const std::vector<std::pair<std::int64_t, int>> expected = {
        {1000, 2}, {1050, 3}, {2250, 1}, {2551, 2}, {2601, 3}, {3801, 1}};
    // The times add up as 1000 + 50 = 1050, + 1200 = 2250, + 301 = 2551, and then the same round
    // again; the next change would come at 4102, after the loop has ended.
    EXPECT_EQ(changes, expected);
}

}  // namespace
}  // namespace lampgrid
