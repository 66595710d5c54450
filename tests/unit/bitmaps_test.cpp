#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/form1.h"
#include "bitmaps/canvas.h"
#include "platform/pictures/qt_pictures.h"
#include "sim_window.h"

namespace lampgrid {
namespace {

namespace fs = std::filesystem;

std::string fixture(const std::string& name) { return std::string(LAMPGRID_FIXTURES) + "/" + name; }

RgbImage filled(int w, int h, std::uint32_t rgb) {
    return RgbImage{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w * h), rgb)};
}

// A folder of its own for each test, removed afterwards.
struct TempFolder {
    fs::path path;
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = fs::temp_directory_path() / (std::string("lampgrid_bitmaps_") + info->test_suite_name() + "_" + info->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

std::vector<char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- the canvas ----

TEST(Canvas, ErasingShowsTheBackgroundOverBlack) {
    Canvas canvas;
    canvas.pixels.fill(kWhite);
    eraseCanvas(canvas);
    for (std::uint32_t px : canvas.pixels) EXPECT_EQ(px, kBlack);

    setCanvasBackground(canvas, filled(8, 8, kWhite));
    setCanvasPoint(canvas, 15, 15, kWhite);  // drawn, not background
    eraseCanvas(canvas);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(canvas.pixels[16 * y + x], x < 8 && y < 8 ? kWhite : kBlack) << x << "," << y;

    removeCanvasBackground(canvas);
    eraseCanvas(canvas);
    for (std::uint32_t px : canvas.pixels) EXPECT_EQ(px, kBlack);
}

TEST(Canvas, ALargePictureShowsOnlyItsTopLeftCorner) {
    // 20 × 18, each pixel coloured by its position, so a shift or a scale shows.
    RgbImage picture{20, 18, {}};
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 20; ++x) picture.pixels.push_back(static_cast<std::uint32_t>(0x010000 * x + 0x000100 * y + 1));
    Canvas canvas;
    setCanvasBackground(canvas, picture);
    EXPECT_EQ(canvas.background.width, 16);
    EXPECT_EQ(canvas.background.height, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(canvas.pixels[16 * y + x], static_cast<std::uint32_t>(0x010000 * x + 0x000100 * y + 1));
}

TEST(Canvas, APictureWithoutPixelsLeavesItBlack) {
    Canvas canvas;
    canvas.pixels.fill(kWhite);
    setCanvasBackground(canvas, RgbImage{4, 4, {}});  // claims pixels it does not have
    for (std::uint32_t px : canvas.pixels) EXPECT_EQ(px, kBlack);
    EXPECT_EQ(canvas.background.width, 0);
}

TEST(Canvas, PointIsRedPlusGreenTimes256PlusBlueTimes65536) {
    Canvas canvas;
    setCanvasPoint(canvas, 3, 2, 0x010203);  // red 1, green 2, blue 3
    EXPECT_EQ(canvasPoint(canvas, 3, 2), 1 + 256 * 2 + 65536 * 3);
    setCanvasPoint(canvas, 15, 15, kWhite);
    EXPECT_EQ(canvasPoint(canvas, 15, 15), 0xFFFFFF);
    EXPECT_EQ(canvasPoint(canvas, 0, 0), 0);
    EXPECT_EQ(canvasPoint(canvas, 16, 0), -1);
    EXPECT_EQ(canvasPoint(canvas, 0, -1), -1);
    setCanvasPoint(canvas, -1, 0, kWhite);  // off the canvas: nothing
    setCanvasPoint(canvas, 0, 16, kWhite);
    EXPECT_EQ(canvasPoint(canvas, 0, 15), 0);
}

TEST(Canvas, OnlyExactBlackLightsACell) {
    EXPECT_TRUE(colourLightsCell(0));
    EXPECT_TRUE(colourLightsCell(-1));  // off the canvas
    EXPECT_FALSE(colourLightsCell(1));
    EXPECT_FALSE(colourLightsCell(256));
    EXPECT_FALSE(colourLightsCell(65536));
    EXPECT_FALSE(colourLightsCell(1 + 256 + 65536));
    EXPECT_FALSE(colourLightsCell(0xFFFFFF));
}

TEST(ExportFolder, IsTheCaptionWithoutItsLastFourCharacters) {
    const struct {
        std::string caption;
        std::optional<std::string> folder;
    } cases[] = {
        {"/anim/walk.led", "/anim/walk"},
        {"walk.led", "walk"},
        {"a.led", "a"},
        {"/anim/walk", "/anim/"},  // no extension: four characters go all the same
        {"/anim/прогулка.лед", "/anim/прогулка"},  // characters, not bytes
        {"/anim/walk.лед", "/anim/walk"},
        {"/мульт/ш.led", "/мульт/ш"},
        {"LAMPGRID - NEW", "LAMPGRID -"},
        {".led", std::nullopt},  // nothing left: never the root folder
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"лед", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(exportFolder(c.caption), c.folder) << c.caption;
}

TEST(ExportFolder, ABrokenCharacterCountsByteByByte) {
    // A Linux file name need not be UTF-8; stray bytes each count as one.
    EXPECT_EQ(exportFolder("/a/b\xff\xfe.led"), std::optional<std::string>("/a/b\xff\xfe"));
    EXPECT_EQ(exportFolder("/a/b.l\xff\xfe"), std::optional<std::string>("/a/b"));
}

TEST(ExportPath, IsFolderSlashFrameDotBmp) {
    EXPECT_EQ(exportPath("/anim/walk", 3), "/anim/walk/3.bmp");
    EXPECT_EQ(exportPath("walk", 1), "walk/1.bmp");
    EXPECT_EQ(exportPath("walk", 50), "walk/50.bmp");
}

// ---- picture files ----

TEST(EncodeBmp, WritesAnUncompressed24BitBmpBottomRowFirst) {
    RgbImage image = filled(16, 16, kWhite);
    image.pixels[0] = kBlack;              // top-left
    image.pixels[16 * 15 + 15] = 0x123456;  // bottom-right
    const std::vector<std::uint8_t> b = encodeBmp(image);
    ASSERT_EQ(b.size(), 54u + 16u * 16u * 3u);
    auto u32 = [&](std::size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24; };
    auto u16 = [&](std::size_t at) { return b[at] | b[at + 1] << 8; };
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(u32(2), b.size());
    EXPECT_EQ(u32(10), 54u);   // pixels right after the headers
    EXPECT_EQ(u32(14), 40u);   // BITMAPINFOHEADER
    EXPECT_EQ(u32(18), 16u);
    EXPECT_EQ(u32(22), 16u);   // positive: bottom-up
    EXPECT_EQ(u16(26), 1);
    EXPECT_EQ(u16(28), 24);
    EXPECT_EQ(u32(30), 0u);    // BI_RGB
    EXPECT_EQ(u32(34), 768u);
    EXPECT_EQ(u32(46), 0u);    // no palette
    // First stored row is the bottom one; each pixel blue, green, red.
    EXPECT_EQ(b[54 + 15 * 3 + 0], 0x56);
    EXPECT_EQ(b[54 + 15 * 3 + 1], 0x34);
    EXPECT_EQ(b[54 + 15 * 3 + 2], 0x12);
    EXPECT_EQ(b[54 + 15 * 48 + 0], 0x00);  // last stored row, first pixel: the top-left
    EXPECT_EQ(b[54 + 15 * 48 + 3], 0xFF);
}

TEST(EncodeBmp, PadsRowsToWholeWords) {
    const std::vector<std::uint8_t> b = encodeBmp(filled(3, 2, 0x0A0B0C));
    ASSERT_EQ(b.size(), 54u + 2u * 12u);  // 9 bytes of pixels, 3 of padding per row
    EXPECT_EQ(b[54 + 9], 0);
    EXPECT_EQ(b[54 + 12], 0x0C);
}

TEST(EncodeBmp, RefusesAnImageWithoutItsPixels) {
    EXPECT_TRUE(encodeBmp(RgbImage{}).empty());
    EXPECT_TRUE(encodeBmp(RgbImage{16, 16, std::vector<std::uint32_t>(255)}).empty());
    EXPECT_TRUE(encodeBmp(RgbImage{-1, 16, {}}).empty());
}

TEST(QtPictures, ReadsEveryFixtureFormat) {
    QtPictures pictures;
    const struct {
        const char* name;
        int width, height;
        int x, y;
        std::uint32_t rgb;  // the colour expected at (x, y)
    } cases[] = {
        {"bitmaps_top_row.bmp", 16, 16, 7, 0, kBlack},  // 1 bit per pixel
        {"bitmaps_top_row.bmp", 16, 16, 7, 1, kWhite},
        {"bitmaps_almost_black.bmp", 16, 16, 5, 2, 0x010101},
        {"bitmaps_almost_black.bmp", 16, 16, 15, 0, 0x010000},
        {"bitmaps_almost_black.bmp", 16, 16, 0, 15, 0x000100},
        {"bitmaps_almost_black.bmp", 16, 16, 9, 9, 0x000001},
        {"bitmaps_white_8x8.bmp", 8, 8, 7, 7, kWhite},
        {"bitmaps_large_32x32.bmp", 32, 32, 12, 0, kBlack},
        {"bitmaps_large_32x32.bmp", 32, 32, 11, 0, kWhite},
        {"bitmaps_ell.png", 16, 16, 0, 3, kBlack},
        {"bitmaps_ell.png", 16, 16, 3, 3, kWhite},
        {"bitmaps_ell.gif", 16, 16, 5, 15, kBlack},
        {"bitmaps_ell.gif", 16, 16, 5, 14, kWhite},
        {"bitmaps_black.jpg", 16, 16, 8, 8, kBlack},
        // Fully transparent white: as it looks on the black canvas.
        {"bitmaps_ell_transparent.png", 16, 16, 15, 0, kBlack},
        {"bitmaps_ell_transparent.png", 16, 16, 14, 0, kWhite},
    };
    for (const auto& c : cases) {
        const std::optional<RgbImage> image = pictures.load(fixture(c.name));
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->width, c.width) << c.name;
        EXPECT_EQ(image->height, c.height) << c.name;
        ASSERT_EQ(image->pixels.size(), static_cast<std::size_t>(c.width * c.height)) << c.name;
        EXPECT_EQ(image->pixels[static_cast<std::size_t>(c.width * c.y + c.x)], c.rgb) << c.name << " " << c.x << "," << c.y;
    }
}

TEST(QtPictures, RefusesWhatIsNoReadablePicture) {
    QtPictures pictures;
    TempFolder tmp;
    EXPECT_FALSE(pictures.load(fixture("bitmaps_not_a_picture.bmp")));
    EXPECT_FALSE(pictures.load(fixture("bitmaps_truncated.bmp")));
    EXPECT_FALSE(pictures.load(tmp / "missing.bmp"));
    EXPECT_FALSE(pictures.load(tmp.path.string()));  // a folder
    std::ofstream(tmp / "empty.bmp").close();
    EXPECT_FALSE(pictures.load(tmp / "empty.bmp"));
    // Cut inside its rows: the header alone would pass for a whole picture.
    std::vector<char> white = fileBytes(fixture("bitmaps_white.bmp"));
    white.resize(54 + 48 * 10);
    std::ofstream(tmp / "ten_rows.bmp", std::ios::binary).write(white.data(), static_cast<std::streamsize>(white.size()));
    EXPECT_FALSE(pictures.load(tmp / "ten_rows.bmp"));
}

TEST(QtPictures, SavedBmpDecodesToTheSamePixels) {
    QtPictures pictures;
    TempFolder tmp;
    RgbImage image = filled(16, 16, kWhite);
    for (int c : {0, 1, 17, 200, 255}) image.pixels[static_cast<std::size_t>(c)] = kBlack;
    ASSERT_TRUE(pictures.saveBmp(tmp / "a.bmp", image));

    // Qt's own reader, and ours.
    const QImage decoded(QString::fromStdString(tmp / "a.bmp"), "BMP");
    ASSERT_FALSE(decoded.isNull());
    EXPECT_EQ(decoded.width(), 16);
    EXPECT_EQ(decoded.height(), 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(decoded.pixel(x, y) & 0xFFFFFFu, image.pixels[static_cast<std::size_t>(16 * y + x)]) << x << "," << y;
    const std::optional<RgbImage> back = pictures.load(tmp / "a.bmp");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels, image.pixels);
}

TEST(QtPictures, SavingReplacesAnOlderFile) {
    QtPictures pictures;
    TempFolder tmp;
    {
        std::ofstream old(tmp / "a.bmp", std::ios::binary);
        old << std::string(5000, 'x');  // longer than the new one
    }
    ASSERT_TRUE(pictures.saveBmp(tmp / "a.bmp", filled(16, 16, kBlack)));
    EXPECT_EQ(fs::file_size(tmp / "a.bmp"), 822u);
    ASSERT_TRUE(pictures.saveBmp(tmp / "a.bmp", filled(16, 16, kWhite)));
    EXPECT_EQ(pictures.load(tmp / "a.bmp")->pixels, filled(16, 16, kWhite).pixels);
    // Nothing else is left in the folder: no temporary files.
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path), fs::directory_iterator()), 1);
}

