// lampgrid-convert run as a program. Inputs are made here, pictures by
// ImageMagick; outputs are read back by decoders we did not write (Qt's
// image readers, ImageMagick, the C compilers) and compared with frames
// worked out from the formats' own rules.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "animation/led_format.h"
#include "led_stores.h"
#include "scratch_files.h"

namespace lampgrid {
namespace {

namespace fs = std::filesystem;

using Store = std::vector<std::uint8_t>;

using test::slurp;
using test::spit;

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

using test::ledText;
using test::randomFrames;

struct ConvertTest : ::testing::Test {
    fs::path dir;

    void SetUp() override {
        dir = test::freshScratchFolder("lampgrid-convert-");
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path at(const std::string& name) const { return dir / name; }

    // Runs a shell command in the test's folder; its output and errors kept.
    Result shell(const std::string& command) const {
        const fs::path out = dir / ".out", err = dir / ".err";
        const std::string line = "cd " + quoted(dir.string()) + " && " + command + " >" + quoted(out.string()) +
                                 " 2>" + quoted(err.string());
        const int raw = std::system(line.c_str());
        Result r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = slurp(out);
        r.err = slurp(err);
        fs::remove(out);
        fs::remove(err);
        return r;
    }

    Result convert(const std::vector<std::string>& args, const std::string& input = "") const {
        // Bounded, so a conversion that waits for ever fails instead.
        std::string command = "timeout 60 " + quoted(LAMPGRID_CONVERT);
        for (const auto& a : args) command += " " + quoted(a);
        if (!input.empty()) command += " <" + quoted(input);
        return shell(command);
    }

    void magick(const std::string& args) const {
        const Result r = shell("convert " + args);
        ASSERT_EQ(r.status, 0) << "ImageMagick failed: convert " << args << "\n" << r.err;
    }

    Store readLed(const std::string& name) const {
        const auto cells = parseLed(slurp(at(name)));
        return cells ? *cells : Store{};
    }

    // Names in the folder, so a failure can be seen to leave nothing behind.
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
        std::sort(n.begin(), n.end());
        return n;
    }

    // ImageMagick's own view of an animation: every frame as it is shown, as 8-bit grey.
    std::string shownGrey(const std::string& name) const {
        const Result r = shell("convert " + quoted(name) + " -coalesce -depth 8 gray:-");
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
};

// Frames as 8-bit grey pictures of 16 × 16 pixels: lit black, dark white.
std::string greyOf(const Store& store) {
    std::string grey;
    for (std::uint8_t v : store) grey += static_cast<char>(v == 1 ? 0 : 255);
    return grey;
}

// Frame f's cells as rows of '#' and '.', for readable failures.
std::string picture(const Store& store, std::size_t f) {
    std::string s;
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) s += store.at(f * 256 + static_cast<std::size_t>(r * 16 + c)) == 1 ? '#' : '.';
        s += '\n';
    }
    return s;
}

// An animation with the cases a GIF encoder can get wrong: a repeated
// frame, an all-dark and an all-lit frame, a change in one corner only.
Store awkwardFrames() {
    Store store = randomFrames(12, 7);
    std::copy_n(store.begin() + 256 * 2, 256, store.begin() + 256 * 3);
    std::fill_n(store.begin() + 256 * 5, 256, 0);
    std::fill_n(store.begin() + 256 * 6, 256, 1);
    std::copy_n(store.begin() + 256 * 6, 256, store.begin() + 256 * 7);
    store[256 * 7 + 255] = 0;
    return store;
}

TEST_F(ConvertTest, GifAndSheetInPixelsReadBackAsTheSameBytes) {
    const std::string led = ledText(awkwardFrames());
    spit(at("a.led"), led);
    struct Case {
        std::string out;
        std::vector<std::string> extra;
    };
    for (const Case& c : {Case{"a.gif", {}}, Case{"a.png", {}}, Case{"b.png", {"--columns", "5"}},
                          Case{"c.png", {"--columns", "1"}}}) {
        SCOPED_TRACE(c.out);
        std::vector<std::string> args{"--style", "pixels", "a.led", c.out};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const Result there = convert(args);
        ASSERT_EQ(there.status, 0) << there.err;
        EXPECT_EQ(there.err, "");
        const Result back = convert({c.out, "back.led"});
        ASSERT_EQ(back.status, 0) << back.err;
        EXPECT_TRUE(slurp(at("back.led")) == led);
    }
}

TEST_F(ConvertTest, LongAnimationsReadBackToo) {
    // Enough frames that they are drawn and compressed in batches by several threads.
    const std::string led = ledText(randomFrames(1500, 17));
    spit(at("a.led"), led);
    ASSERT_EQ(convert({"--style", "pixels", "a.led", "a.gif"}).status, 0);
    ASSERT_EQ(convert({"a.gif", "back.led"}).status, 0);
    EXPECT_TRUE(slurp(at("back.led")) == led);
    EXPECT_TRUE(shownGrey("a.gif") == greyOf(*parseLed(led)));
    ASSERT_EQ(convert({"--scale", "3", "a.led", "leds.gif"}).status, 0);
    ASSERT_EQ(convert({"--scale", "3", "--columns", "1", "a.led", "leds.png"}).status, 0);
    // ImageMagick refuses a PNG this tall; Qt reads the sheet.
    const Result gif = shell("convert leds.gif -coalesce -depth 8 rgb:-");
    ASSERT_EQ(gif.out.size(), 1500u * 48 * 48 * 3);
    const QImage sheet = QImage(QString::fromStdString(at("leds.png").string())).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(sheet.size(), QSize(48, 1500 * 48));
    std::size_t wrong = 0;
    for (int y = 0; y < sheet.height(); ++y) {
        for (int x = 0; x < 48; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * 48 + static_cast<std::size_t>(x)) * 3;
            const QRgb p = sheet.pixel(x, y);
            wrong += static_cast<unsigned char>(gif.out[i]) != qRed(p) ||
                     static_cast<unsigned char>(gif.out[i + 1]) != qGreen(p) ||
                     static_cast<unsigned char>(gif.out[i + 2]) != qBlue(p);
        }
    }
    EXPECT_EQ(wrong, 0u);
}

TEST_F(ConvertTest, OnlyTheValueOneIsLitAsInTheEditor) {
    // A store may hold 2 to 255 (the editor shows them dark and saves them as they are).
    Store store(256, 0);
    store[0] = 1;
    store[1] = 2;
    std::string led = ledText(store);
    led.replace(5, 5, " 2 \r\n");
    spit(at("a.led"), led);
    ASSERT_EQ(convert({"--style", "pixels", "a.led", "a.gif"}).status, 0);
    ASSERT_EQ(convert({"a.gif", "b.led"}).status, 0);
    store[1] = 0;
    EXPECT_EQ(readLed("b.led"), store);
    ASSERT_EQ(convert({"a.led", "c.led"}).status, 0);
    EXPECT_TRUE(slurp(at("c.led")) == led) << "led to led keeps every value";
}

