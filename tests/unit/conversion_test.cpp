// The conversion rules of lampgrid-convert, without Qt: the luminance rule,
// tiles, fitting, the C array's bytes and text, scrolling text, the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/c_array.h"
#include "conversion/convert_options.h"
#include "conversion/frame_pictures.h"
#include "conversion/gif_compose.h"
#include "conversion/gif_lzw.h"

namespace lampgrid {
namespace {

std::uint32_t grey(int v, int alpha = 255) {
    const auto c = static_cast<std::uint32_t>(v);
    return static_cast<std::uint32_t>(alpha) << 24 | c << 16 | c << 8 | c;
}

TEST(ConversionLuminance, EdgeOfTheRule) {
    struct Case {
        std::uint32_t argb;
        bool darkLights, lightLights;
    };
    const Case cases[] = {
        {grey(0), true, false},        {grey(127), true, false},       {grey(128), false, true},
        {grey(255), false, true},      {grey(0, 127), false, false},   {grey(0, 128), true, false},
        {grey(255, 127), false, false}, {grey(255, 128), false, true},
        // qGray weighs green most: (11 r + 16 g + 5 b) / 32.
        {0xFF00FF00u, true, false},    // 127
        {0xFF01FF00u, true, false},    // (11 + 4080) / 32 = 127, truncated
        {0xFF03FF00u, false, true},    // (33 + 4080) / 32 = 128
        {0xFFFF0000u, true, false},    // 87
        {0xFF0000FFu, true, false},    // 39
        {0xFFFFFF00u, false, true},    // 215
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lightsCell(c.argb, LitBy::Dark), c.darkLights) << std::hex << c.argb;
        EXPECT_EQ(lightsCell(c.argb, LitBy::Light), c.lightLights) << std::hex << c.argb;
    }
    EXPECT_EQ(greyOf(0xFF01FF00u), 127);
    EXPECT_EQ(greyOf(0xFF03FF00u), 128);  // 4113 / 32
    EXPECT_EQ(greyOf(0xFF808080u), 128);
}

TEST(ConversionPictures, FitCentresWithTheAspectKept) {
    struct Case {
        int w, h;
        int x, y, fw, fh;
    };
    const Case cases[] = {
        {8, 8, 0, 0, 16, 16},  {32, 32, 0, 0, 16, 16}, {20, 3, 0, 7, 16, 2},  // 2.4 rows round to 2
        {3, 20, 7, 0, 2, 16},  {16, 16, 0, 0, 16, 16}, {64, 16, 0, 6, 16, 4},
        {1000, 1, 0, 7, 16, 1},  // never less than one row
    };
    for (const Case& c : cases) {
        const PixelRect r = fitRect(c.w, c.h);
        EXPECT_EQ(r.x, c.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.width, c.fw) << c.w << "x" << c.h;
        EXPECT_EQ(r.height, c.fh) << c.w << "x" << c.h;
    }
}

TEST(ConversionPictures, TilesOfPicturesAndSheets) {
    struct Case {
        int w, h;
        bool sheet;
        Placement placement;
        int columns, rows;  // 0: refused
    };
    const Case cases[] = {
        {16, 16, false, Placement::Refuse, 1, 1}, {8, 8, false, Placement::Refuse, 0, 0},
        {32, 32, false, Placement::Refuse, 0, 0}, {8, 8, false, Placement::Crop, 1, 1},
        {32, 32, false, Placement::Crop, 1, 1},   {48, 32, true, Placement::Refuse, 3, 2},
        {40, 16, true, Placement::Refuse, 0, 0},  {16, 17, true, Placement::Refuse, 0, 0},
        {40, 16, true, Placement::Crop, 3, 1},    {20, 3, true, Placement::Crop, 2, 1},
        {0, 16, true, Placement::Crop, 0, 0},
    };
    for (const Case& c : cases) {
        const auto grid = tileGrid(c.w, c.h, c.sheet, c.placement);
        ASSERT_EQ(grid.has_value(), c.columns != 0) << c.w << "x" << c.h;
        if (!grid) continue;
        EXPECT_EQ(grid->columns, c.columns);
        EXPECT_EQ(grid->rows, c.rows);
    }
}

TEST(ConversionPictures, ATileBeyondThePictureIsDark) {
    // A 20 × 3 all-black picture: tile 1 holds columns 16..19 of rows 0..2.
    ArgbImage p{20, 3, std::vector<std::uint32_t>(60, 0xFF000000u)};
    std::vector<std::uint8_t> store;
    appendTile(p, 1, 0, LitBy::Dark, store);
    ASSERT_EQ(store.size(), 256u);
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) EXPECT_EQ(store[static_cast<std::size_t>(r * 16 + c)], r < 3 && c < 4) << r << "," << c;
    }
    // With --lit light the uncovered cells stay dark too: they have no pixels.
    ArgbImage white{8, 8, std::vector<std::uint32_t>(64, 0xFFFFFFFFu)};
    store.clear();
    appendTile(white, 0, 0, LitBy::Light, store);
    EXPECT_EQ(store[0], 1);
    EXPECT_EQ(store[8], 0);
    EXPECT_EQ(store[16 * 8], 0);
}

