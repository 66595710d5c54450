// Every command that reads a file, given what is no regular file or a file
// that shrinks under it: each ends at once, changes nothing it would not
// change for a missing file, and says why in one line.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "animation/led_format.h"
#include "app/form1.h"
#include "grid/report_line.h"
#include "platform/files/posix_files.h"
#include "platform/pictures/qt_pictures.h"
#include "platform/sim/sim_platform.h"
#include "playback/playlist.h"
#include "report_log.h"
#include "scratch_files.h"

namespace lampgrid {
namespace {

namespace fs = std::filesystem;

using test::makeSocket;
using test::spit;

using test::ReportLog;

// The real files, except that a file whose name ends in "shrinks" (before
// an extension) loses half of itself right after it has been opened, as when
// another program cuts it while the command reads.
struct ShrinkingFiles final : Files {
    PosixFiles real;
    std::unique_ptr<FileSource> openForReading(const std::string& path, std::string& refusal) override {
        std::unique_ptr<FileSource> file = real.openForReading(path, refusal);
        if (file && fs::path(path).stem().string().ends_with("shrinks")) fs::resize_file(path, file->size() / 2);
        return file;
    }
    bool replaceFile(const std::string& path, const std::function<bool(FileSink&)>& produce,
                     std::string& refusal) override {
        return real.replaceFile(path, produce, refusal);
    }
};

struct HostileFilesTest : ::testing::Test {
    std::ostringstream out;
    sim::SimPlatform sim{[this](const std::string& line) { out << line << '\n'; }};
    Platform base = sim.platform();
    ReportLog reports{sim};
    ShrinkingFiles files;
    Platform bundle{base.port,   base.audio,    base.clock,    base.random, base.timers,
                    base.events, base.dialogs,  base.pictures, reports,     files, base.clipboard};
    Form1 form{bundle};
    fs::path dir;