TEST_F(ConvertTest, GifAsQtAndImageMagickReadIt) {
    const Store store = awkwardFrames();
    spit(at("a.led"), ledText(store));
    ASSERT_EQ(convert({"--style", "pixels", "--fps", "4", "a.led", "a.gif"}).status, 0);

    QImageReader reader(QString::fromStdString(at("a.gif").string()));
    ASSERT_TRUE(reader.supportsAnimation());
    EXPECT_EQ(reader.imageCount(), 12);
    EXPECT_EQ(reader.loopCount(), -1) << "loops for ever";
    int frames = 0;
    for (QImage image = reader.read(); !image.isNull(); image = reader.read(), ++frames) {
        EXPECT_EQ(reader.nextImageDelay(), 250);
        ASSERT_EQ(image.size(), QSize(16, 16));
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const bool lit = store[static_cast<std::size_t>(frames) * 256 + static_cast<std::size_t>(y * 16 + x)] == 1;
                ASSERT_EQ(image.pixel(x, y) & 0xFFFFFFu, lit ? 0x000000u : 0xFFFFFFu)
                    << "frame " << frames << " cell " << y * 16 + x;
            }
        }
        if (!reader.canRead()) break;
    }
    EXPECT_EQ(frames + 1, 12);

    const Result id = shell("identify -format '%T %w %h %W %H\\n' a.gif");
    ASSERT_EQ(id.status, 0) << id.err;
    EXPECT_EQ(std::count(id.out.begin(), id.out.end(), '\n'), 12);
    EXPECT_EQ(id.out.substr(0, id.out.find('\n')), "25 16 16 16 16");
    const Result verbose = shell("identify -verbose a.gif | grep -m1 Iterations");
    EXPECT_NE(verbose.out.find("Iterations: 0"), std::string::npos) << verbose.out;
    EXPECT_TRUE(shownGrey("a.gif") == greyOf(store));
}

TEST_F(ConvertTest, SheetAsQtAndImageMagickReadIt) {
    const Store store = randomFrames(11, 3);
    spit(at("a.led"), ledText(store));
    ASSERT_EQ(convert({"--style", "pixels", "--columns", "4", "a.led", "a.png"}).status, 0);
    const QImage sheet(QString::fromStdString(at("a.png").string()));
    ASSERT_EQ(sheet.size(), QSize(64, 48));
    EXPECT_EQ(sheet.text("Frames"), "11");
    const Result id = shell("identify -format '%w %h' a.png");
    EXPECT_EQ(id.out, "64 48");
    const Result raw = shell("convert a.png -depth 8 gray:-");
    ASSERT_EQ(raw.out.size(), 64u * 48u);
    for (std::size_t f = 0; f < 12; ++f) {
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const std::size_t pixel = (f / 4 * 16 + static_cast<std::size_t>(y)) * 64 + f % 4 * 16 + static_cast<std::size_t>(x);
                const bool lit = f < 11 && store[f * 256 + static_cast<std::size_t>(y * 16 + x)] == 1;
                ASSERT_EQ(static_cast<unsigned char>(raw.out[pixel]), lit ? 0 : 255) << "tile " << f;
            }
        }
    }
}

TEST_F(ConvertTest, LedStyleDrawsRoundLedsInTheChosenColours) {
    Store store(256 * 2, 0);
    store[0] = 1;
    store[256 + 17] = 1;
    spit(at("a.led"), ledText(store));
    ASSERT_EQ(convert({"--scale", "10", "--on", "#00ff00", "--off", "#000080", "a.led", "a.gif"}).status, 0);
    ASSERT_EQ(convert({"--scale", "10", "--on", "00ff00", "--off", "#000080", "a.led", "a.png"}).status, 0);
    const Result gif = shell("convert a.gif -coalesce -depth 8 rgb:-");
    const Result png = shell("convert a.png -depth 8 rgb:-");
    ASSERT_EQ(gif.out.size(), 2u * 160 * 160 * 3);
    ASSERT_EQ(png.out.size(), 320u * 160 * 3);
    auto rgb = [](const std::string& raw, std::size_t width, std::size_t x, std::size_t y) {
        const std::size_t i = (y * width + x) * 3;
        return (static_cast<unsigned char>(raw[i]) << 16) | (static_cast<unsigned char>(raw[i + 1]) << 8) |
               static_cast<unsigned char>(raw[i + 2]);
    };
    for (std::size_t f = 0; f < 2; ++f) {
        for (std::size_t cell = 0; cell < 256; ++cell) {
            const unsigned expected = store[f * 256 + cell] == 1 ? 0x00FF00u : 0x000080u;
            const std::size_t cx = cell % 16 * 10 + 5, cy = cell / 16 * 10 + 5;
            ASSERT_EQ(rgb(gif.out, 160, cx, cy + f * 160), expected) << "gif frame " << f << " cell " << cell;
            ASSERT_EQ(rgb(png.out, 320, cx + f * 160, cy), expected) << "png tile " << f << " cell " << cell;
            // The corners between LEDs are the board, neither colour.
            const unsigned corner = rgb(gif.out, 160, cell % 16 * 10, cell / 16 * 10 + f * 160);
            ASSERT_NE(corner, 0x00FF00u);
            ASSERT_NE(corner, 0x000080u);
        }
    }
}

TEST_F(ConvertTest, BusyLedFramesDecodeToTheSamePixelsAsTheSheet) {
    // Random frames at a large scale make images of thousands of codes, so
    // the compression starts afresh within an image many times. The PNG,
    // written by Qt's encoder from the same drawing, is the reference.
    spit(at("a.led"), ledText(randomFrames(4, 21)));
    ASSERT_EQ(convert({"--scale", "32", "a.led", "a.gif"}).status, 0);
    ASSERT_EQ(convert({"--scale", "32", "--columns", "1", "a.led", "a.png"}).status, 0);
    const Result gif = shell("convert a.gif -coalesce -depth 8 rgb:-");
    const Result png = shell("convert a.png -depth 8 rgb:-");
    ASSERT_EQ(gif.out.size(), 4u * 512 * 512 * 3);
    EXPECT_TRUE(gif.out == png.out) << "ImageMagick";
    QImageReader reader(QString::fromStdString(at("a.gif").string()));
    const QImage sheet(QString::fromStdString(at("a.png").string()));
    for (int f = 0; f < 4; ++f) {
        const QImage frame = reader.read().convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(frame.isNull());
        EXPECT_TRUE(frame == sheet.copy(0, f * 512, 512, 512).convertToFormat(QImage::Format_RGB32)) << "Qt, frame " << f;
    }
}