TEST(ConversionPictures, FramesTextOfASheet) {
    EXPECT_EQ(sheetFrames("3", 4), 3);
    EXPECT_EQ(sheetFrames("4", 4), 4);
    EXPECT_EQ(sheetFrames("5", 4), std::nullopt);
    EXPECT_EQ(sheetFrames("0", 4), std::nullopt);
    EXPECT_EQ(sheetFrames("3 ", 4), std::nullopt);
    EXPECT_EQ(sheetFrames("", 4), std::nullopt);
    EXPECT_EQ(sheetFrames("-1", 4), std::nullopt);
    EXPECT_FALSE(leavesEmptyRows(3, {2, 2}));
    EXPECT_FALSE(leavesEmptyRows(5, {2, 3}));
    EXPECT_TRUE(leavesEmptyRows(4, {2, 3}));
    EXPECT_TRUE(leavesEmptyRows(3, {24, 8}));   // three LED tiles of 128 pixels
}

TEST(ConversionPictures, PixelStyleIsOnePixelPerCellBlackLit) {
    const FramePainter painter(PictureStyle::Pixels, 8, 0x123456, 0x654321);
    ASSERT_EQ(painter.side(), 16);
    ASSERT_EQ(painter.palette(), (std::vector<std::uint32_t>{0xFFFFFF, 0x000000}));
    std::vector<std::uint8_t> cells(256, 0);
    cells[0] = 1;
    cells[17] = 2;  // dark, as the editor shows it
    std::vector<std::uint8_t> out(16 * 20, 9);
    painter.paint(cells.data(), out.data(), 20);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[20 + 1], 0);
    EXPECT_EQ(out[16], 9) << "nothing beyond a row's 16 pixels";
}

TEST(ConversionPictures, LedStyleCentresAreTheColoursAndCornersTheBoard) {
    const FramePainter painter(PictureStyle::Leds, 10, 0x00FF00, 0x000080);
    ASSERT_EQ(painter.side(), 160);
    std::vector<std::uint8_t> cells(256, 0);
    cells[255] = 1;
    std::vector<std::uint8_t> out(160 * 160);
    painter.paint(cells.data(), out.data(), 160);
    const auto colour = [&](int x, int y) { return painter.palette().at(out[static_cast<std::size_t>(y) * 160 + x]); };
    EXPECT_EQ(colour(155, 155), 0x00FF00u);
    EXPECT_EQ(colour(5, 5), 0x000080u);
    EXPECT_EQ(colour(150, 150), colour(0, 0));
    EXPECT_NE(colour(0, 0), 0x000080u);
    EXPECT_LE(painter.palette().size(), 256u);
}