    void SetUp() override {
        dir = test::freshScratchFolder("lampgrid-hostile-");
        // Each hostile kind under a name of its own, with and without ".led",
        // as the entries of a playlist name their files with it appended.
        for (const char* name : {"fifo", "fifo.led"}) ASSERT_EQ(::mkfifo((dir / name).c_str(), 0666), 0);
        for (const char* name : {"socket", "socket.led"}) makeSocket(dir / name);
        fs::create_symlink("/dev/zero", dir / "zero.led");
        fs::create_symlink("/dev/null", dir / "null.led");
        spit(dir / "shrinks.led", formatLed(std::vector<std::uint8_t>(256u * 4, 1)));
        spit(dir / "shrinks.pat", "a\r\nb\r\nc\r\nd\r\n");
        std::ifstream bmp(std::string(LAMPGRID_FIXTURES) + "/bitmaps_black.bmp", std::ios::binary);
        spit(dir / "shrinks.bmp", std::string(std::istreambuf_iterator<char>(bmp), {}));
        // A FIFO opened for reading waits for a writer: a hang ends the test.
        ::alarm(60);
        sim.setSink(&form);
        form.Form_Load();
        form.Frames[7] = 1;
        form.controls.caption = "before";
        reports.lines.clear();
    }
    void TearDown() override {
        ::alarm(0);
        fs::remove_all(dir);
    }
    void answer(const std::string& path) { sim.queueAnswer({sim::DialogAnswer::Path, path}); }
    // The one report of the command, which names the file and the reason.
    void expectReport(const std::string& path, const std::string& reason) {
        ASSERT_EQ(reports.lines.size(), 1u) << path;
        EXPECT_NE(reports.lines[0].find(path), std::string::npos) << reports.lines[0];
        EXPECT_NE(reports.lines[0].find(reason), std::string::npos) << reports.lines[0];
        reports.lines.clear();
    }
    void expectStoreUntouched() {
        EXPECT_EQ(form.FrameCount, 1);
        ASSERT_EQ(form.Frames.size(), 256u);
        EXPECT_EQ(form.Frames[7], 1);
        EXPECT_EQ(form.controls.caption, "before");
    }
};

struct Hostile {
    const char* name;    // in the test's folder, or absolute
    const char* reason;  // a part of the report
};

std::string pathOf(const fs::path& dir, const char* name) { return name[0] == '/' ? name : (dir / name).string(); }

TEST_F(HostileFilesTest, LoadRefusesAtOnce) {
    const Hostile cases[] = {
        {"fifo", "a FIFO, not a regular file"},           {"/dev/zero", "a character device"},
        {"/dev/null", "a character device"},              {"socket", "a socket"},
        {"shrinks.led", "shrank while it was read"},
    };
    for (const Hostile& c : cases) {
        const std::string path = pathOf(dir, c.name);
        answer(path);
        form.Command17_Click();
        expectStoreUntouched();
        EXPECT_FALSE(form.controls.picture1Visible) << c.name;
        expectReport(path, c.reason);
    }
}

TEST_F(HostileFilesTest, SlideshowRefusesAPlaylistAtOnce) {
    const Hostile cases[] = {
        {"fifo", "a FIFO, not a regular file"},   {"/dev/zero", "a character device"},
        {"/dev/null", "a character device"},      {"socket", "a socket"},
        {"shrinks.pat", "shrank while it was read"},
    };
    for (const Hostile& c : cases) {
        const std::string path = pathOf(dir, c.name);
        answer(path);
        form.Command28_Click();
        EXPECT_EQ(form.PlayCount, 0) << c.name;
        EXPECT_EQ(form.PlaylistPath, "") << c.name;
        EXPECT_EQ(form.PlayList[0], "") << c.name;  // nothing of a file cut short is taken
        EXPECT_TRUE(form.controls.cmd(28).visible) << c.name;
        EXPECT_EQ(form.Running, 0);
        expectStoreUntouched();
        expectReport(path, c.reason);
    }
}

TEST_F(HostileFilesTest, SlideshowRefusesAnEntryAtOnce) {
    const Hostile cases[] = {
        {"fifo", "a FIFO, not a regular file"}, {"zero", "a character device"}, {"null", "a character device"},
        {"socket", "a socket"},                 {"shrinks", "shrank while it was read"},
    };
    for (const Hostile& c : cases) {
        spit(dir / "list.pat", std::string(c.name) + "\r\n");
        answer((dir / "list.pat").string());
        form.Command28_Click();
        // The entry opened nothing: no show runs, the store is as it was.
        EXPECT_EQ(form.PlayCount, 1);
        EXPECT_EQ(form.Running, 0) << c.name;
        EXPECT_FALSE(form.controls.timer[2].enabled()) << c.name;
        expectStoreUntouched();
        expectReport((dir / (std::string(c.name) + ".led")).string(), c.reason);
    }
}

// The system takes a name only up to a NUL byte: an entry holding one names
// another file than it says, and is refused, the whole entry shown.
TEST_F(HostileFilesTest, SlideshowRefusesAnEntryHoldingANulByte) {
    spit(dir / "ok", formatLed(std::vector<std::uint8_t>(256u * 2, 1)));
    spit(dir / "list.pat", std::string("ok\0evil", 7) + "\r\n");
    answer((dir / "list.pat").string());
    form.Command28_Click();
    EXPECT_EQ(form.Running, 0);
    expectStoreUntouched();
    ASSERT_EQ(reports.lines.size(), 1u);
    const std::string shown = reportLine(reports.lines[0]);
    EXPECT_EQ(shown.rfind("lampgrid: " + (dir / "ok").string() + "\\x00evil.led: ", 0), 0u) << shown;
    EXPECT_NE(shown.find("its name holds a NUL byte"), std::string::npos) << shown;
    // Saving under such a name is refused too, and writes nothing.
    std::string refusal;
    EXPECT_FALSE(files.replaceFile((dir / "ok").string() + std::string("\0x", 2), [](FileSink&) { return true; },
                                   refusal));
    EXPECT_EQ(refusal, "its name holds a NUL byte, which no file's name can");
}

TEST_F(HostileFilesTest, PictureImportRefusesAtOnce) {
    const std::string before = [&] {
        std::string s;
        for (int c = 0; c < kCells; ++c) s += form.controls.cell[c] ? '#' : '.';
        return s;
    }();
    const Hostile cases[] = {
        {"fifo", "a FIFO, not a regular file"},   {"/dev/zero", "a character device"},
        {"/dev/null", "a character device"},      {"socket", "a socket"},
        {"shrinks.bmp", "shrank while it was read"},
    };
    for (const Hostile& c : cases) {
        const std::string path = pathOf(dir, c.name);
        answer(path);
        form.Command35_Click();
        std::string grid;
        for (int cell = 0; cell < kCells; ++cell) grid += form.controls.cell[cell] ? '#' : '.';
        EXPECT_EQ(grid, before) << c.name;
        expectStoreUntouched();
        expectReport(path, c.reason);
    }
}

TEST_F(HostileFilesTest, SaveRefusesWhatIsNoRegularFile) {
    for (const char* name : {"fifo", "socket"}) {
        answer((dir / name).string());
        form.Command20_Click();
        EXPECT_EQ(form.controls.caption, "before");
        expectReport((dir / name).string(), "not saved: it is a");
    }
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    EXPECT_TRUE(fs::is_socket(dir / "socket"));
}

TEST_F(HostileFilesTest, APlaylistStopsAtALineLongerThanAnyPath) {
    spit(dir / "long.pat", "a\r\n" + std::string(kPlaylistMaxLineBytes + 1, 'x') + "\r\nb\r\n");
    answer((dir / "long.pat").string());
    form.Command28_Click();
    EXPECT_EQ(form.PlayList[0], "a");
    EXPECT_EQ(form.PlayList[1], "");
    EXPECT_EQ(form.PlayIndex, 1);
    EXPECT_EQ(form.PlayCount, 0);
    EXPECT_EQ(form.PlaylistPath, "");
    EXPECT_TRUE(form.controls.cmd(28).visible);
    expectReport((dir / "long.pat").string(), "line 2 is longer than 4096 bytes");
}

// ---- pictures larger than the program may decode ----

std::uint32_t crc32(const QByteArray& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        crc ^= static_cast<std::uint8_t>(ch);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray chunk(const char* type, const QByteArray& data) {
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(data.size()), out.data());
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return out + body + crc;
}

// A valid PNG, black, one bit per pixel: a few bytes a row compressed, as
// the PNG standard lays it out (signature, IHDR, IDAT of zlib data, IEND).
QByteArray blackPng(quint32 width, quint32 height) {
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 1;  // bit depth
    header[9] = 0;  // greyscale
    const qsizetype row = 1 + (static_cast<qsizetype>(width) + 7) / 8;  // filter byte, then the bits
    // qCompress writes the length before the zlib stream; PNG wants the stream alone.
    const QByteArray zlib = qCompress(QByteArray(row * static_cast<qsizetype>(height), '\0'), 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) +
           chunk("IEND", QByteArray());
}

std::vector<std::uint8_t> bytesOf(const QByteArray& a) { return {a.begin(), a.end()}; }

TEST(PictureLimit, APictureTooLargeDecodedIsRefusedBeforeDecoding) {
    QtPictures pictures;
    std::string refusal;
    // 900 million pixels in about 110 KB: 3.6 GB once converted.
    const QByteArray bomb = blackPng(30000, 30000);
    ASSERT_LT(bomb.size(), 200 * 1024);
    EXPECT_FALSE(pictures.decode(bytesOf(bomb), "bomb.png", refusal));
    EXPECT_EQ(refusal, "at 30000 × 30000 pixels it would take more than 64 MiB decoded");
    // Whatever the name says.
    EXPECT_FALSE(pictures.decode(bytesOf(bomb), "bomb.bmp", refusal));
    EXPECT_NE(refusal.find("more than 64 MiB"), std::string::npos) << refusal;

    // Up to the limit, at 4 bytes a pixel, a picture is read.
    EXPECT_FALSE(pictures.decode(bytesOf(blackPng(4096, 4097)), "edge.png", refusal));
    const std::optional<RgbImage> largest = pictures.decode(bytesOf(blackPng(4096, 4096)), "edge.png", refusal);
    ASSERT_TRUE(largest) << refusal;
    EXPECT_EQ(largest->width, 4096);
    EXPECT_EQ(largest->pixels.at(4096u * 4096u - 1), 0u);
}

TEST_F(HostileFilesTest, ImportOfAPictureTooLargeSaysWhy) {
    spit(dir / "bomb.png", blackPng(10000, 10000).toStdString());
    answer((dir / "bomb.png").string());
    form.Command35_Click();
    expectStoreUntouched();
    expectReport((dir / "bomb.png").string(), "no picture imported: at 10000 × 10000 pixels");
}

}  // namespace
}  // namespace lampgrid