// The bytes of a frame as the C array's documented layout gives them (see lampgrid-convert(1)).
std::array<std::uint8_t, 32> documentedBytes(const Store& store, std::size_t f, bool columns, bool msbFirst) {
    std::array<std::uint8_t, 32> out{};
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
            if (store[f * 256 + static_cast<std::size_t>(r * 16 + c)] != 1) continue;
            const int line = columns ? c : r;    // which pair of bytes
            const int along = columns ? r : c;   // position along it
            const int bit = msbFirst ? 7 - along % 8 : along % 8;
            out[static_cast<std::size_t>(line * 2 + along / 8)] |= static_cast<std::uint8_t>(1 << bit);
        }
    }
    return out;
}

TEST_F(ConvertTest, CArraysCompileAsCAndCxxAndHoldTheFrames) {
    const Store store = randomFrames(5, 11);
    spit(at("walk cycle.led"), ledText(store));
    struct Case {
        std::vector<std::string> options;
        bool columns, msb;
    };
    const std::vector<Case> cases{{{}, false, false},
                                  {{"--order", "columns"}, true, false},
                                  {{"--bit-order", "msb-first"}, false, true},
                                  {{"--order=columns", "--bit-order=msb-first"}, true, true}};
    spit(at("print.c"),
         "#include <stdio.h>\n#include ARRAY\n"
         "int main(void) {\n"
         "  printf(\"%d %d\\n\", NAME_FRAMES, NAME_FRAME_MS);\n"
         "  for (int f = 0; f < NAME_FRAMES; ++f)\n"
         "    for (int i = 0; i < 32; ++i) printf(\"%02x\", NAME[f][i]);\n"
         "  return 0;\n}\n");
    for (const Case& c : cases) {
        std::string expected = "5 100\n";
        for (std::size_t f = 0; f < 5; ++f) {
            for (std::uint8_t b : documentedBytes(store, f, c.columns, c.msb)) {
                char hex[3];
                std::snprintf(hex, sizeof hex, "%02x", b);
                expected += hex;
            }
        }
        for (const char* ext : {".h", ".c"}) {
            std::vector<std::string> args = c.options;
            args.insert(args.end(), {"--fps", "10", "walk cycle.led", std::string("walk cycle") + ext});
            const Result made = convert(args);
            ASSERT_EQ(made.status, 0) << made.err;
            const std::string defines = std::string("-DARRAY='\"walk cycle") + ext +
                                        "\"' -DNAME=walk_cycle -DNAME_FRAMES=WALK_CYCLE_FRAMES "
                                        "-DNAME_FRAME_MS=WALK_CYCLE_FRAME_MS";
            for (const char* compiler : {"cc -x c -std=c99", "c++ -x c++"}) {
                SCOPED_TRACE(std::string(compiler) + " " + ext + " " + (c.columns ? "columns" : "rows") +
                             (c.msb ? " msb-first" : " lsb-first"));
                const Result built = shell(std::string(compiler) + " -Wall -Wextra -Werror " + defines + " print.c -o print");
                ASSERT_EQ(built.status, 0) << built.err;
                const Result printed = shell("./print");
                EXPECT_EQ(printed.out, expected);
            }
        }
    }
    // On its own too, as a header included by a program that uses nothing of it.
    const Result alone = shell("cc -x c -Wall -Wextra -Werror -fsyntax-only 'walk cycle.h' && "
                            "c++ -x c++ -Wall -Wextra -Werror -fsyntax-only 'walk cycle.h'");
    EXPECT_EQ(alone.status, 0) << alone.err;
    const std::string header = slurp(at("walk cycle.h"));
    EXPECT_NE(header.find("#ifdef __AVR__\n#include <avr/pgmspace.h>\n"
                          "static const uint8_t walk_cycle[WALK_CYCLE_FRAMES][32] WALK_CYCLE_UNUSED PROGMEM = {"),
              std::string::npos);
}

TEST_F(ConvertTest, NameAndPeriodOfTheCArray) {
    spit(at("a.led"), ledText(Store(256, 0)));
    ASSERT_EQ(convert({"--name", "Blink_2", "a.led", "x.h"}).status, 0);
    const std::string h = slurp(at("x.h"));
    EXPECT_NE(h.find("const uint8_t Blink_2[BLINK_2_FRAMES][32]"), std::string::npos);
    EXPECT_NE(h.find("#define BLINK_2_FRAMES 1\n"), std::string::npos);
    EXPECT_NE(h.find("#define BLINK_2_FRAME_MS 303\n"), std::string::npos) << "3.3 frames a second";
    ASSERT_EQ(convert({"a.led", "3d-logo.c"}).status, 0);
    EXPECT_NE(slurp(at("3d-logo.c")).find("const uint8_t _3d_logo[_3D_LOGO_FRAMES][32]"), std::string::npos);
}

TEST_F(ConvertTest, StandardInputAndOutput) {
    const Store store = randomFrames(3, 5);
    spit(at("a.led"), ledText(store));
    ASSERT_EQ(convert({"--name", "a", "a.led", "a.h"}).status, 0);
    const Result piped = convert({"--from", "led", "--to", "h", "--name", "a", "-", "-"}, "a.led");
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, slurp(at("a.h")));
    ASSERT_EQ(convert({"--style", "pixels", "a.led", "a.gif"}).status, 0);
    const Result fromGif = convert({"--from", "gif", "--to", "led", "-", "-"}, "a.gif");
    ASSERT_EQ(fromGif.status, 0) << fromGif.err;
    EXPECT_TRUE(fromGif.out == ledText(store));
}

// ---- durations and the LED drawing -------------------------------------------

// A .led file whose frames carry durations, in the letters its format
// documents: the space after the value of a frame's first six lines becomes
// T, four hexadecimal digits as letters of GHJKLMNPQRSUVWXY, a check letter.
std::string timedLedText(const Store& store, const std::vector<int>& durations) {
    static const std::string digits = "GHJKLMNPQRSUVWXY";
    std::string text;
    for (std::size_t f = 0; f * 256 < store.size(); ++f) {
        std::string letters;
        if (const int d = durations[f]; d != 0) {
            const int n[4] = {d >> 12, (d >> 8) & 15, (d >> 4) & 15, d & 15};
            letters = std::string("T") + digits[n[0]] + digits[n[1]] + digits[n[2]] + digits[n[3]] +
                      digits[(n[0] + 3 * n[1] + 5 * n[2] + 7 * n[3] + 11) % 16];
        }
        for (std::size_t i = 0; i < 256; ++i) {
            const char value = store[f * 256 + i] == 1 ? '1' : '0';
            text += std::string(" ") + value + (i < letters.size() ? letters[i] : ' ') + "\r\n";
        }
    }
    return text;
}

