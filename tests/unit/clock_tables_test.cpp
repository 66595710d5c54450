#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "shows/clock_tables.h"

namespace lampgrid {
namespace {

std::set<int> cellsOf(const HandCells& hand) { return {hand.view().begin(), hand.view().end()}; }

std::set<int> range(int first, int last, int step = 1) {
    std::set<int> s;
    for (int c = first; c <= last; c += step) s.insert(c);
    return s;
}

bool onRing(int cell) {
    const int row = cell / 16, column = cell % 16;
    return row == 0 || row == 15 || column == 0 || column == 15;
}

TEST(MinuteHand, QuarterTurnsOfTheFirstQuarter) {
    EXPECT_EQ(cellsOf(MinuteHand[0]), range(23, 103, 16));    // column 7, rows 1 to 6
    EXPECT_EQ(cellsOf(MinuteHand[1]), range(24, 104, 16));    // column 8
    EXPECT_EQ(cellsOf(MinuteHand[15]), range(121, 126));      // row 7
    EXPECT_EQ(cellsOf(MinuteHand[30]), range(152, 232, 16));  // column 8, rows 9 to 14
    EXPECT_EQ(cellsOf(MinuteHand[45]), range(129, 134));      // row 8
    // One step further round each quarter: minute 14 turned is 29, 44, 59.
    EXPECT_EQ(cellsOf(MinuteHand[29]), (std::set<int>{152, 168, 184, 201, 217, 233}));
    EXPECT_EQ(cellsOf(MinuteHand[44]), (std::set<int>{132, 133, 134, 145, 146, 147}));
    EXPECT_EQ(cellsOf(MinuteHand[59]), (std::set<int>{22, 38, 54, 71, 87, 103}));
}

TEST(Hands, NeverTouchTheDialOrTheRing) {
    const std::set<int> dial(DialCells.begin(), DialCells.end());
    auto check = [&](const HandCells& hand, const std::string& what) {
        for (int c : hand.view()) {
            EXPECT_FALSE(dial.count(c)) << what << " covers dial cell " << c;
            EXPECT_FALSE(onRing(c)) << what << " covers ring cell " << c;
        }
    };
    for (std::size_t m = 0; m < MinuteHand.size(); ++m) check(MinuteHand[m], "minute " + std::to_string(m));
    for (std::size_t p = 0; p < HourHand.size(); ++p) check(HourHand[p], "hour position " + std::to_string(p));
}

TEST(Hands, HaveTheirLengthsAndNoRepeatedCells) {
    for (std::size_t m = 0; m < MinuteHand.size(); ++m) {
        const HandCells& hand = MinuteHand[m];
        EXPECT_TRUE(hand.count == 5 || hand.count == 6) << "minute " << m;
        EXPECT_EQ(cellsOf(hand).size(), hand.count) << "minute " << m;
    }
    for (std::size_t p = 0; p < HourHand.size(); ++p) {
        const HandCells& hand = HourHand[p];
        EXPECT_TRUE(hand.count == 4 || hand.count == 5) << "hour position " << p;
        EXPECT_EQ(cellsOf(hand).size(), hand.count) << "hour position " << p;
    }
}

TEST(HourHand, PointsWhereTheHourDoes) {
    EXPECT_EQ(cellsOf(HourHand[0]), range(40, 104, 16));    // twelve: column 8 rows 2 to 6
    EXPECT_EQ(cellsOf(HourHand[9]), range(137, 141));       // three: row 8
    EXPECT_EQ(cellsOf(HourHand[18]), range(151, 215, 16));  // six: column 7
    EXPECT_EQ(cellsOf(HourHand[27]), range(114, 118));      // nine: row 7
}

TEST(HourPosition, ThreeThirdsToTheHour) {
    struct Case { int h, m, p; };
    for (const Case& c : {Case{0, 0, 0}, Case{2, 20, 6}, Case{2, 21, 7}, Case{2, 40, 7}, Case{2, 41, 8},
                          Case{10, 10, 30}, Case{12, 0, 0}, Case{13, 0, 3}, Case{23, 59, 35}})
        EXPECT_EQ(hourPosition(c.h, c.m), c.p) << c.h << ":" << c.m;
}

TEST(SecondRing, RunsClockwiseRoundTheEdge) {
    const std::set<int> cells(SecondRing.begin(), SecondRing.end());
    EXPECT_EQ(cells.size(), 60u);
    for (std::size_t i = 0; i < SecondRing.size(); ++i) {
        const int a = SecondRing[i], b = SecondRing[(i + 1) % 60];
        EXPECT_TRUE(onRing(a));
        // Neighbours in the ring are neighbours on the grid, the last one
        // (cell 16) included, which closes the ring back to cell 0.
        EXPECT_EQ(std::abs(a / 16 - b / 16) + std::abs(a % 16 - b % 16), 1) << "entry " << i;
    }
    EXPECT_EQ(SecondRing[16], 31);
    EXPECT_EQ(SecondRing[31], 254);
    EXPECT_EQ(SecondRing[46], 224);
    EXPECT_EQ(SecondRing[59], 16);
}

TEST(SecondRing, DotOfEachQuarter) {
    EXPECT_EQ(secondDot(0), 7);
    EXPECT_EQ(secondDot(3), 10);
    EXPECT_EQ(secondDot(10), 47);
    EXPECT_EQ(secondDot(14), 111);
    EXPECT_EQ(secondDot(15), 127);
    EXPECT_EQ(secondDot(30), 248);
    EXPECT_EQ(secondDot(45), 128);
    EXPECT_EQ(secondDot(59), 6);
}

TEST(EdgeMarks, DarkWhileTheDotIsOnOrBesideThem) {
    ASSERT_EQ(EdgeMarks.size(), 4u);
    const std::vector<std::vector<int>> pairs{{7, 8}, {112, 128}, {127, 143}, {247, 248}};
    for (std::size_t k = 0; k < EdgeMarks.size(); ++k) {
        const EdgeMark& mark = EdgeMarks[k];
        EXPECT_EQ((std::vector<int>{mark.cells[0], mark.cells[1]}), pairs[k]);
        for (int s = 0; s < 60; ++s) {
            // Where the dot stands, counted along the ring, against where the pair lies.
            const int dot = (s + 7) % 60;
            bool near = false;
            for (int c : mark.cells) {
                const int at = static_cast<int>(std::find(SecondRing.begin(), SecondRing.end(), c) - SecondRing.begin());
                const int apart = std::min((dot - at + 60) % 60, (at - dot + 60) % 60);
                near = near || apart <= 1;
            }
            EXPECT_EQ(mark.darkAt(s), near) << "pair " << k << " at second " << s;
        }
    }
    // The windows as a person reads them off the face.
    auto darkSeconds = [](const EdgeMark& mark) {
        std::vector<int> seconds;
        for (int s = 0; s < 60; ++s)
            if (mark.darkAt(s)) seconds.push_back(s);
        return seconds;
    };
    EXPECT_EQ(darkSeconds(EdgeMarks[0]), (std::vector<int>{0, 1, 2, 59}));
    EXPECT_EQ(darkSeconds(EdgeMarks[1]), (std::vector<int>{44, 45, 46, 47}));
    EXPECT_EQ(darkSeconds(EdgeMarks[2]), (std::vector<int>{14, 15, 16, 17}));
    EXPECT_EQ(darkSeconds(EdgeMarks[3]), (std::vector<int>{29, 30, 31, 32}));
}

TEST(DialCells, DrawTheFace) {
    const std::vector<std::string> face{
        ".......##.......", "...##......##...", "................", ".#............#.",
        ".#............#.", "................", "................", "#......##......#",
        "#......##......#", "................", "................", ".#............#.",
        ".#............#.", "................", "...##......##...", ".......##.......",
    };
    std::vector<std::string> drawn(16, std::string(16, '.'));
    for (int c : DialCells) drawn[static_cast<std::size_t>(c / 16)][static_cast<std::size_t>(c % 16)] = '#';
    EXPECT_EQ(drawn, face);
    EXPECT_EQ(std::set<int>(DialCells.begin(), DialCells.end()).size(), DialCells.size());
}

TEST(TimeText, TwoDigitsEachWithColons) {
    EXPECT_EQ(timeText({9, 7, 8}), "09:07:08");
    EXPECT_EQ(timeText({0, 0, 0}), "00:00:00");
    EXPECT_EQ(timeText({23, 59, 59}), "23:59:59");
}

}  // namespace
}  // namespace lampgrid