TEST(QtPictures, AFailedSaveLeavesNothing) {
    QtPictures pictures;
    TempFolder tmp;
    EXPECT_FALSE(pictures.saveBmp(tmp / "missing/a.bmp", filled(16, 16, kWhite)));
    fs::create_directory(tmp / "a.bmp");  // the name is taken by a folder
    EXPECT_FALSE(pictures.saveBmp(tmp / "a.bmp", filled(16, 16, kWhite)));
    EXPECT_TRUE(fs::is_directory(tmp / "a.bmp"));
    EXPECT_FALSE(pictures.saveBmp(tmp / "b.bmp", RgbImage{}));
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path), fs::directory_iterator()), 1);
}

TEST(QtPictures, CreatesOneFolderLevel) {
    QtPictures pictures;
    TempFolder tmp;
    EXPECT_TRUE(pictures.createFolder(tmp / "walk"));
    EXPECT_TRUE(fs::is_directory(tmp / "walk"));
    EXPECT_FALSE(pictures.createFolder(tmp / "walk"));  // exists already
    EXPECT_FALSE(pictures.createFolder(tmp / "no/such"));  // parent missing
    EXPECT_FALSE(fs::exists(tmp / "no"));
    EXPECT_FALSE(pictures.createFolder(""));
}

// ---- the two commands on the simulated platform ----