TEST_F(ConvertTest, GifDelaysBecomeDurationsAndComeBack) {
    // ImageMagick's delays of 10, 25 and 30 hundredths (the last the one
    // --fps 3.3 gives, so that frame has none) and one of its own default.
    magick("-size 16x16 xc:white -fill black -draw 'point 0,0' f1.png");
    magick("-size 16x16 xc:white -fill black -draw 'point 1,0' f2.png");
    magick("-size 16x16 xc:white -fill black -draw 'point 2,0' f3.png");
    magick("-delay 10 f1.png -delay 25 f2.png -delay 30 f3.png in.gif");
    ASSERT_EQ(convert({"in.gif", "in.led"}).status, 0);
    Store store(256 * 3, 0);
    for (int f = 0; f < 3; ++f) store[static_cast<std::size_t>(256 * f + f)] = 1;
    EXPECT_EQ(slurp(at("in.led")), timedLedText(store, {100, 250, 0}));

    // Back into a GIF: each duration is its delay, a frame without one takes --fps.
    const Result made = convert({"--fps", "5", "in.led", "out.gif"});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(shell("identify -format '%T ' out.gif").out, "10 25 20 ");
    ASSERT_EQ(convert({"--fps", "5", "out.gif", "back.led"}).status, 0);
    EXPECT_EQ(slurp(at("back.led")), slurp(at("in.led")));
}

TEST_F(ConvertTest, GifDelaysOfNoneAndOneHundredthAreNoDurationAndTheShortest) {
    // Viewers stretch both to 0.1 s; here 0 leaves the frame to the rate and
    // 1 is the shortest duration a frame may have.
    magick("-size 16x16 xc:white -fill black -draw 'point 0,0' f1.png");
    magick("-size 16x16 xc:white -fill black -draw 'point 1,0' f2.png");
    magick("-delay 0 f1.png -delay 1 f2.png in.gif");
    ASSERT_EQ(convert({"in.gif", "in.led"}).status, 0);
    Store store(256 * 2, 0);
    store[0] = 1;
    store[256 + 1] = 1;
    EXPECT_EQ(slurp(at("in.led")), timedLedText(store, {0, 10}));
}

TEST_F(ConvertTest, CArraysGiveEachFrameItsTimeWhenTheTimesDiffer) {
    const Store store = randomFrames(3, 4);
    spit(at("timed.led"), timedLedText(store, {0, 40, 1500}));
    spit(at("same.led"), timedLedText(store, {250, 250, 250}));
    ASSERT_EQ(convert({"--fps", "10", "--name", "walk", "timed.led", "timed.h"}).status, 0);
    ASSERT_EQ(convert({"--name", "walk", "same.led", "same.h"}).status, 0);
    EXPECT_NE(slurp(at("same.h")).find("#define WALK_FRAME_MS 250\n"), std::string::npos);
    const std::string timed = slurp(at("timed.h"));
    EXPECT_EQ(timed.find("#define WALK_FRAME_MS"), std::string::npos);
    spit(at("print.c"),
         "#include <stdio.h>\n#include ARRAY\n"
         "int main(void) {\n"
         "  for (int f = 0; f < WALK_FRAMES; ++f) printf(\"%d \", (int)WALK_FRAME_MS[f]);\n"
         "  return 0;\n}\n");
    for (const char* compiler : {"cc -x c -std=c99", "c++ -x c++"}) {
        SCOPED_TRACE(compiler);
        const Result built = shell(std::string(compiler) + " -Wall -Wextra -Werror -DARRAY='\"timed.h\"' print.c -o print");
        ASSERT_EQ(built.status, 0) << built.err;
        EXPECT_EQ(shell("./print").out, "100 40 1500 ");
    }
}

TEST_F(ConvertTest, ItsOwnLedGifsReadBackAsTheirCells) {
    const Store store = randomFrames(6, 9);
    spit(at("a.led"), ledText(store));
    struct Case {
        const char* what;
        std::vector<std::string> options;
    } cases[] = {
        {"the defaults", {}},
        {"other colours", {"--on", "#00ff00", "--off", "#000040"}},
        {"colours the other way round", {"--on", "#101010", "--off", "#f0f0f0"}},
        {"a scale of 2", {"--scale", "2"}},
        {"a scale of 13", {"--scale", "13"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"a.led", "a.gif"});
        ASSERT_EQ(convert(args).status, 0);
        std::vector<std::string> back = c.options;
        back.insert(back.end(), {"a.gif", "back.led"});
        const Result read = convert(back);
        ASSERT_EQ(read.status, 0) << read.err;
        EXPECT_TRUE(slurp(at("back.led")) == ledText(store));
    }
    // Told nothing of its colours, the brighter LEDs are taken as lit.
    ASSERT_EQ(convert({"--on", "#00ff00", "--off", "#000040", "a.led", "a.gif"}).status, 0);
    ASSERT_EQ(convert({"a.gif", "back.led"}).status, 0);
    EXPECT_TRUE(slurp(at("back.led")) == ledText(store));
    // A picture of that size drawn otherwise is still refused.
    magick("-size 128x128 xc:white -fill black -draw 'circle 60,60 70,70' other.gif");
    const Result other = convert({"other.gif", "other.led"});
    EXPECT_EQ(other.status, 1);
    EXPECT_EQ(other.err, "lampgrid-convert: other.gif: is 128 x 128 pixels, not 16 x 16 (use --fit or --crop)\n");
}

// ---- pictures in ------------------------------------------------------------