TEST(ConversionCArray, BytesAndBitsInEachOrder) {
    struct Case {
        int cell;
        ByteOrder order;
        BitOrder bits;
        int byte;
        std::uint8_t value;
    };
    // Cell 16 r + c.
    const Case cases[] = {
        {0, ByteOrder::Rows, BitOrder::LsbFirst, 0, 0x01},       {0, ByteOrder::Rows, BitOrder::MsbFirst, 0, 0x80},
        {15, ByteOrder::Rows, BitOrder::LsbFirst, 1, 0x80},      {15, ByteOrder::Rows, BitOrder::MsbFirst, 1, 0x01},
        {15, ByteOrder::Columns, BitOrder::LsbFirst, 30, 0x01},  {15, ByteOrder::Columns, BitOrder::MsbFirst, 30, 0x80},
        {9 * 16 + 2, ByteOrder::Rows, BitOrder::LsbFirst, 18, 0x04},
        {9 * 16 + 2, ByteOrder::Columns, BitOrder::LsbFirst, 5, 0x02},
        {9 * 16 + 2, ByteOrder::Columns, BitOrder::MsbFirst, 5, 0x40},
        {255, ByteOrder::Rows, BitOrder::LsbFirst, 31, 0x80},    {255, ByteOrder::Columns, BitOrder::LsbFirst, 31, 0x80},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> cells(256, 0);
        cells[static_cast<std::size_t>(c.cell)] = 1;
        cells[static_cast<std::size_t>((c.cell + 1) % 256)] = 2;  // not lit: only 1 is
        const auto bytes = packFrame(cells.data(), c.order, c.bits);
        for (int i = 0; i < 32; ++i) {
            EXPECT_EQ(bytes[static_cast<std::size_t>(i)], i == c.byte ? c.value : 0)
                << "cell " << c.cell << " byte " << i;
        }
    }
}

TEST(ConversionCArray, PeriodsFromTheRate) {
    EXPECT_EQ(frameMilliseconds(3.3), 303);
    EXPECT_EQ(gifDelayCentiseconds(3.3), 30);
    EXPECT_EQ(frameMilliseconds(40), 25);
    EXPECT_EQ(gifDelayCentiseconds(40), 2);   // 2.5 to the even 2
    EXPECT_EQ(gifDelayCentiseconds(100), 1);
    EXPECT_EQ(gifDelayCentiseconds(0.1), 1000);
}

TEST(ConversionCArray, TextOfAFrameAndItsLimit) {
    std::vector<std::uint8_t> cells(256, 1);
    const CArrayLayout layout{"a", true, ByteOrder::Rows, BitOrder::LsbFirst, 303, {}};
    char out[kCArrayFrameBytes];
    const std::size_t n = cArrayFrame(cells.data(), 999999999, layout, out);
    ASSERT_LE(n, kCArrayFrameBytes);
    const std::string text(out, n);
    EXPECT_EQ(text.rfind("  { /* 1000000000 */\n    0xff, 0xff,", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 5), "  },\n");
    EXPECT_EQ(cArrayClosing(layout), "};\n\n#endif\n");
    const CArrayLayout source{"a", false, ByteOrder::Rows, BitOrder::LsbFirst, 303, {}};
    EXPECT_EQ(cArrayClosing(source), "};\n");
    EXPECT_EQ(cArrayOpening(source, 2).find("#ifndef"), std::string::npos);
}