// A started window whose dialog answers the tests queue.
struct BitmapsFixture : ::testing::Test, SimWindow {
    TempFolder tmp;

    void SetUp() override {
        start();
        out.str("");
    }
    void answer(const std::string& path) { sim.queueAnswer({sim::DialogAnswer::Path, path}); }
    void import(const std::string& path) {
        answer(path);
        form.Command35_Click();
    }
    std::string gridText() const {
        std::string s;
        for (int c = 0; c < kCells; ++c) s += form.controls.cell[c] ? '#' : '.';
        return s;
    }
    std::string frameText(int frame) const {
        std::string s;
        for (int c = 0; c < kCells; ++c) s += form.Frames[256u * static_cast<std::size_t>(frame - 1) + c] == 1 ? '#' : '.';
        return s;
    }
    void threeFrames() {
        form.FrameCount = 3;
        form.CurFrame = 3;
        form.Frames.assign(3 * kCells, 0);
        form.Frames[5] = 1;        // frame 1, cell 5
        form.Frames[256 + 7] = 1;  // frame 2, cell 7
    }
};

TEST_F(BitmapsFixture, ImportTouchesOnlyTheCurrentFrame) {
    threeFrames();
    import(fixture("bitmaps_top_row.bmp"));
    const std::string topRow = std::string(16, '#') + std::string(240, '.');
    EXPECT_EQ(gridText(), topRow);
    EXPECT_EQ(frameText(3), topRow);
    EXPECT_EQ(frameText(1), std::string(5, '.') + "#" + std::string(250, '.'));
    EXPECT_EQ(frameText(2), std::string(7, '.') + "#" + std::string(248, '.'));
    EXPECT_EQ(form.CurFrame, 3);
    EXPECT_EQ(form.FrameCount, 3);
}