TEST_F(ConvertTest, AnimatedGifFramesAreTakenAsShown) {
    // ImageMagick stores the second and third frames as small changed
    // rectangles over the first; each frame must come in whole.
    magick("-size 16x16 xc:white -fill black -draw 'rectangle 0,0 3,3' f1.png");
    magick("f1.png -fill black -draw 'rectangle 8,8 11,11' f2.png");
    magick("f2.png -fill white -draw 'rectangle 0,0 3,3' f3.png");
    magick("-delay 10 f1.png -delay 50 f2.png -delay 20 f3.png -loop 0 -layers Optimize anim.gif");
    const Result id = shell("identify -format '%T %w %h %X %Y,' anim.gif");
    ASSERT_EQ(id.out.find("10 16 16 +0 +0,50 "), 0u) << id.out;
    ASSERT_EQ(id.out.find("50 16 16"), std::string::npos) << "the test needs frames of part of the picture: " << id.out;
    const Result r = convert({"anim.gif", "a.led"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Store frames = readLed("a.led");
    ASSERT_EQ(frames.size(), 3u * 256);
    auto block = [](int left, int top) {
        Store cells(256, 0);
        for (int y = top; y < top + 4; ++y)
            for (int x = left; x < left + 4; ++x) cells[static_cast<std::size_t>(y * 16 + x)] = 1;
        return cells;
    };
    Store expected = block(0, 0);
    Store both = block(0, 0);
    const Store second = block(8, 8);
    for (std::size_t i = 0; i < 256; ++i) both[i] |= second[i];
    expected.insert(expected.end(), both.begin(), both.end());
    expected.insert(expected.end(), second.begin(), second.end());
    for (std::size_t f = 0; f < 3; ++f) EXPECT_EQ(picture(frames, f), picture(expected, f)) << "frame " << f;
}

// ImageMagick's view of every frame as shown, cut at grey 128 with
// transparent pixels dark: what the tool must import.
Store shownByImageMagick(const ConvertTest& t, const std::string& gif) {
    const Result r = t.shell("convert " + quoted(gif) +
                             " -coalesce -background white -alpha remove -alpha off -depth 8 gray:-");
    EXPECT_EQ(r.status, 0) << r.err;
    Store store;
    for (char c : r.out) store.push_back(static_cast<unsigned char>(c) < 128 ? 1 : 0);
    return store;
}

TEST_F(ConvertTest, GifDisposalsInterlaceAndAMissingTrailer) {
    magick("-size 16x16 xc:white -fill black -draw 'rectangle 0,0 5,5' f1.png");
    magick("-size 16x16 xc:none -fill black -draw 'rectangle 8,8 12,12' f2.png");
    magick("-size 16x16 xc:none -fill black -draw 'rectangle 0,10 3,15' f3.png");
    magick("-size 16x16 xc:none -fill black -draw 'rectangle 4,0 15,2' f4.png");
    for (const char* disposal : {"None", "Background", "Previous"}) {
        const std::string gif = std::string("d_") + disposal + ".gif";
        magick(std::string("-dispose ") + disposal + " -delay 10 f1.png f2.png f3.png f4.png -layers Optimize " + gif);
        const Result id = shell("identify -format '%w,' " + gif);
        EXPECT_NE(id.out, "16,16,16,16,") << "the frames should cover part of the screen";
        const Result r = convert({gif, "a.led"});
        ASSERT_EQ(r.status, 0) << r.err;
        const Store expected = shownByImageMagick(*this, gif);
        const Store frames = readLed("a.led");
        ASSERT_EQ(frames.size(), expected.size()) << disposal;
        for (std::size_t f = 0; f < frames.size() / 256; ++f) {
            EXPECT_EQ(picture(frames, f), picture(expected, f)) << disposal << " frame " << f;
        }
    }
    magick("-delay 10 f1.png -interlace GIF interlaced.gif");
    ASSERT_EQ(convert({"interlaced.gif", "i.led"}).status, 0);
    EXPECT_EQ(picture(readLed("i.led"), 0), picture(shownByImageMagick(*this, "f1.png"), 0));

    std::string bytes = slurp(at("d_None.gif"));
    spit(at("no_trailer.gif"), bytes.substr(0, bytes.size() - 1));
    ASSERT_EQ(convert({"no_trailer.gif", "t.led"}).status, 0);
    EXPECT_EQ(readLed("t.led"), shownByImageMagick(*this, "d_None.gif"));
    spit(at("cut.gif"), bytes.substr(0, bytes.size() - 20));
    const Result cut = convert({"cut.gif", "c.led"});
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err.rfind("lampgrid-convert: cut.gif: is not a readable GIF (", 0), 0u) << cut.err;
    EXPECT_FALSE(fs::exists(at("c.led")));
}

TEST_F(ConvertTest, LuminanceRuleAtItsEdge) {
    // Columns 0-3 grey 127, 4-7 grey 128, 8-11 alpha 127 over black, 12-15 alpha 128 over black.
    magick("-size 4x16 xc:'rgb(127,127,127)' xc:'rgb(128,128,128)' xc:'#0000007f' xc:'#00000080' +append "
           "-define png:color-type=6 edge.png");
    const Store left = [] {
        Store s(256, 0);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) s[static_cast<std::size_t>(y * 16 + x)] = x < 4 || x >= 12;
        return s;
    }();
    const Store right = [] {
        Store s(256, 0);
        for (int y = 0; y < 16; ++y)
            for (int x = 4; x < 8; ++x) s[static_cast<std::size_t>(y * 16 + x)] = 1;
        return s;
    }();
    ASSERT_EQ(convert({"edge.png", "dark.led"}).status, 0);
    EXPECT_EQ(picture(readLed("dark.led"), 0), picture(left, 0));
    ASSERT_EQ(convert({"--lit", "light", "edge.png", "light.led"}).status, 0);
    EXPECT_EQ(picture(readLed("light.led"), 0), picture(right, 0)) << "alpha 128 black is dark when light lights";
}

TEST_F(ConvertTest, JpegNoiseDoesNotBreakABlackArea) {
    magick("-size 16x16 xc:white -fill black -draw 'rectangle 0,0 7,15' -quality 60 black.jpg");
    magick("-size 16x16 xc:white -fill black -draw 'rectangle 0,0 7,15' -quality 60 black.bmp");
    magick("-size 16x16 xc:white -fill black -draw 'rectangle 0,0 7,15' -quality 60 black.webp");
    Store half(256, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x) half[static_cast<std::size_t>(y * 16 + x)] = 1;
    for (const char* in : {"black.jpg", "black.bmp", "black.webp"}) {
        const Result r = convert({in, "a.led"});
        ASSERT_EQ(r.status, 0) << in << ": " << r.err;
        EXPECT_EQ(picture(readLed("a.led"), 0), picture(half, 0)) << in;
    }
}

TEST_F(ConvertTest, FitAndCropTable) {
    magick("-size 8x8 xc:black p8.png");
    magick("-size 32x32 xc:white -fill black -draw 'rectangle 0,0 15,15' p32.png");
    magick("-size 20x3 xc:black p20x3.png");
    struct Case {
        const char* input;
        const char* option;
        std::string expected;
    };
    auto band = [](int top, int bottom, int left, int right) {
        std::string s;
        for (int r = 0; r < 16; ++r) {
            for (int c = 0; c < 16; ++c) s += r >= top && r <= bottom && c >= left && c <= right ? '#' : '.';
            s += '\n';
        }
        return s;
    };
    const std::vector<Case> cases{
        {"p8.png", "--fit", band(0, 15, 0, 15)},
        {"p8.png", "--crop", band(0, 7, 0, 7)},
        {"p32.png", "--fit", band(0, 7, 0, 7)},
        {"p32.png", "--crop", band(0, 15, 0, 15)},
        {"p20x3.png", "--fit", band(7, 8, 0, 15)},   // 16 x 2.4 rounds to 16 x 2, centred
        {"p20x3.png", "--crop", band(0, 2, 0, 15)},
    };
    for (const Case& c : cases) {
        const Result r = convert({c.option, c.input, "a.led"});
        ASSERT_EQ(r.status, 0) << c.input << " " << c.option << ": " << r.err;
        EXPECT_EQ(picture(readLed("a.led"), 0), c.expected) << c.input << " " << c.option;
    }
}