TEST(ConversionText, ScrollsFromBeyondTheRightToBeyondTheLeft) {
    // A strip 10 wide whose lit columns are 3..5 (W = 3); column 3 fully lit.
    std::vector<std::uint8_t> strip(16 * 10, 0);
    for (int r = 0; r < 16; ++r) strip[static_cast<std::size_t>(r * 10 + 3)] = 1;
    strip[5] = 1;
    const auto frames = scrollText(strip, 10, 1);
    ASSERT_EQ(frames.size(), 20u * 256);  // W + 17
    auto column = [&](std::size_t f, int c) {
        int lit = 0;
        for (int r = 0; r < 16; ++r) lit += frames[f * 256 + static_cast<std::size_t>(r * 16 + c)];
        return lit;
    };
    auto litCells = [&](std::size_t f) {
        int n = 0;
        for (int i = 0; i < 256; ++i) n += frames[f * 256 + static_cast<std::size_t>(i)];
        return n;
    };
    EXPECT_EQ(litCells(0), 0);
    EXPECT_EQ(litCells(19), 0);
    EXPECT_EQ(column(1, 15), 16);
    EXPECT_EQ(litCells(1), 16);
    EXPECT_EQ(column(16, 0), 16);
    EXPECT_EQ(column(16, 2), 1);
    EXPECT_EQ(litCells(18), 1) << "the last lit column at column 0";
    EXPECT_EQ(column(18, 0), 1);

    const auto stepped = scrollText(strip, 10, 4);
    ASSERT_EQ(stepped.size(), 6u * 256);  // offsets 16, 12, 8, 4, 0, -4
    EXPECT_TRUE(std::equal(stepped.begin() + 4 * 256, stepped.begin() + 5 * 256, frames.begin() + 16 * 256));
    EXPECT_TRUE(scrollText(std::vector<std::uint8_t>(160, 0), 10, 1).empty());

    // Rightwards: the mirror image in time and space. The strip's last lit
    // column (5) comes in first at column 0, its first (3) leaves last at 15.
    const auto rightwards = scrollText(strip, 10, 1, ScrollDirection::Rightwards);
    ASSERT_EQ(rightwards.size(), frames.size());
    auto lit = [&](std::size_t f, int r, int c) { return rightwards[f * 256 + static_cast<std::size_t>(r * 16 + c)]; };
    for (std::size_t f : {std::size_t{0}, std::size_t{19}}) {
        EXPECT_EQ(std::count(rightwards.begin() + static_cast<std::ptrdiff_t>(f * 256),
                             rightwards.begin() + static_cast<std::ptrdiff_t>(f * 256 + 256), 1), 0);
    }
    EXPECT_EQ(lit(1, 0, 0), 1) << "the last lit column, row 0 only";
    EXPECT_EQ(lit(1, 1, 0), 0);
    EXPECT_EQ(lit(3, 7, 0), 1) << "column 3 of the strip, all rows";
    EXPECT_EQ(lit(18, 7, 15), 1);
    EXPECT_EQ(lit(16, 0, 15), 1) << "the last lit column leaves first";
}

TEST(ConversionCommand, DefaultsAndNames) {
    const auto p = parseConvertCommand({"dir/My walk.LED", "out/3d-walk.h"});
    ASSERT_TRUE(p.options) << p.error;
    const ConvertOptions& o = *p.options;
    EXPECT_EQ(o.from, FileFormat::Led);
    EXPECT_EQ(o.to, FileFormat::H);
    EXPECT_EQ(o.name, "_3d_walk");
    EXPECT_DOUBLE_EQ(o.fps, 3.3);
    EXPECT_EQ(o.style, PictureStyle::Leds);
    EXPECT_EQ(sheetColumns(20, o.columns), 8);
    EXPECT_EQ(o.order, ByteOrder::Rows);
    EXPECT_EQ(o.bitOrder, BitOrder::LsbFirst);
    EXPECT_EQ(o.lit, LitBy::Dark);
    EXPECT_EQ(o.placement, Placement::Refuse);
    EXPECT_EQ(o.step, 1);

    const auto piped = parseConvertCommand({"--from=gif", "--to", "c", "-", "-"});
    ASSERT_TRUE(piped.options) << piped.error;
    EXPECT_EQ(piped.options->from, FileFormat::Gif);
    EXPECT_EQ(piped.options->to, FileFormat::C);
    EXPECT_EQ(piped.options->name, "animation");

    const auto text = parseConvertCommand({"--text", "-", "--step", "2", "t.gif"});
    ASSERT_TRUE(text.options) << text.error;
    EXPECT_EQ(*text.options->text, "-");
    EXPECT_EQ(text.options->output, "t.gif");
    EXPECT_EQ(text.options->step, 2);

    const auto dashed = parseConvertCommand({"--", "-odd.png", "x.led"});
    ASSERT_TRUE(dashed.options) << dashed.error;
    EXPECT_EQ(dashed.options->input, "-odd.png");
    EXPECT_EQ(parseConvertCommand({"--help", "--bogus"}).options->help, true);
    EXPECT_EQ(parseColour("#A0b1C2"), 0xA0B1C2u);
    EXPECT_EQ(parseColour("A0B1C"), std::nullopt);
    // A name made from a file is never a keyword; one given must not be.
    EXPECT_EQ(parseConvertCommand({"a.led", "int.h"}).options->name, "int_");
    EXPECT_EQ(parseConvertCommand({"a.led", "static.c"}).options->name, "static_");
    EXPECT_FALSE(parseConvertCommand({"--name", "typeof", "a.led", "x.h"}).options);
    EXPECT_TRUE(parseConvertCommand({"--name", "integer", "a.led", "x.h"}).options);
    EXPECT_TRUE(parseConvertCommand({"--version"}).options->version);
    const auto unknown = parseConvertCommand({"folder", "x.led"});
    EXPECT_FALSE(unknown.options);
    EXPECT_EQ(unknown.unknownInput, "folder");
}