TEST_F(BitmapsFixture, ImportNormalisesTheCurrentFrame) {
    // A loaded file may hold other values than 0 and 1; the import rewrites
    // every cell of the frame.
    form.Frames[0] = 2;
    form.Frames[255] = 7;
    import(fixture("bitmaps_white.bmp"));
    for (int c = 0; c < kCells; ++c) EXPECT_EQ(form.Frames[static_cast<std::size_t>(c)], 0) << c;
}

TEST_F(BitmapsFixture, AFailedImportLeavesGridAndFrame) {
    form.controls.cell[9] = true;  // painted, not yet in the store
    for (const std::string& name : {fixture("bitmaps_not_a_picture.bmp"), tmp / "missing.bmp"}) {
        import(name);
        EXPECT_EQ(gridText(), std::string(9, '.') + "#" + std::string(246, '.')) << name;
        EXPECT_EQ(frameText(1), std::string(256, '.')) << name;
    }
    sim.queueAnswer({sim::DialogAnswer::Empty, ""});
    form.Command35_Click();
    EXPECT_TRUE(form.controls.cell[9]);
}

TEST_F(BitmapsFixture, ExportWritesTheGridIntoTheCaptionsFolder) {
    threeFrames();
    form.controls.caption = tmp / "walk.led";
    // The grid, not the store: painted cells count, the stored frame does not.
    for (int c : {0, 17, 34, 255}) form.controls.cell[c] = true;
    form.Command36_Click();

    const std::optional<RgbImage> written = QtPictures().load(tmp / "walk/3.bmp");
    ASSERT_TRUE(written);
    ASSERT_EQ(written->width, 16);
    ASSERT_EQ(written->height, 16);
    for (int c = 0; c < kCells; ++c) {
        const bool lit = c == 0 || c == 17 || c == 34 || c == 255;
        EXPECT_EQ(written->pixels[static_cast<std::size_t>(c)], lit ? kBlack : kWhite) << c;
        EXPECT_EQ(form.controls.canvas.pixels[static_cast<std::size_t>(c)], lit ? kBlack : kWhite) << c;
    }
    EXPECT_TRUE(out.str().empty());  // no message, no dialog

    // Again, with another picture: the folder is there, the file replaced.
    form.controls.cell.fill(false);
    form.Command36_Click();
    EXPECT_EQ(QtPictures().load(tmp / "walk/3.bmp")->pixels, filled(16, 16, kWhite).pixels);
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp / "walk"), fs::directory_iterator()), 1);
}