TEST_F(ConvertTest, SheetsAreCutLeftToRightTopToBottom) {
    // Tile t of a 3 x 2 sheet has its one black pixel at (t, t).
    std::string draw;
    for (int t = 0; t < 6; ++t) {
        const int x = t % 3 * 16 + t, y = t / 3 * 16 + t;
        draw += " -draw 'point " + std::to_string(x) + "," + std::to_string(y) + "'";
    }
    magick("-size 48x32 xc:white -fill black" + draw + " sheet.png");
    magick("-size 40x16 xc:white -fill black -draw 'point 33,1' odd.png");
    const Result r = convert({"--sheet", "sheet.png", "a.led"});
    ASSERT_EQ(r.status, 0) << r.err;
    Store expected(6 * 256, 0);
    for (std::size_t t = 0; t < 6; ++t) expected[t * 256 + t * 17] = 1;
    EXPECT_EQ(readLed("a.led"), expected);

    const Result odd = convert({"--sheet", "odd.png", "b.led"});
    EXPECT_EQ(odd.status, 1);
    EXPECT_EQ(odd.err, "lampgrid-convert: odd.png: is 40 x 16 pixels, not a whole number of 16 x 16 tiles (use --crop)\n");
    EXPECT_FALSE(fs::exists(at("b.led")));
    const Result cropped = convert({"--sheet", "--crop", "odd.png", "b.led"});
    ASSERT_EQ(cropped.status, 0) << cropped.err;
    Store three(3 * 256, 0);
    three[2 * 256 + 16 + 1] = 1;
    EXPECT_EQ(readLed("b.led"), three);
}

// ---- text -------------------------------------------------------------------

TEST_F(ConvertTest, TextScrollsInFromTheRightAndOutToTheLeft) {
    const Result r = convert({"--text", "I", "i.led"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Store frames = readLed("i.led");
    const std::size_t count = frames.size() / 256;
    ASSERT_GT(count, 17u);
    const std::size_t width = count - 17;
    const std::string dark = [] {
        std::string s;
        for (int i = 0; i < 16; ++i) s += "................\n";
        return s;
    }();
    EXPECT_EQ(picture(frames, 0), dark);
    EXPECT_EQ(picture(frames, count - 1), dark);
    // Frame 16: the glyph's first column has reached column 0. A bold I is
    // a solid bar, W columns wide, standing on a good part of the 16 rows.
    const std::string bar = picture(frames, 16);
    int top = -1, bottom = -1;
    for (int row = 0; row < 16; ++row) {
        const std::string line = bar.substr(static_cast<std::size_t>(row) * 17, 16);
        if (line == std::string(16, '.')) continue;
        EXPECT_EQ(line, std::string(width, '#') + std::string(16 - width, '.')) << bar;
        if (top < 0) top = row;
        bottom = row;
    }
    EXPECT_GE(bottom - top + 1, 10) << bar;
    // Frame 1 shows the glyph's first column in column 15; the frame before
    // the last its last column in column 0: W + 17 frames in all.
    for (int row = top; row <= bottom; ++row) {
        EXPECT_EQ(picture(frames, 1).substr(static_cast<std::size_t>(row) * 17, 16), "...............#");
        EXPECT_EQ(picture(frames, count - 2).substr(static_cast<std::size_t>(row) * 17, 16), "#...............");
    }
    const Result stepped = convert({"--text", "I", "--step", "3", "s.led"});
    ASSERT_EQ(stepped.status, 0);
    EXPECT_EQ(readLed("s.led").size() / 256, (width + 16 + 2) / 3 + 1);
    EXPECT_EQ(picture(readLed("s.led"), 2), picture(frames, 6));
}

TEST_F(ConvertTest, TextIsUtf8InAnyInstalledFont) {
    ASSERT_EQ(convert({"--text", "U", "u.led"}).status, 0);
    ASSERT_EQ(convert({"--text", "\xC3\x9C", "uu.led"}).status, 0);  // Ü
    EXPECT_NE(readLed("u.led"), readLed("uu.led"));
    ASSERT_EQ(convert({"--text", "U", "--font", "DejaVu Serif", "serif.led"}).status, 0);
    EXPECT_NE(readLed("u.led"), readLed("serif.led"));
}

// ---- refusals ---------------------------------------------------------------

// CRC-32 as PNG's chunks carry it (ISO 3309, the polynomial reflected).
std::uint32_t pngCrc(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        crc ^= static_cast<unsigned char>(ch);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

// The signature and an IHDR chunk of a 1-bit grey PNG of that size, then
// its end: enough for a reader to learn the size, and no pixels to decode.
std::string pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    auto chunk = [&](const std::string& type, const std::string& data) {
        return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(pngCrc(type + data));
    };
    const std::string ihdr = be32(width) + be32(height) + std::string{1, 0, 0, 0, 0};
    // An empty zlib stream: the reader stops at the first IDAT to report the size.
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) +
           chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", "");
}

TEST_F(ConvertTest, EveryRefusalIsOneLineAndLeavesNoFile) {
    spit(at("short.led"), std::string(1279, ' '));
    std::string bad = ledText(Store(256, 0));
    bad.replace(0, 5, "256\r\n");
    spit(at("value.led"), bad.substr(0, 1280));
    spit(at("text.png"), "this is not a picture");
    spit(at("good.led"), ledText(Store(256, 0)));
    magick("-size 8x8 xc:black small.png");
    fs::create_directories(at("folder.led"));
    fs::create_directories(at("folder"));
    ASSERT_EQ(::mkfifo(at("fifo.gif").c_str(), 0644), 0);
    magick("-size 16x16 xc:white good.png");
    std::string png = slurp(at("good.png"));
    png[29] = static_cast<char>(png[29] ^ 0xFF);  // the IHDR chunk's CRC
    spit(at("bad-crc.png"), png);
    spit(at("huge.png"), pngHeaderOnly(50000, 50000));
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::string p = "lampgrid-convert: ";
    ASSERT_EQ(convert({"good.led", "leds.png"}).status, 0);
    const std::vector<Case> cases{
        {{"leds.png", "out.led"}, 1,
         p + "leds.png: its Frames text (1) leaves whole rows of 16 x 16 tiles empty: its tiles are larger (a sheet "
             "in the leds style does not read back; write it with --style pixels)"},
        {{"missing.led", "out.gif"}, 1, p + "missing.led: it cannot be opened: No such file or directory"},
        {{"folder.led", "out.gif"}, 1, p + "folder.led: it is a folder, not a regular file"},
        // Pictures are read as .led files are: regular files only, never waited on.
        {{"fifo.gif", "out.led"}, 1, p + "fifo.gif: it is a FIFO, not a regular file"},
        {{"folder", "out.gif"}, 1, p + "folder: it is a folder, not a regular file"},
        {{"bad-crc.png", "out.led"}, 1, p + "bad-crc.png: is not a picture Qt can read (libpng error: IHDR: CRC error)"},
        {{"huge.png", "out.led"}, 1,
         p + "huge.png: is 50000 x 50000 pixels, over the limit of 67108864 pixels (8192 x 8192) a picture may have"},
        {{"--text", "A\xF4\x8F\xBF\xBD", "out.led"}, 1,
         p + "--text: no installed font has a glyph for U+10FFFD (\xF4\x8F\xBF\xBD); fc-list shows the fonts"},
        {{"--name", "int", "good.led", "out.h"}, 2, p + "--name: 'int' is a keyword of C or C++"},
        {{"--name", "class", "good.led", "out.h"}, 2, p + "--name: 'class' is a keyword of C or C++"},
        {{"short.led", "out.gif"}, 1, p + "short.led: shorter than one frame (1280 bytes)"},
        {{"value.led", "out.gif"}, 1,
         p + "value.led: not a .led animation: a line holds a value outside 0 to 255, or there are more lines than "
             "its length allows"},
        {{"text.png", "out.gif"}, 1, p + "text.png: is not a picture Qt can read (Unsupported image format)"},
        {{"small.png", "out.led"}, 1, p + "small.png: is 8 x 8 pixels, not 16 x 16 (use --fit or --crop)"},
        {{"good.led", "no/such/folder/out.gif"}, 1,
         p + "no/such/folder/out.gif: its folder cannot be opened: No such file or directory"},
        {{"good.led", "folder.led"}, 1, p + "folder.led: it is a folder, not a regular file"},
        // Never replaced by a regular file, and never waited on.
        {{"good.led", "fifo.gif"}, 1, p + "fifo.gif: it is a FIFO, not a regular file"},
        {{"--text", "\xFF", "out.led"}, 1, p + "--text: the text is not UTF-8"},
        {{"--text", " ", "out.led"}, 1, p + "--text: the text draws nothing"},
        {{"--text", "A", "--font", "No Such Font 123", "out.led"}, 1,
         p + "--text: the font 'No Such Font 123' is not installed (fc-list shows those that are)"},
        {{"good.led"}, 2, p + "needs an INPUT and an OUTPUT (see --help)"},
        {{"--bogus", "good.led", "out.gif"}, 2, p + "unknown option --bogus (see --help)"},
        {{"-", "out.gif"}, 2, p + "reading standard input needs --from FORMAT"},
        {{"good.led", "-"}, 2, p + "writing standard output needs --to FORMAT"},
        {{"good.led", "out.txt"}, 2, p + "out.txt: unknown output format (name it with --to)"},
        {{"good.led", "out.jpg"}, 2, p + "out.jpg: cannot write that format; outputs are .led, .gif, .png, .h, .c and .fseq"},
        {{"good.h", "out.led"}, 2, p + "good.h: cannot read C source; inputs are .led and pictures"},
        {{"--fps", "0", "good.led", "out.gif"}, 2, p + "--fps: '0' is not a rate from 0.1 to 100"},
        {{"--fps", "fast", "good.led", "out.gif"}, 2, p + "--fps: 'fast' is not a rate from 0.1 to 100"},
        {{"--scale", "0", "good.led", "out.gif"}, 2, p + "--scale: '0' is not a whole number from 1 to 64"},
        {{"--on", "red", "good.led", "out.gif"}, 2, p + "--on: 'red' is not a colour #RRGGBB"},
        {{"--style", "dots", "good.led", "out.gif"}, 2, p + "--style: 'dots' is neither leds nor pixels"},
        {{"--name", "2x", "good.led", "out.h"}, 2, p + "--name: '2x' is not a C identifier"},
        {{"--step", "0", "--text", "A", "out.led"}, 2, p + "--step: '0' is not a whole number from 1 to 16"},
        {{"--fit", "--crop", "small.png", "out.led"}, 2, p + "--fit and --crop cannot be used together"},
        {{"--fit", "--sheet", "small.png", "out.led"}, 2,
         p + "--fit cannot be used with --sheet: a sheet is cut into tiles, not scaled"},
        {{"--text", "", "out.led"}, 2, p + "--text: the text is empty"},
    };
    const auto before = names();
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += " " + a;
        const Result r = convert(c.args);
        EXPECT_EQ(r.status, c.status) << shown;
        EXPECT_EQ(r.err, c.message + "\n") << shown;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_EQ(names(), before) << shown << ": a file was left behind";
    }
    EXPECT_TRUE(fs::is_fifo(at("fifo.gif")));
}

