#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <string>

#include "shows/live_spec.h"
#include "shows/input_bands.h"
#include "shows/band_bars.h"

namespace lampgrid {
namespace {

using Levels = std::array<std::int16_t, kBands>;

TEST(SpectrumBinValue, FiveHundredTimesTheRootRoundedHalvesToEven) {
    const struct {
        float magnitude;
        std::int32_t value;
    } cases[] = {
        {1.0f, 500},
        {0.25f, 250},
        {0.0001f, 5},
        {0.0f, 0},
        {0.015625f, 62},   // 62.5 exactly
        {0.140625f, 188},  // 187.5 exactly
        {4.0f, 1000},
        // What no FFT delivers counts as nothing, or as the most there is.
        {-1.0f, 0},
        {-0.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<std::int32_t>::max()},
        {1e30f, std::numeric_limits<std::int32_t>::max()},
    };
    for (const auto& c : cases) EXPECT_EQ(binValue(c.magnitude), c.value) << "magnitude " << c.magnitude;
}

// The magnitude whose bin value is exactly `value`.
float magnitudeFor(int value) { return static_cast<float>((value / 500.0) * (value / 500.0)); }

std::array<float, kMagnitudeBufferSize> buffer(const std::map<int, float>& bins) {
    std::array<float, kMagnitudeBufferSize> b{};
    for (const auto& [k, v] : bins) b[k] = v;
    return b;
}

// Ten bins of one band from their bin values, bins 10k-9 .. 10k.
std::map<int, float> band(int k, std::array<int, kBinsPerBand> values) {
    std::map<int, float> bins;
    for (int i = 0; i < kBinsPerBand; ++i) bins[10 * k - 9 + i] = magnitudeFor(values[i]);
    return bins;
}

TEST(CalcSpektr, FoldsBinsOneToOneHundredSixtyIntoSixteenBands) {
    auto merge = [](std::map<int, float> a, const std::map<int, float>& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    std::map<int, float> outside;
    outside[0] = 1.0f;
    for (int k = 161; k < kMagnitudeBufferSize; ++k) outside[k] = 1.0f;
    std::map<int, float> everyBin;
    for (int k = 1; k <= kBandBins; ++k) everyBin[k] = 1.0f;

    const struct {
        std::string name;
        std::map<int, float> bins;
        Levels levels;
    } cases[] = {
        {"silence", {}, {}},
        {"ten bins of 500", band(3, {500, 500, 500, 500, 500, 500, 500, 500, 500, 500}),
         {0, 0, 500, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"sum 25 gives 2", band(1, {3, 3, 3, 3, 3, 2, 2, 2, 2, 2}), {2}},
        {"sum 35 gives 4", band(1, {4, 4, 4, 4, 4, 3, 3, 3, 3, 3}), {4}},
        {"sum 14 gives 1", band(1, {5, 5, 4, 0, 0, 0, 0, 0, 0, 0}), {1}},
        {"sum 16 gives 2", band(1, {16, 0, 0, 0, 0, 0, 0, 0, 0, 0}), {2}},
        {"one bin 500, 250 and 5 in a band", {{1, 1.0f}, {2, 0.25f}, {3, 0.0001f}}, {76}},
        {"bands end at bins 10 and start at 11",
         {{10, 1.0f}, {11, 1.0f}, {150, 0.25f}, {151, 0.25f}, {160, 1.0f}},
         {50, 50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 25, 75}},
        {"bin 0 and bins above 160 are not read", outside, {}},
        {"every band", everyBin, {500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500, 500}},
        // Ten bins of 5000 make 50000: the sum stays at 32767 instead of
        // wrapping to a negative level.
        {"a band beyond the sum's range stays full",
         merge(band(2, {5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000}), band(3, {500})),
         {0, 3277, 50}},
        {"a band just inside the range", band(4, {3276, 3276, 3276, 3276, 3276, 3276, 3276, 3276, 3276, 3283}),
         {0, 0, 0, 3277}},
    };
    for (const auto& c : cases) {
        LiveSpec live;
        live.Spektr.fill(99);  // every level is overwritten
        const auto b = buffer(c.bins);
        CalcSpektr(live, b.data());
        EXPECT_EQ(live.Spektr, c.levels) << c.name;
        EXPECT_EQ(live.BinCount, 0) << c.name;
        EXPECT_EQ(live.BinSum, 0) << c.name;
    }
}

// A sound library that delivers a fixed set of bins, or nothing.
struct FakeAudio final : AudioLib {
    std::map<int, float> bins;
    bool deliver = true;
    std::uint32_t askedFor = 0;
    bool isPresent() override { return true; }
    bool recordInit(int) override { return true; }
    std::uint32_t recordStart(int, int) override { return 7; }
    std::int32_t lastErrorCode() override { return 0; }
    void fftData(std::uint32_t handle, float* mags) override {
        askedFor = handle;
        if (!deliver) return;
        for (const auto& [k, v] : bins) mags[k] = v;
    }
};

TEST(CalcSpektr, AsksTheRecordingAndStartsFromZerosEachTime) {
    FakeAudio audio;
    audio.bins = {{5, 1.0f}, {25, 4.0f}};
    LiveSpec live;
    CalcSpektr(live, audio, 7);
    EXPECT_EQ(audio.askedFor, 7u);
    EXPECT_EQ(live.Spektr, (Levels{50, 0, 100}));
    // Nothing delivered: the buffer is fresh, so every level drops to 0.
    audio.deliver = false;
    CalcSpektr(live, audio, 7);
    EXPECT_EQ(live.Spektr, Levels{});
}

int barCells(int level) {
    int lit = 0;
    bool gap = false;
    for (int r = 15; r >= 0; --r) {
        if (barCellLit(r, level)) {
            EXPECT_FALSE(gap) << "level " << level << ": the bar has a hole below row " << r;
            ++lit;
        } else {
            gap = true;
        }
    }
    return lit;
}

TEST(SpectrumBars, HeightByThresholds) {
    const struct {
        int level;
        int cells;
    } cases[] = {{-1, 1}, {0, 1}, {10, 1}, {11, 2}, {15, 2}, {16, 3}, {45, 8}, {46, 9}, {80, 15}, {81, 16}, {3277, 16}};
    for (const auto& c : cases) EXPECT_EQ(barCells(c.level), c.cells) << "level " << c.level;
}

TEST(SpectrumBars, PeakMarkSitsInTheHighestRowPassed) {
    const struct {
        int peak;
        int row;
    } cases[] = {{-1, -1}, {0, -1}, {10, -1}, {11, 14}, {15, 14}, {16, 13}, {79, 1}, {80, 1}, {81, 0}, {500, 0}};
    for (const auto& c : cases) EXPECT_EQ(peakRow(c.peak), c.row) << "peak " << c.peak;
}

TEST(SpectrumPeaks, RiseAtOnceAndDropAtTheFifthCount) {
    Levels peaks{};
    peaks[1] = 40;
    Levels levels{};
    levels[0] = 30;
    levels[1] = 20;
    int tick = 3;
    holdPeaks(peaks, tick, levels);
    EXPECT_EQ(tick, 4);
    EXPECT_EQ(peaks[0], 30);
    EXPECT_EQ(peaks[1], 40);
    holdPeaks(peaks, tick, levels);
    EXPECT_EQ(tick, 5);
    // Not below its level any more, so the first band's peak drops too; the
    // silent bands dip to -1.
    EXPECT_EQ(peaks[0], 29);
    EXPECT_EQ(peaks[1], 39);
    EXPECT_EQ(peaks[2], -1);
    holdPeaks(peaks, tick, levels);
    EXPECT_EQ(peaks[0], 30);  // raised back at the next count
    EXPECT_EQ(peaks[2], 0);
}

TEST(SpectrumPeaks, SixteenDropsInFifteenStepsOfSixteenColumns) {
    Levels peaks;
    peaks.fill(100);
    const Levels silence{};
    int tick = 0;
    for (int step = 0; step < 15; ++step)
        for (int column = 0; column < kBands; ++column) holdPeaks(peaks, tick, silence);
    Levels expected;
    expected.fill(84);
    EXPECT_EQ(peaks, expected);
    EXPECT_EQ(tick, 0);
}

TEST(SpectrumPeaks, CountRunsOneToFifteenThenStartsAgain) {
    Levels peaks{};
    const Levels levels{};
    int tick = 14;
    holdPeaks(peaks, tick, levels);
    EXPECT_EQ(tick, 0);
    holdPeaks(peaks, tick, levels);
    EXPECT_EQ(tick, 1);
}

}  // namespace
}  // namespace lampgrid