TEST(ConversionSheet, ColumnsKeepALongSheetSquare) {
    struct Case {
        std::int64_t frames;
        int requested, columns;
    };
    for (const Case c : {Case{1, 0, 8}, Case{64, 0, 8}, Case{65, 0, 9}, Case{81, 0, 9}, Case{82, 0, 10},
                         Case{100000, 0, 317}, Case{100000, 8, 8}, Case{5, 3, 3}}) {
        const int columns = sheetColumns(c.frames, c.requested);
        EXPECT_EQ(columns, c.columns) << c.frames << " frames, --columns " << c.requested;
        if (c.requested == 0 && c.frames > 64) {
            const std::int64_t rows = (c.frames + columns - 1) / columns;
            EXPECT_LE(rows, columns);
            EXPECT_GE(rows, columns - 1);
        }
    }
}

TEST(ConversionCommand, SequenceOptions) {
    const auto p = parseConvertCommand({"--layout", "serpentine", "--start", "bottom-right", "--order", "columns",
                                        "--channel", "513", "--threshold", "40", "--compression=zlib", "--on",
                                        "00ff00", "--media", "a.mp3", "a.led", "b.FSEQ"});
    ASSERT_TRUE(p.options) << p.error;
    const ConvertOptions& o = *p.options;
    EXPECT_EQ(o.to, FileFormat::Fseq);
    EXPECT_EQ(o.wiring.layout, outputs::Layout::Serpentine);
    EXPECT_EQ(o.wiring.start, outputs::Corner::BottomRight);
    EXPECT_EQ(o.wiring.order, outputs::Order::Columns);
    EXPECT_EQ(o.wiring.on, (outputs::Rgb{0, 0xff, 0}));
    EXPECT_EQ(o.wiring.off, (outputs::Rgb{0, 0, 0}));
    EXPECT_EQ(o.channel, 513u);
    EXPECT_EQ(o.threshold, 40);
    EXPECT_EQ(o.compression, FseqCompression::Zlib);
    EXPECT_EQ(o.media, "a.mp3");
    EXPECT_FALSE(o.fpsGiven);
    EXPECT_TRUE(parseConvertCommand({"--fps", "20", "a.fseq", "b.gif"}).options->fpsGiven);
    const auto defaults = parseConvertCommand({"a.fseq", "b.led"});
    ASSERT_TRUE(defaults.options);
    EXPECT_EQ(defaults.options->from, FileFormat::Fseq);
    EXPECT_EQ(defaults.options->wiring, outputs::Mapping{});
    EXPECT_EQ(defaults.options->compression, FseqCompression::Zstd);
    EXPECT_EQ(defaults.options->channel, 1u);

    const std::vector<std::vector<std::string>> refused = {
        {"--layout", "zigzag", "a.led", "b.fseq"},  {"--start", "middle", "a.led", "b.fseq"},
        {"--channel", "0", "a.led", "b.fseq"},      {"--channel", "16776450", "a.led", "b.fseq"},
        {"--threshold", "256", "a.fseq", "b.led"},  {"--compression", "lz4", "a.led", "b.fseq"},
        {"--media", "", "a.led", "b.fseq"},
    };
    for (const auto& args : refused) EXPECT_FALSE(parseConvertCommand(args).options) << args[0] << " " << args[1];
    EXPECT_TRUE(parseConvertCommand({"--channel", "16776449", "a.led", "b.fseq"}).options);
}

}  // namespace
}  // namespace lampgrid