TEST_F(ConvertTest, TheOutputNeverReplacesTheInput) {
    magick("-size 16x16 xc:white -fill black -draw 'point 3,3' s.gif");
    const std::string original = slurp(at("s.gif"));
    fs::create_directories(at("sub"));
    fs::create_symlink("s.gif", at("link.gif"));
    fs::create_hard_link(at("s.gif"), at("sub/hard.gif"));
    const std::string p = "lampgrid-convert: ";
    for (const std::string out : {"s.gif", "./s.gif", "sub/../s.gif", "link.gif", "sub/hard.gif"}) {
        const Result r = convert({"s.gif", out});
        EXPECT_EQ(r.status, 1) << out;
        EXPECT_EQ(r.err, p + out + ": is the input file; name another output\n");
        EXPECT_EQ(slurp(at("s.gif")), original) << out;
    }
    EXPECT_TRUE(fs::is_symlink(at("link.gif")));
    // Another file of the same name elsewhere is no conflict.
    EXPECT_EQ(convert({"s.gif", "sub/s.gif"}).status, 0);
}

TEST_F(ConvertTest, AHeaderIsIncludedByAnyNumberOfFilesAndNamesCompile) {
    spit(at("blink.led"), ledText(randomFrames(2, 3)));
    ASSERT_EQ(convert({"blink.led", "blink.h"}).status, 0);
    spit(at("one.c"), "#include \"blink.h\"\nint one(void) { return blink[0][0]; }\n");
    spit(at("two.c"), "#include \"blink.h\"\nint one(void);\nint main(void) { return one() + blink[1][0] - one() - blink[1][0]; }\n");
    spit(at("three.c"), "#include \"blink.h\"\n#include \"blink.h\"\n");
    const Result linked = shell("cc -std=c99 -Wall -Wextra -Werror one.c two.c three.c -o blink && ./blink");
    EXPECT_EQ(linked.status, 0) << linked.err;
    const Result cxx = shell("c++ -x c++ -Wall -Wextra -Werror one.c two.c three.c -o blink-cxx && ./blink-cxx");
    EXPECT_EQ(cxx.status, 0) << cxx.err;
    // A file called after a keyword still gives an array that compiles.
    ASSERT_EQ(convert({"blink.led", "int.h"}).status, 0);
    EXPECT_NE(slurp(at("int.h")).find("int_[INT__FRAMES][32]"), std::string::npos);
    spit(at("use.c"), "#include \"int.h\"\nint main(void) { return int_[0][0] & 0; }\n");
    const Result keyword = shell("cc -Wall -Wextra -Werror use.c -o use && c++ -x c++ -Wall -Werror use.c -o use2");
    EXPECT_EQ(keyword.status, 0) << keyword.err;
}