TEST_F(BitmapsFixture, ExportDropsTheImportedBackground) {
    import(fixture("bitmaps_white_8x8.bmp"));  // lights all but the top-left 8 × 8
    form.controls.caption = tmp / "walk.led";
    form.controls.cell.fill(false);
    form.Command36_Click();
    for (std::uint32_t px : form.controls.canvas.pixels) EXPECT_EQ(px, kWhite);
    EXPECT_EQ(form.controls.canvas.background.width, 0);
}

TEST_F(BitmapsFixture, ExportWhoseFolderCannotBeMadeLeavesNothing) {
    form.controls.cell[3] = true;
    form.controls.caption = tmp / "no/such/walk.led";
    form.Command36_Click();
    EXPECT_FALSE(fs::exists(tmp / "no"));
    EXPECT_TRUE(out.str().empty());
    // The canvas still shows what the export drew.
    EXPECT_EQ(form.controls.canvas.pixels[3], kBlack);
    EXPECT_EQ(form.controls.canvas.pixels[4], kWhite);
}

TEST_F(BitmapsFixture, ExportWithACaptionTooShortForAFolderWritesNothing) {
    const bool rootHadOne = fs::exists("/1.bmp");
    const fs::path before = fs::current_path();
    fs::current_path(tmp.path);
    form.controls.caption = "x.le";  // nothing left once the last four go
    form.Command36_Click();
    fs::current_path(before);
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path), fs::directory_iterator()), 0);
    if (!rootHadOne) {
        EXPECT_FALSE(fs::exists("/1.bmp"));
    }
    EXPECT_TRUE(out.str().empty());
}

}  // namespace
}  // namespace lampgrid