namespace lampgrid {
namespace {

GifFramePart part(int left, int top, int width, int height, std::uint8_t index, GifDisposal disposal) {
    GifFramePart p;
    p.left = left;
    p.top = top;
    p.width = width;
    p.height = height;
    p.indices.assign(static_cast<std::size_t>(width * height), index);
    p.palette = {0x000000, 0xFFFFFF};
    p.transparent = 2;
    p.disposal = disposal;
    return p;
}

TEST(ConversionGif, FramesAreDrawnOverWhatTheDisposalLeft) {
    GifComposer screen(4, 1);
    screen.draw(part(0, 0, 4, 1, 1, GifDisposal::Keep));            // white everywhere
    EXPECT_EQ(screen.shown().pixels, (std::vector<std::uint32_t>(4, 0xFFFFFFFFu)));
    screen.draw(part(1, 0, 1, 1, 0, GifDisposal::Background));      // black at 1, kept under it
    EXPECT_EQ(screen.shown().pixels[1], 0xFF000000u);
    EXPECT_EQ(screen.shown().pixels[0], 0xFFFFFFFFu);
    screen.draw(part(3, 0, 1, 1, 2, GifDisposal::Previous));        // transparent: draws nothing
    EXPECT_EQ(screen.shown().pixels[1], 0u) << "background clears to transparent";
    EXPECT_EQ(screen.shown().pixels[3], 0xFFFFFFFFu);
    GifFramePart black = part(2, 0, 2, 1, 0, GifDisposal::Previous);
    screen.draw(black);
    EXPECT_EQ(screen.shown().pixels[2], 0xFF000000u);
    screen.draw(part(0, 0, 1, 1, 7, GifDisposal::Keep));            // beyond the palette: nothing
    EXPECT_EQ(screen.shown().pixels, (std::vector<std::uint32_t>{0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0xFFFFFFFFu}))
        << "previous restores what was there before the frame";
}

TEST(ConversionGif, AFrameBeyondTheScreenIsClipped) {
    GifComposer screen(2, 2);
    GifFramePart p = part(-1, 1, 4, 4, 0, GifDisposal::Keep);
    p.indices.resize(3);  // fewer indices than the frame's size: the rest draws nothing
    screen.draw(p);
    EXPECT_EQ(screen.shown().pixels, (std::vector<std::uint32_t>{0, 0, 0xFF000000u, 0xFF000000u}));
}

}  // namespace
}  // namespace lampgrid

namespace lampgrid {
namespace {

TEST(ConversionGif, LzwCodesOfASmallImage) {
    // Four pixels of index 0 at code size 2: clear (4), 0, 6 (the pair
    // "0 0"), 0, end (5); the codes widen from 3 to 4 bits once code 8 is
    // next, so the end code takes 4. Packed from the low bit up: 0x5184.
    GifLzwEncoder encoder(2);
    const std::uint8_t zeros[4] = {0, 0, 0, 0};
    encoder.begin();
    encoder.add(zeros, 2);
    encoder.add(zeros + 2, 2);  // rows may come in pieces
    std::vector<std::uint8_t> out;
    encoder.finish(out);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0x02, 0x84, 0x51}));
    // A second image starts afresh.
    encoder.begin();
    encoder.add(zeros, 4);
    std::vector<std::uint8_t> again;
    encoder.finish(again);
    EXPECT_EQ(again, out);
}

TEST(ConversionGif, LzwDataComesInSubBlocksOf255) {
    GifLzwEncoder encoder(8);
    std::vector<std::uint8_t> noise(5000);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 7919 % 251);
    encoder.begin();
    encoder.add(noise.data(), noise.size());
    std::vector<std::uint8_t> out;
    encoder.finish(out);
    std::size_t at = 0, blocks = 0;
    while (at < out.size()) {
        ASSERT_GE(out[at], 1);
        if (at + out[at] + 1 < out.size()) {
            EXPECT_EQ(out[at], 255);
        }
        at += out[at] + 1u;
        ++blocks;
    }
    EXPECT_EQ(at, out.size());
    EXPECT_GT(blocks, 1u);
}

}  // namespace
}  // namespace lampgrid