TEST_F(ConvertTest, HelpAndTheManPageListTheSameOptions) {
    const Result help = convert({"-h"});
    ASSERT_EQ(help.status, 0);
    const std::string man = slurp(fs::path(LAMPGRID_SOURCE_DIR) / "data/man/lampgrid-convert.1");
    ASSERT_FALSE(man.empty());
    // The options each names: words that start with one or two hyphens
    // (the man page writes a hyphen as \-).
    auto options = [](std::string text) {
        for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.replace(at, 2, "-");
        for (const char* font : {"\\fB", "\\fI", "\\fR", "\\fP"}) {
            for (std::size_t at; (at = text.find(font)) != std::string::npos;) text.erase(at, 3);
        }
        std::set<std::string> found;
        for (std::size_t i = 0; i + 1 < text.size(); ++i) {
            const char before = i == 0 ? ' ' : text[i - 1];
            const bool word = (before >= 'a' && before <= 'z') || (before >= 'A' && before <= 'Z') ||
                              (before >= '0' && before <= '9') || before == '-';
            if (text[i] != '-' || word) continue;
            std::size_t j = i + 1;
            if (text[j] == '-') ++j;
            const std::size_t from = j;
            while (j < text.size() && ((text[j] >= 'a' && text[j] <= 'z') || (text[j] == '-' && j > from))) ++j;
            if (j > from) found.insert(text.substr(i, j - i));
        }
        return found;
    };
    const std::set<std::string> inHelp = options(help.out);
    for (const char* o : {"--from", "--to", "-h", "--help", "--version", "--sheet", "--lit", "--fit", "--crop",
                          "--text", "--font", "--step", "--fps", "--style", "--scale", "--on", "--off", "--columns",
                          "--name", "--order", "--bit-order"}) {
        EXPECT_TRUE(inHelp.count(o)) << o << " is missing from --help";
    }
    EXPECT_EQ(inHelp, options(man)) << "--help and lampgrid-convert(1) differ";
    const Result version = convert({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("lampgrid-convert ", 0), 0u) << version.out;
}

TEST_F(ConvertTest, ALongAnimationMakesASquareSheetUnlessColumnsAreGiven) {
    spit(at("a.led"), ledText(randomFrames(65, 4)));
    ASSERT_EQ(convert({"--style", "pixels", "a.led", "a.png"}).status, 0);
    EXPECT_EQ(QImage(QString::fromStdString(at("a.png").string())).size(), QSize(9 * 16, 8 * 16));
    ASSERT_EQ(convert({"--style", "pixels", "--columns", "8", "a.led", "b.png"}).status, 0);
    EXPECT_EQ(QImage(QString::fromStdString(at("b.png").string())).size(), QSize(8 * 16, 9 * 16));
    spit(at("c.led"), ledText(randomFrames(20, 4)));
    ASSERT_EQ(convert({"--style", "pixels", "c.led", "c.png"}).status, 0);
    EXPECT_EQ(QImage(QString::fromStdString(at("c.png").string())).size(), QSize(8 * 16, 3 * 16));
}

TEST_F(ConvertTest, SmallLedsKeepTheirColourAtTheCentre) {
    Store store(256, 0);
    store[17] = 1;
    spit(at("a.led"), ledText(store));
    for (const char* scale : {"1", "2", "3"}) {
        ASSERT_EQ(convert({"--scale", scale, "--on", "#FFFFFF", "--off", "#102030", "a.led", "a.png"}).status, 0);
        const QImage image(QString::fromStdString(at("a.png").string()));
        const int s = std::atoi(scale);
        EXPECT_EQ(image.pixel(s + s / 2, s + s / 2) & 0xFFFFFFu, 0xFFFFFFu) << "scale " << scale;
        EXPECT_EQ(image.pixel(s / 2, s / 2) & 0xFFFFFFu, 0x102030u) << "scale " << scale;
    }
}

TEST_F(ConvertTest, RightToLeftTextScrollsInReadingOrder) {
    // Hebrew "alef, bet" is drawn with alef on the right: it must come in
    // first, so the text enters from the left edge and moves right.
    const Result r = convert({"--text", "\xD7\x90\xD7\x91", "rtl.led"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Store frames = readLed("rtl.led");
    const std::string first = picture(frames, 1);
    bool leftColumnLit = false, otherLit = false;
    for (int row = 0; row < 16; ++row) {
        const std::string line = first.substr(static_cast<std::size_t>(row) * 17, 16);
        leftColumnLit = leftColumnLit || line[0] == '#';
        otherLit = otherLit || line.find('#', 1) != std::string::npos;
    }
    EXPECT_TRUE(leftColumnLit && !otherLit) << first;
}

TEST_F(ConvertTest, AFailedConversionLeavesTheOldFileAsItWas) {
    spit(at("out.gif"), "old");
    spit(at("bad.led"), std::string(1280, 'x') + "\r-1\r");
    EXPECT_EQ(convert({"bad.led", "out.gif"}).status, 1);
    EXPECT_EQ(slurp(at("out.gif")), "old");
}

TEST_F(ConvertTest, AWriteThatFailsHalfwayLeavesNothing) {
    spit(at("big.led"), ledText(randomFrames(400, 9)));
    // Files may grow to 20 kB here, so every output below breaks off midway.
    for (const char* out : {"out.led", "out.h", "out.gif", "out.png"}) {
        const Result r = shell("trap '' XFSZ; ulimit -f 20; " + quoted(LAMPGRID_CONVERT) + " big.led " + out);
        EXPECT_EQ(r.status, 1) << out;
        EXPECT_EQ(r.err, std::string("lampgrid-convert: ") + out + ": cannot be written: File too large\n");
        EXPECT_EQ(names(), std::vector<std::string>{"big.led"}) << out;
    }
}

TEST_F(ConvertTest, HelpAndOutputRights) {
    const Result help = convert({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: lampgrid-convert [OPTIONS] INPUT OUTPUT\n", 0), 0u);
    EXPECT_EQ(help.err, "");
    spit(at("a.led"), ledText(Store(256, 1)));
    spit(at("old.gif"), "old");
    fs::permissions(at("old.gif"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(convert({"a.led", "old.gif"}).status, 0);
    EXPECT_EQ(fs::status(at("old.gif")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(shell("umask 022 && " + quoted(LAMPGRID_CONVERT) + " a.led new.gif").status, 0);
    // No display is needed, whatever platform the session names.
    const Result headless = shell("env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb " + quoted(LAMPGRID_CONVERT) +
                                  " --text A text.led");
    EXPECT_EQ(headless.status, 0) << headless.err;
    EXPECT_EQ(headless.err, "");
    EXPECT_EQ(fs::status(at("new.gif")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

}  // namespace
}  // namespace lampgrid
