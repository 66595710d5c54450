// The outputs' pure logic: URLs, the panel mapping, the packet layouts and
// the pacing. Expected bytes are written from the protocols' documents (DDP
// at 3waylabs, ANSI E1.31-2016, Art-Net 4, the Adalight and TPM2 framings),
// field by field, never taken from the encoders.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "outputs/output_stream.h"
#include "outputs/output_url.h"
#include "outputs/packets.h"
#include "outputs/pixel_map.h"

namespace lampgrid::outputs {
namespace {

// "41 6d 00" as bytes.
Bytes hex(const std::string& text) {
    Bytes b;
    std::istringstream in(text);
    std::string word;
    while (in >> word) b.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
    return b;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

Bytes zeros(std::size_t n) { return Bytes(n, 0); }

ScanPicture cells(std::initializer_list<int> lit) {
    ScanPicture p;
    for (int c : lit) p.set(static_cast<std::size_t>(c));
    return p;
}

// ---- URLs ----

TEST(OutputUrl, DefaultsOfEachProtocol) {
    struct Case {
        const char* url;
        Protocol protocol;
        const char* host;
        std::uint16_t port;
        int universe;
    } cases[] = {
        {"ddp://192.168.4.1", Protocol::Ddp, "192.168.4.1", 4048, 0},
        {"ddp://panel.local:4049", Protocol::Ddp, "panel.local", 4049, 0},
        {"e131://10.0.0.7", Protocol::E131, "10.0.0.7", 5568, 1},
        {"e131://10.0.0.7:6000/7", Protocol::E131, "10.0.0.7", 6000, 7},
        {"e131://multicast/3", Protocol::E131, "multicast", 5568, 3},
        {"artnet://127.0.0.1", Protocol::ArtNet, "127.0.0.1", 6454, 0},
        {"artnet://127.0.0.1/32766", Protocol::ArtNet, "127.0.0.1", 6454, 32766},
        {"DDP://[::1]:9000", Protocol::Ddp, "::1", 9000, 0},
    };
    for (const Case& c : cases) {
        const ParsedOutput p = parseOutputUrl(c.url);
        ASSERT_TRUE(p.spec) << c.url << ": " << p.error;
        EXPECT_EQ(p.spec->protocol, c.protocol) << c.url;
        EXPECT_EQ(p.spec->host, c.host) << c.url;
        EXPECT_EQ(p.spec->port, c.port) << c.url;
        EXPECT_EQ(p.spec->universe, c.universe) << c.url;
        EXPECT_EQ(p.spec->mapping, Mapping{}) << c.url;
        EXPECT_FALSE(p.spec->oneChannel) << c.url;
    }
}

TEST(OutputUrl, OptionsAndSerial) {
    ParsedOutput p = parseOutputUrl("ddp://192.168.4.1?layout=serpentine&start=bottom-left&on=ffffff");
    ASSERT_TRUE(p.spec) << p.error;
    EXPECT_EQ(p.spec->mapping.layout, Layout::Serpentine);
    EXPECT_EQ(p.spec->mapping.start, Corner::BottomLeft);
    EXPECT_EQ(p.spec->mapping.order, Order::Rows);
    EXPECT_EQ(p.spec->mapping.on, (Rgb{255, 255, 255}));
    EXPECT_EQ(p.spec->mapping.off, (Rgb{0, 0, 0}));

    p = parseOutputUrl("e131://h/1?channels=1&order=columns&off=0a0B0c&start=top-right");
    ASSERT_TRUE(p.spec) << p.error;
    EXPECT_TRUE(p.spec->oneChannel);
    EXPECT_EQ(p.spec->mapping.order, Order::Columns);
    EXPECT_EQ(p.spec->mapping.start, Corner::TopRight);
    EXPECT_EQ(p.spec->mapping.off, (Rgb{10, 11, 12}));

    p = parseOutputUrl("serial:///dev/ttyUSB0?baud=115200&protocol=adalight");
    ASSERT_TRUE(p.spec) << p.error;
    EXPECT_EQ(p.spec->protocol, Protocol::Serial);
    EXPECT_EQ(p.spec->device, "/dev/ttyUSB0");
    EXPECT_EQ(p.spec->baud, 115200);
    EXPECT_EQ(p.spec->framing, SerialFraming::Adalight);

    p = parseOutputUrl("serial:///dev/ttyACM1?protocol=mono&baud=9600");
    ASSERT_TRUE(p.spec) << p.error;
    EXPECT_EQ(p.spec->device, "/dev/ttyACM1");
    EXPECT_EQ(p.spec->baud, 9600);
    EXPECT_EQ(p.spec->framing, SerialFraming::Mono);
    p = parseOutputUrl("serial:///dev/ttyS0?protocol=tpm2");
    ASSERT_TRUE(p.spec) << p.error;
    EXPECT_EQ(p.spec->framing, SerialFraming::Tpm2);
    EXPECT_EQ(p.spec->baud, 115200);
}

TEST(OutputUrl, RefusedWithAReason) {
    struct Case {
        const char* url;
        const char* reason;  // a part of the message
    } cases[] = {
        {"", "not a URL"},
        {"192.168.4.1", "not a URL"},
        {"http://x", "unknown protocol \"http\""},
        {"ddp://", "no host"},
        {"ddp://:4048", "no host"},
        {"ddp://host:", "no port after the colon"},
        {"ddp://host:0", "bad port \"0\""},
        {"ddp://host:65536", "bad port \"65536\""},
        {"ddp://host:12ab", "bad port \"12ab\""},
        {"ddp://host/5", "DDP takes no universe"},
        {"ddp://multicast", "multicast is for E1.31 only"},
        {"e131://host/0", "universe 0 out of range: 1 to 63998"},
        {"e131://host/63999", "universe 63999 out of range: 1 to 63998"},
        {"e131://host/x", "bad universe \"x\""},
        {"artnet://host/32767", "universe 32767 out of range: 0 to 32766"},
        {"artnet://host/-1", "bad universe \"-1\""},
        {"ddp://host?layout=zigzag", "bad value \"zigzag\" for layout: one of rows, serpentine"},
        {"ddp://host?start=middle", "bad value \"middle\" for start"},
        {"ddp://host?order=diagonal", "bad value \"diagonal\" for order"},
        {"ddp://host?on=red", "bad colour \"red\" for on"},
        {"ddp://host?off=12345g", "bad colour \"12345g\" for off"},
        {"ddp://host?channels=1", "unknown option \"channels\""},
        {"e131://host?channels=2", "bad value \"2\" for channels"},
        {"ddp://host?baud=9600", "unknown option \"baud\""},
        {"ddp://host?layout", "option \"layout\" has no value"},
        {"serial://", "no device"},
        {"serial:///", "no device"},
        {"serial://dev/ttyUSB0", "no device"},
        {"serial:///dev/ttyUSB0?baud=fast", "bad baud rate \"fast\""},
        {"serial:///dev/ttyUSB0?baud=0", "bad baud rate \"0\""},
        {"serial:///dev/ttyUSB0?protocol=dmx", "bad value \"dmx\" for protocol: one of adalight, tpm2, mono"},
        {"serial:///dev/ttyUSB0?channels=1", "unknown option \"channels\""},
    };
    for (const Case& c : cases) {
        const ParsedOutput p = parseOutputUrl(c.url);
        EXPECT_FALSE(p.spec) << c.url;
        EXPECT_EQ(p.error.rfind(std::string("output \"") + c.url + "\": ", 0), 0u) << p.error;
        EXPECT_NE(p.error.find(c.reason), std::string::npos) << c.url << " gave: " << p.error;
    }
    // One channel per LED takes one universe, so the last one is free.
    EXPECT_TRUE(parseOutputUrl("e131://host/63999?channels=1").spec);
    EXPECT_TRUE(parseOutputUrl("artnet://host/32767?channels=1").spec);
}

// ---- mapping ----

TEST(PixelMapping, CornersOfEveryWiring) {
    struct Case {
        Layout layout;
        Corner start;
        Order order;
        int cell0, cell15, cell16, cell255;
    } cases[] = {
        {Layout::Rows, Corner::TopLeft, Order::Rows, 0, 15, 16, 255},
        {Layout::Rows, Corner::TopRight, Order::Rows, 15, 0, 31, 240},
        {Layout::Rows, Corner::BottomLeft, Order::Rows, 240, 255, 224, 15},
        {Layout::Rows, Corner::BottomRight, Order::Rows, 255, 240, 239, 0},
        {Layout::Serpentine, Corner::TopLeft, Order::Rows, 0, 15, 31, 240},
        {Layout::Serpentine, Corner::TopRight, Order::Rows, 15, 0, 16, 255},
        {Layout::Serpentine, Corner::BottomLeft, Order::Rows, 255, 240, 224, 15},
        {Layout::Serpentine, Corner::BottomRight, Order::Rows, 240, 255, 239, 0},
        {Layout::Rows, Corner::TopLeft, Order::Columns, 0, 240, 1, 255},
        {Layout::Rows, Corner::TopRight, Order::Columns, 240, 0, 241, 15},
        {Layout::Rows, Corner::BottomLeft, Order::Columns, 15, 255, 14, 240},
        {Layout::Rows, Corner::BottomRight, Order::Columns, 255, 15, 254, 0},
        {Layout::Serpentine, Corner::TopLeft, Order::Columns, 0, 255, 1, 240},
        {Layout::Serpentine, Corner::TopRight, Order::Columns, 255, 0, 254, 15},
        {Layout::Serpentine, Corner::BottomLeft, Order::Columns, 15, 240, 14, 255},
        {Layout::Serpentine, Corner::BottomRight, Order::Columns, 240, 15, 241, 0},
    };
    for (const Case& c : cases) {
        Mapping m;
        m.layout = c.layout;
        m.start = c.start;
        m.order = c.order;
        const std::string name = std::to_string(static_cast<int>(c.layout)) + "/" +
                                 std::to_string(static_cast<int>(c.start)) + "/" +
                                 std::to_string(static_cast<int>(c.order));
        EXPECT_EQ(pixelIndex(0, m), c.cell0) << name;
        EXPECT_EQ(pixelIndex(15, m), c.cell15) << name;
        EXPECT_EQ(pixelIndex(16, m), c.cell16) << name;
        EXPECT_EQ(pixelIndex(255, m), c.cell255) << name;
        // Every wiring is a permutation: no two cells on one pixel.
        std::bitset<kCells> seen;
        for (int cell = 0; cell < kCells; ++cell) seen.set(static_cast<std::size_t>(pixelIndex(cell, m)));
        EXPECT_TRUE(seen.all()) << name;
    }
}

TEST(PixelMapping, FramesCarryTheColoursAtTheMappedPixels) {
    Mapping m;
    m.start = Corner::BottomRight;  // cell 255 is pixel 0, cell 0 pixel 255
    m.on = Rgb{0x11, 0x22, 0x33};
    m.off = Rgb{0x01, 0x02, 0x03};
    const auto rgb = rgbFrame(cells({255}), m);
    EXPECT_EQ(rgb[0], 0x11);
    EXPECT_EQ(rgb[1], 0x22);
    EXPECT_EQ(rgb[2], 0x33);
    for (std::size_t i = 3; i < rgb.size(); i += 3) {
        ASSERT_EQ(rgb[i], 0x01) << i;
        ASSERT_EQ(rgb[i + 1], 0x02) << i;
        ASSERT_EQ(rgb[i + 2], 0x03) << i;
    }
    const auto levels = levelFrame(cells({0}), m);
    EXPECT_EQ(levels[255], 0x33);
    EXPECT_EQ(levels[0], 0x03);
}

// ---- packets ----

TEST(Packets, DdpHeaderAndPixels) {
    Bytes rgb = zeros(768);
    rgb[0] = 0xff;  // pixel 0 red
    rgb[767] = 0x7f;
    const Bytes expected = concat({hex("41 05 0b 01 00 00 00 00 03 00"), rgb});
    EXPECT_EQ(ddpPacket(5, rgb), expected);
}

// The 126 octets before the DMX data of an E1.31 data packet for `count`
// channels, written out from the standard's table of octets.
Bytes e131Header(const std::string& rootLength, const std::string& framingLength, std::uint8_t sequence,
                 std::uint8_t options, const std::string& universe, const std::string& dmpLength,
                 const std::string& count) {
    std::ostringstream seq, opt;
    seq << std::hex << int{sequence};
    opt << std::hex << int{options};
    return concat({
        hex("00 10 00 00 41 53 43 2d 45 31 2e 31 37 00 00 00"),  // preamble, post-amble, ACN id
        hex(rootLength), hex("00 00 00 04"), Bytes(16, 0x4c),    // flags & length, vector, CID
        hex(framingLength), hex("00 00 00 02"),
        hex("4c 41 4d 50 47 52 49 44"), zeros(56),                // "LAMPGRID", NUL-padded to 64
        hex("64 00 00"), hex(seq.str()), hex(opt.str()), hex(universe),
        hex(dmpLength), hex("02 a1 00 00 00 01"), hex(count), hex("00"),
    });
}

TEST(Packets, E131DataPacketsOfBothSizes) {
    const Cid cid = [] { Cid c; c.fill(0x4c); return c; }();
    Bytes data510 = zeros(510);
    data510[0] = 0xff;
    // 636 octets: root PDU 620 (0x26c), framing 598 (0x256), DMP 521 (0x209), 511 values.
    EXPECT_EQ(e131Packet(cid, 1, 0, false, data510),
              concat({e131Header("72 6c", "72 56", 0, 0, "00 01", "72 09", "01 ff"), data510}));
    // 384 octets: 368 (0x170), 346 (0x15a), 269 (0x10d), 259 values; terminated.
    Bytes data258 = zeros(258);
    data258[257] = 0x33;
    EXPECT_EQ(e131Packet(cid, 0x1234, 0xfe, true, data258),
              concat({e131Header("71 70", "71 5a", 0xfe, 0x40, "12 34", "71 0d", "01 03"), data258}));
    // 382 octets, one channel per LED: 366 (0x16e), 344 (0x158), 267 (0x10b), 257 values.
    EXPECT_EQ(e131Packet(cid, 9, 3, false, zeros(256)),
              concat({e131Header("71 6e", "71 58", 3, 0, "00 09", "71 0b", "01 01"), zeros(256)}));
}

TEST(Packets, ArtDmx) {
    Bytes data = zeros(510);
    data[1] = 0x80;
    EXPECT_EQ(artDmxPacket(0x1234, 7, data),
              concat({hex("41 72 74 2d 4e 65 74 00 00 50 00 0e 07 00 34 12 01 fe"), data}));
    // An odd count is padded to an even length.
    EXPECT_EQ(artDmxPacket(1, 255, hex("05 06 07")),
              hex("41 72 74 2d 4e 65 74 00 00 50 00 0e ff 00 01 00 00 04 05 06 07 00"));
}

TEST(Packets, SerialFramings) {
    Bytes rgb = zeros(768);
    rgb[2] = 0x20;
    EXPECT_EQ(adalightFrame(rgb), concat({hex("41 64 61 00 ff aa"), rgb}));
    EXPECT_EQ(adalightFrame(zeros(3 * 300)), concat({hex("41 64 61 01 2b 7f"), zeros(900)}));
    EXPECT_EQ(tpm2Frame(rgb), concat({hex("c9 da 03 00"), rgb, hex("36")}));
    // Mono: row by row, the left half first, bit 0 the leftmost column.
    const auto bits = bitFrame(cells({0, 7, 8, 15, 16, 255}), Mapping{});
    EXPECT_EQ(Bytes(bits.begin(), bits.end()), concat({hex("81 81 01"), zeros(28), hex("80")}));
}

// ---- streams and pacing ----

TEST(FramePacing, ChangesAtMostSixtyTimesASecondAndASecondOfRepeat) {
    const ScanPicture a = cells({1}), b = cells({2});
    struct Step {
        const ScanPicture* picture;
        std::int64_t ns;
        bool sent;
    } steps[] = {
        {&a, 5'000'000, true},        // the first scan always goes
        {&a, 21'000'000, false},      // unchanged
        {&b, 21'666'666, false},      // changed, but 1/60 s is not up yet
        {&b, 21'666'667, true},       // 16 666 667 ns after the last send
        {&a, 37'000'000, false},
        {&a, 38'333'334, true},
        {&a, 1'038'333'333, false},   // a second less one nanosecond
        {&a, 1'038'333'334, true},    // the keep-alive
        {&a, 2'038'333'334, true},
        {&b, 2'038'333'334, false},
    };
    FramePacer pacer;
    for (const Step& s : steps) EXPECT_EQ(pacer.scan(*s.picture, s.ns), s.sent) << s.ns;
    pacer.reset();
    EXPECT_TRUE(pacer.scan(a, 2'040'000'000));  // a new stream starts with a send
}

TEST(OutputStreams, DdpSequenceRunsOneToFifteen) {
    OutputStream s(*parseOutputUrl("ddp://h").spec, Cid{});
    for (int i = 1; i <= 31; ++i) {
        const auto p = s.frame(ScanPicture{});
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0].bytes[1], (i - 1) % 15 + 1);
    }
}

TEST(OutputStreams, E131SwitchOffSendsDarkThenThreeTerminatedPerUniverse) {
    Cid cid;
    cid.fill(0x4c);
    OutputStream s(*parseOutputUrl("e131://h/5?on=0000ff").spec, cid);
    auto lit = s.scanCompleted(cells({0, 255}), 1'000);
    ASSERT_EQ(lit.size(), 2u);
    EXPECT_EQ(lit[0].universe, 5);
    EXPECT_EQ(lit[1].universe, 6);
    // Cell 0 is pixel 0 (channels 1-3) in universe 5; cell 255 is pixel 255,
    // the last of the 86 pixels of universe 6.
    EXPECT_EQ(Bytes(lit[0].bytes.begin() + 126, lit[0].bytes.begin() + 129), hex("00 00 ff"));
    EXPECT_EQ(Bytes(lit[1].bytes.end() - 3, lit[1].bytes.end()), hex("00 00 ff"));
    EXPECT_EQ(lit[0].bytes.size(), 636u);
    EXPECT_EQ(lit[1].bytes.size(), 384u);
    EXPECT_TRUE(s.scanCompleted(cells({0, 255}), 2'000).empty());

    const auto off = s.switchedOff();
    ASSERT_EQ(off.size(), 8u);
    for (std::size_t i = 0; i < off.size(); ++i) {
        const Bytes& b = off[i].bytes;
        EXPECT_EQ(off[i].universe, 5 + i % 2) << i;
        EXPECT_EQ(b[113] * 256 + b[114], 5 + static_cast<int>(i % 2)) << i;
        EXPECT_EQ(b[111], 1 + i / 2) << i;                 // per universe: 0 was the lit frame
        EXPECT_EQ(b[112], i < 2 ? 0x00 : 0x40) << i;       // the dark frame, then terminated
        EXPECT_EQ(Bytes(b.begin() + 126, b.end()), zeros(b.size() - 126)) << i;
    }
    // Switched on again: the first scan goes at once.
    EXPECT_EQ(s.scanCompleted(cells({0, 255}), 3'000).size(), 2u);
}

TEST(OutputStreams, MulticastGroupsOfUniverses) {
    EXPECT_EQ(e131MulticastGroup(1), 0xEFFF0001u);       // 239.255.0.1
    EXPECT_EQ(e131MulticastGroup(0x1234), 0xEFFF1234u);  // 239.255.18.52
    EXPECT_EQ(e131MulticastGroup(63999), 0xEFFFF9FFu);   // 239.255.249.255
}

TEST(OutputStreams, ArtNetOneChannelAndSequence) {
    OutputStream s(*parseOutputUrl("artnet://h/3?channels=1").spec, Cid{});
    for (int i = 1; i <= 256; ++i) {
        const auto p = s.frame(cells({17}));
        ASSERT_EQ(p.size(), 1u);
        const Bytes& b = p[0].bytes;
        ASSERT_EQ(b.size(), 18u + 256u);
        EXPECT_EQ(b[12], (i - 1) % 255 + 1);              // 1 to 255, never 0
        EXPECT_EQ(b[14], 3);
        EXPECT_EQ(b[16] * 256 + b[17], 256);
        EXPECT_EQ(b[18 + 17], 255);
        EXPECT_EQ(b[18 + 16], 0);
    }
    const auto off = s.switchedOff();
    ASSERT_EQ(off.size(), 1u);  // no termination packets outside E1.31
    EXPECT_EQ(Bytes(off[0].bytes.begin() + 18, off[0].bytes.end()), zeros(256));
}

TEST(OutputStreams, SerialFramingsOfAPicture) {
    OutputStream ada(*parseOutputUrl("serial:///dev/x?protocol=adalight&on=00ff00").spec, Cid{});
    const Bytes a = ada.frame(cells({1}))[0].bytes;
    ASSERT_EQ(a.size(), 6u + 768u);
    EXPECT_EQ(Bytes(a.begin() + 6 + 3, a.begin() + 6 + 6), hex("00 ff 00"));
    OutputStream mono(*parseOutputUrl("serial:///dev/x?protocol=mono&start=top-right").spec, Cid{});
    const Bytes m = mono.frame(cells({15}))[0].bytes;  // top right is pixel 0
    EXPECT_EQ(m, concat({hex("01"), zeros(31)}));
    OutputStream tpm2(*parseOutputUrl("serial:///dev/x?protocol=tpm2").spec, Cid{});
    EXPECT_EQ(tpm2.switchedOff()[0].bytes, concat({hex("c9 da 03 00"), zeros(768), hex("36")}));
}

// ---- regions and start channels ----

TEST(OutputUrl, RegionAndChannel) {
    ParsedOutput p = parseOutputUrl("e131://h/1?channel=400&region=8,0,8,8");
    ASSERT_TRUE(p.spec) << p.error;
    EXPECT_EQ(p.spec->channel, 400);
    EXPECT_EQ(p.spec->mapping.region, (Region{8, 0, 8, 8}));
    p = parseOutputUrl("ddp://h?region=0,8,16,8");
    ASSERT_TRUE(p.spec) << p.error;
    EXPECT_EQ(p.spec->mapping.region, (Region{0, 8, 16, 8}));
    EXPECT_EQ(p.spec->channel, 1);
    EXPECT_TRUE(parseOutputUrl("artnet://h?channels=1&channel=512").spec);

    struct Case {
        const char* url;
        const char* reason;
    } cases[] = {
        {"e131://h?channel=0", "bad value \"0\" for channel: a number from 1 to 512"},
        {"e131://h?channel=513", "bad value \"513\" for channel"},
        {"artnet://h?channel=x", "bad value \"x\" for channel"},
        {"e131://h?channel=511", "channel 511 leaves no room for a pixel"},
        {"ddp://h?channel=3", "unknown option \"channel\""},
        {"ddp://h?region=0,0,17,1", "bad value \"0,0,17,1\" for region"},
        {"ddp://h?region=8,8,9,1", "for region"},
        {"ddp://h?region=0,0,0,4", "for region"},
        {"ddp://h?region=1,2,3", "for region"},
        {"ddp://h?region=1,2,3,4,5", "for region"},
        {"ddp://h?region=-1,0,4,4", "for region"},
        {"ddp://h?region=a,0,4,4", "for region"},
        // Channel 400: 37 pixels, then 170, then 49: three universes.
        {"e131://h/63998?channel=400", "universe 63998 out of range: 1 to 63997 (this output takes 3 universes)"},
    };
    for (const Case& c : cases) {
        const ParsedOutput bad = parseOutputUrl(c.url);
        EXPECT_FALSE(bad.spec) << c.url;
        EXPECT_NE(bad.error.find(c.reason), std::string::npos) << c.url << " gave: " << bad.error;
    }
    // An 8 × 8 region in RGB fits one universe, so the last one is free.
    EXPECT_TRUE(parseOutputUrl("e131://h/63999?region=0,0,8,8").spec);
}

TEST(DmxSlices, WholePixelsFromTheFirstChannelOn) {
    using S = std::vector<DmxSlice>;
    struct Case {
        int bytes, perPixel, channel;
        S slices;
    } cases[] = {
        {768, 3, 1, S{{0, 1, 0, 510}, {1, 1, 510, 258}}},
        // 113 channels left, room for 37 pixels; then 170 and the last 49.
        {768, 3, 400, S{{0, 400, 0, 111}, {1, 1, 111, 510}, {2, 1, 621, 147}}},
        {768, 3, 510, S{{0, 510, 0, 3}, {1, 1, 3, 510}, {2, 1, 513, 255}}},
        {768, 3, 511, S{}},
        {192, 3, 1, S{{0, 1, 0, 192}}},
        {192, 3, 321, S{{0, 321, 0, 192}}},
        {192, 3, 322, S{{0, 322, 0, 189}, {1, 1, 189, 3}}},
        {256, 1, 1, S{{0, 1, 0, 256}}},
        {256, 1, 300, S{{0, 300, 0, 213}, {1, 1, 213, 43}}},
        {256, 1, 512, S{{0, 512, 0, 1}, {1, 1, 1, 255}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dmxSlices(c.bytes, c.perPixel, c.channel), c.slices) << c.bytes << "/" << c.perPixel << "@" << c.channel;
    EXPECT_EQ(universesOf(*parseOutputUrl("e131://h/1?channel=400").spec), 3);
    EXPECT_EQ(universesOf(*parseOutputUrl("e131://h/1?region=0,0,8,8").spec), 1);
    EXPECT_EQ(universesOf(*parseOutputUrl("artnet://h/1?channels=1&channel=257").spec), 1);
    EXPECT_EQ(universesOf(*parseOutputUrl("artnet://h/1?channels=1&channel=258").spec), 2);
}

TEST(PixelMapping, WiringRunsWithinTheRegion) {
    // The top-right panel of a wall of four 8 × 8 panels, wired from its top left.
    Mapping tr;
    tr.region = Region{8, 0, 8, 8};
    EXPECT_EQ(pixelCount(tr), 64);
    EXPECT_EQ(pixelIndex(8, tr), 0);     // row 0, column 8
    EXPECT_EQ(pixelIndex(15, tr), 7);
    EXPECT_EQ(pixelIndex(24, tr), 8);    // row 1, column 8
    EXPECT_EQ(pixelIndex(127, tr), 63);  // row 7, column 15
    EXPECT_EQ(pixelIndex(0, tr), -1);
    EXPECT_EQ(pixelIndex(7, tr), -1);
    EXPECT_EQ(pixelIndex(136, tr), -1);  // row 8
    // The bottom-left panel, serpentine down its columns from its bottom left.
    Mapping bl;
    bl.region = Region{0, 8, 8, 8};
    bl.layout = Layout::Serpentine;
    bl.order = Order::Columns;
    bl.start = Corner::BottomLeft;
    EXPECT_EQ(pixelIndex(240, bl), 0);   // row 15, column 0
    EXPECT_EQ(pixelIndex(128, bl), 7);   // row 8, column 0
    EXPECT_EQ(pixelIndex(129, bl), 8);   // row 8, column 1: the second column runs back
    EXPECT_EQ(pixelIndex(241, bl), 15);
    EXPECT_EQ(pixelIndex(247, bl), 63);  // row 15, column 7: the eighth column runs down
    EXPECT_EQ(pixelIndex(8 * 16 + 8, bl), -1);
    // A 16 × 8 strip, wired from its bottom right along rows.
    Mapping strip;
    strip.region = Region{0, 8, 16, 8};
    strip.start = Corner::BottomRight;
    EXPECT_EQ(pixelIndex(255, strip), 0);
    EXPECT_EQ(pixelIndex(240, strip), 15);
    EXPECT_EQ(pixelIndex(128, strip), 127);
    EXPECT_EQ(pixelIndex(127, strip), -1);

    // Every wiring of every region is one to one, and cellOfPixel undoes it.
    const Region regions[] = {{0, 0, 16, 16}, {8, 0, 8, 8}, {0, 8, 16, 8}, {3, 5, 7, 2}, {15, 15, 1, 1}};
    for (const Region& g : regions)
        for (int w = 0; w < 16; ++w) {
            Mapping m;
            m.region = g;
            m.layout = w & 1 ? Layout::Serpentine : Layout::Rows;
            m.order = w & 2 ? Order::Columns : Order::Rows;
            m.start = static_cast<Corner>(w >> 2);
            std::bitset<kCells> seen;
            int inside = 0;
            for (int cell = 0; cell < kCells; ++cell) {
                const int p = pixelIndex(cell, m);
                if (p < 0) continue;
                ++inside;
                ASSERT_LT(p, pixelCount(m));
                seen.set(static_cast<std::size_t>(p));
                EXPECT_EQ(cellOfPixel(p, m), cell) << w;
            }
            EXPECT_EQ(inside, g.w * g.h);
            EXPECT_EQ(static_cast<int>(seen.count()), g.w * g.h);
            EXPECT_EQ(cellOfPixel(pixelCount(m), m), -1);
        }

    // Frames hold the region's pixels only.
    tr.on = Rgb{1, 2, 3};
    const auto rgb = rgbFrame(cells({0, 9, 127}), tr);
    ASSERT_EQ(rgb.size(), 192u);
    EXPECT_EQ(Bytes(rgb.begin() + 3, rgb.begin() + 6), hex("01 02 03"));  // cell 9 is pixel 1
    EXPECT_EQ(Bytes(rgb.end() - 3, rgb.end()), hex("01 02 03"));          // cell 127 pixel 63
    EXPECT_EQ(Bytes(rgb.begin(), rgb.begin() + 3), zeros(3));
    EXPECT_EQ(levelFrame(cells({8}), tr).size(), 64u);
    EXPECT_EQ(bitFrame(cells({8}), tr), concat({hex("01"), zeros(7)}));
}

TEST(OutputStreams, StartChannelAcrossAUniverseBoundary) {
    OutputStream s(*parseOutputUrl("e131://h/1?channel=400").spec, Cid{});
    // Cell 36 is pixel 36, the last in universe 1 (channels 508-510); cell 37
    // the first of universe 2 (channels 1-3); cell 255 the 49th of universe 3.
    const auto p = s.frame(cells({36, 37, 255}));
    ASSERT_EQ(p.size(), 3u);
    const int slots[] = {510, 510, 147};
    for (std::size_t u = 0; u < 3; ++u) {
        EXPECT_EQ(p[u].universe, 1 + u);
        ASSERT_EQ(p[u].bytes.size(), 126u + static_cast<std::size_t>(slots[u])) << u;
        EXPECT_EQ(p[u].bytes[123] * 256 + p[u].bytes[124], slots[u] + 1) << u;  // property value count
    }
    // Channel n is octet 125 + n.
    EXPECT_EQ(Bytes(p[0].bytes.begin() + 126, p[0].bytes.begin() + 125 + 508), zeros(507));
    EXPECT_EQ(Bytes(p[0].bytes.begin() + 125 + 508, p[0].bytes.end()), hex("ff 00 00"));
    EXPECT_EQ(Bytes(p[1].bytes.begin() + 126, p[1].bytes.begin() + 129), hex("ff 00 00"));
    EXPECT_EQ(Bytes(p[2].bytes.end() - 3, p[2].bytes.end()), hex("ff 00 00"));

    // One 8 × 8 panel of a wall at channel 1 of its own Art-Net universe.
    OutputStream panel(*parseOutputUrl("artnet://h/7?region=8,8,8,8&channels=1").spec, Cid{});
    const auto q = panel.frame(cells({136, 255}));
    ASSERT_EQ(q.size(), 1u);
    ASSERT_EQ(q[0].bytes.size(), 18u + 64u);
    EXPECT_EQ(q[0].bytes[16] * 256 + q[0].bytes[17], 64);
    EXPECT_EQ(q[0].bytes[18], 255);        // row 8, column 8 is pixel 0
    EXPECT_EQ(q[0].bytes[18 + 63], 255);   // cell 255 the last
    EXPECT_EQ(q[0].bytes[19], 0);
}

// ---- the options of lighting software ----

TEST(OutputUrl, SourceRateAndColourOptions) {
    ParsedOutput p = parseOutputUrl(
        "e131://h/3?priority=200&name=Wall%20%C3%BC&sync=9&fps=25&keepalive=0&ttl=4&interface=eth0"
        "&brightness=50&gamma=2.2");
    ASSERT_TRUE(p.spec) << p.error;
    EXPECT_EQ(p.spec->priority, 200);
    EXPECT_EQ(p.spec->sourceName, "Wall \xc3\xbc");
    EXPECT_EQ(p.spec->sync, 9);
    EXPECT_EQ(p.spec->fps, 25);
    EXPECT_EQ(p.spec->keepaliveMs, 0);
    EXPECT_EQ(p.spec->ttl, 4);
    EXPECT_EQ(p.spec->interface, "eth0");
    EXPECT_EQ(p.spec->brightness, 50);
    EXPECT_DOUBLE_EQ(p.spec->gamma, 2.2);
    // The defaults.
    p = parseOutputUrl("e131://h");
    ASSERT_TRUE(p.spec);
    EXPECT_EQ(p.spec->priority, 100);
    EXPECT_EQ(p.spec->sourceName, "LAMPGRID");
    EXPECT_FALSE(p.spec->sync);
    EXPECT_EQ(p.spec->fps, 60);
    EXPECT_EQ(p.spec->keepaliveMs, 1000);
    EXPECT_EQ(p.spec->ttl, 1);
    EXPECT_EQ(p.spec->interface, "");
    EXPECT_EQ(p.spec->brightness, 100);
    EXPECT_DOUBLE_EQ(p.spec->gamma, 1.0);
    EXPECT_TRUE(parseOutputUrl("artnet://h?sync=0&interface=192.168.1.5").spec);
    EXPECT_TRUE(parseOutputUrl("serial:///dev/x?fps=30&brightness=0&gamma=3").spec);
    EXPECT_TRUE(parseOutputUrl("e131://h?name=" + std::string(63, 'n')).spec);

    struct Case {
        std::string url;
        const char* reason;
    } cases[] = {
        {"e131://h?priority=201", "bad value \"201\" for priority: a number from 0 to 200"},
        {"e131://h?priority=-1", "for priority"},
        {"e131://h?name=" + std::string(64, 'n'), "for name: 1 to 63 bytes of UTF-8 text"},
        {"e131://h?name=", "for name"},
        {"e131://h?name=%C3%28", "for name"},         // not UTF-8
        {"e131://h?name=a%00b", "for name"},          // a NUL inside
        {"e131://h?name=%ZZ", "for name"},
        {"e131://h?name=%4", "for name"},
        {"e131://h?sync=0", "bad value \"0\" for sync: a number from 1 to 63999"},
        {"e131://h?sync=64000", "for sync"},
        {"artnet://h?sync=x", "for sync"},
        {"ddp://h?fps=0", "bad value \"0\" for fps: a number from 1 to 60"},
        {"ddp://h?fps=61", "for fps"},
        {"ddp://h?keepalive=60001", "bad value \"60001\" for keepalive: a number from 0 to 60000"},
        {"ddp://h?ttl=0", "bad value \"0\" for ttl: a number from 1 to 255"},
        {"ddp://h?ttl=256", "for ttl"},
        {"ddp://h?interface=", "for interface"},
        {"ddp://h?interface=a%20b", "for interface"},
        {"ddp://h?brightness=101", "bad value \"101\" for brightness: a number from 0 to 100"},
        {"ddp://h?gamma=0.9", "bad value \"0.9\" for gamma: a number from 1.0 to 3.0"},
        {"ddp://h?gamma=3.01", "for gamma"},
        {"ddp://h?gamma=2,2", "for gamma"},
        {"ddp://h?gamma=-2", "for gamma"},
        {"ddp://h?gamma=1e0", "for gamma"},
        {"artnet://h?priority=100", "unknown option \"priority\""},
        {"ddp://h?name=x", "unknown option \"name\""},
        {"ddp://h?sync=1", "unknown option \"sync\""},
        {"serial:///dev/x?ttl=2", "unknown option \"ttl\""},
        {"serial:///dev/x?interface=eth0", "unknown option \"interface\""},
    };
    for (const Case& c : cases) {
        const ParsedOutput bad = parseOutputUrl(c.url);
        EXPECT_FALSE(bad.spec) << c.url;
        EXPECT_EQ(bad.error.find('\n'), std::string::npos) << bad.error;  // one line
        EXPECT_NE(bad.error.find(c.reason), std::string::npos) << c.url << " gave: " << bad.error;
    }
}

TEST(OutputUrl, BrightnessAndGammaOfAColour) {
    struct Case {
        Rgb in;
        int brightness;
        double gamma;
        Rgb out;
    } cases[] = {
        {{255, 128, 0}, 100, 1.0, {255, 128, 0}},
        {{255, 1, 0}, 50, 1.0, {128, 0, 0}},     // 127.5 and 0.5 go to the even neighbour
        {{128, 255, 10}, 100, 2.2, {56, 255, 0}},  // 55.98, 255, 0.21
        {{200, 200, 200}, 80, 2.8, {103, 103, 103}},
        {{255, 255, 255}, 0, 2.0, {0, 0, 0}},
        {{10, 1, 255}, 100, 1.5, {2, 0, 255}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(adjustedColour(c.in, c.brightness, c.gamma), c.out) << c.brightness << " " << c.gamma;
}

TEST(OutputUrl, AnArtNetOutputOverTwoSubnetsIsWarnedAbout) {
    const auto warning = [](const char* url) { return subnetWarning(*parseOutputUrl(url).spec); };
    EXPECT_NE(warning("artnet://h/15").find("universes 15 to 16 lie in two Art-Net sub-nets (0 and 1)"),
              std::string::npos);
    EXPECT_NE(warning("artnet://h/255?channel=400").find("universes 255 to 257"), std::string::npos);
    EXPECT_EQ(warning("artnet://h/14"), "");
    EXPECT_EQ(warning("artnet://h/15?channels=1"), "");
    EXPECT_EQ(warning("e131://h/15"), "");
}

TEST(Packets, E131DataPacketOfANamedSourceWithPriorityAndSync) {
    const Cid cid = [] { Cid c; c.fill(0x4c); return c; }();
    const Bytes b = e131Packet(cid, 3, 7, false, zeros(2), E131Source{"Wall \xc3\xbc", 200, 0x1234});
    // 128 octets: root PDU 112 (0x70), framing 90 (0x5a), DMP 13 (0x0d), 3 values.
    EXPECT_EQ(b, concat({hex("00 10 00 00 41 53 43 2d 45 31 2e 31 37 00 00 00"), hex("70 70 00 00 00 04"), Bytes(16, 0x4c),
                         hex("70 5a 00 00 00 02"), hex("57 61 6c 6c 20 c3 bc"), zeros(57),
                         hex("c8 12 34 07 00 00 03"), hex("70 0d 02 a1 00 00 00 01 00 03 00"), zeros(2)}));
}

// E1.31-2018 Table 4-2: the synchronization packet, 49 octets.
TEST(Packets, E131SynchronizationPacket) {
    const Cid cid = [] { Cid c; c.fill(0x4c); return c; }();
    EXPECT_EQ(e131SyncPacket(cid, 0x2a, 0x0102),
              concat({hex("00 10 00 00 41 53 43 2d 45 31 2e 31 37 00 00 00"), hex("70 21 00 00 00 08"), Bytes(16, 0x4c),
                      hex("70 0b 00 00 00 01 2a 01 02 00 00")}));
}

// E1.31-2018 Table 4-3: universe discovery, 120 octets and two per universe.
TEST(Packets, E131UniverseDiscoveryPacket) {
    const Cid cid = [] { Cid c; c.fill(0x4c); return c; }();
    const std::uint16_t universes[] = {1, 2, 0xfa00};
    EXPECT_EQ(e131DiscoveryPacket(cid, "LAMPGRID", 0, 0, universes),
              concat({hex("00 10 00 00 41 53 43 2d 45 31 2e 31 37 00 00 00"), hex("70 6e 00 00 00 08"), Bytes(16, 0x4c),
                      hex("70 58 00 00 00 02"), hex("4c 41 4d 50 47 52 49 44"), zeros(56), zeros(4),
                      hex("70 0e 00 00 00 01 00 00"), hex("00 01 00 02 fa 00")}));
    EXPECT_EQ(e131MulticastGroup(kE131DiscoveryUniverse), 0xEFFFFAD6u);  // 239.255.250.214
}

// Art-Net 4: ArtSync, ArtPoll, ArtPollReply.
TEST(Packets, ArtSyncAndArtPoll) {
    EXPECT_EQ(artSyncPacket(), hex("41 72 74 2d 4e 65 74 00 00 52 00 0e 00 00"));
    EXPECT_TRUE(isArtPoll(hex("41 72 74 2d 4e 65 74 00 00 20 00 0e 06 10")));
    EXPECT_TRUE(isArtPoll(hex("41 72 74 2d 4e 65 74 00 00 20 00 0e 00 00 00 00 00 00 7f f0 00 00")));
    EXPECT_FALSE(isArtPoll(hex("41 72 74 2d 4e 65 74 00 00 21 00 0e 00 00")));  // a reply
    EXPECT_FALSE(isArtPoll(hex("41 72 74 2d 4e 65 74 00 00 20 00 0d 00 00")));  // revision 13
    EXPECT_FALSE(isArtPoll(hex("41 72 74 2d 4e 65 74 00 00 20 00 0e")));        // short
    EXPECT_FALSE(isArtPoll(hex("41 72 74 2d 4e 65 75 00 00 20 00 0e 00 00")));
}

TEST(Packets, ArtPollRepliesDescribeTheUniversesSent) {
    const std::uint16_t addresses[] = {0x0123, 0x0124, 0x0125, 0x0126, 0x0127, 0x0130};
    const std::vector<Bytes> r = artPollReplies({10, 0, 0, 2}, "LAMPGRID", "LAMPGRID 16 x 16", addresses);
    ASSERT_EQ(r.size(), 3u);  // four in sub-net 2, one more there, one in sub-net 3
    const Bytes& b = r[0];
    ASSERT_EQ(b.size(), 239u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 26),
              hex("41 72 74 2d 4e 65 74 00 00 21 0a 00 00 02 36 19 00 01 01 02 00 ff 00 00 00 00"));
    EXPECT_EQ(Bytes(b.begin() + 26, b.begin() + 44), concat({hex("4c 41 4d 50 47 52 49 44"), zeros(10)}));
    EXPECT_EQ(Bytes(b.begin() + 44, b.begin() + 60), hex("4c 41 4d 50 47 52 49 44 20 31 36 20 78 20 31 36"));
    EXPECT_EQ(b[60], 0);
    EXPECT_EQ(b[108], '#');                                              // NodeReport
    EXPECT_EQ(Bytes(b.begin() + 172, b.begin() + 194),
              hex("00 04 40 40 40 40 80 80 80 80 00 00 00 00 03 04 05 06 00 00 00 00"));  // to SwOut
    EXPECT_EQ(Bytes(b.begin() + 194, b.begin() + 200), zeros(6));       // no macros, spare
    EXPECT_EQ(b[200], 0x01);                                             // StController
    EXPECT_EQ(b[211], 1);                                                // BindIndex
    EXPECT_EQ(b[212], 0x08);                                             // 15-bit Port-Address
    EXPECT_EQ(Bytes(r[1].begin() + 172, r[1].begin() + 175), hex("00 01 40"));
    EXPECT_EQ(r[1][186], 0x07);
    EXPECT_EQ(r[1][211], 2);
    EXPECT_EQ(Bytes(r[2].begin() + 18, r[2].begin() + 20), hex("01 03"));
    EXPECT_EQ(r[2][186], 0x00);
    EXPECT_EQ(r[2][211], 3);
}

TEST(OutputStreams, PrioritySyncAndColoursOnTheWire) {
    Cid cid;
    cid.fill(0x4c);
    OutputStream e(*parseOutputUrl("e131://h/5?priority=150&name=Wall&sync=9&brightness=50").spec, cid);
    for (int i = 0; i < 2; ++i) {
        const auto p = e.frame(cells({0}));
        ASSERT_EQ(p.size(), 3u);
        for (int u = 0; u < 2; ++u) {
            EXPECT_EQ(p[u].bytes[108], 150);
            EXPECT_EQ(Bytes(p[u].bytes.begin() + 44, p[u].bytes.begin() + 49), hex("57 61 6c 6c 00"));
            EXPECT_EQ(p[u].bytes[109] * 256 + p[u].bytes[110], 9);
        }
        EXPECT_EQ(Bytes(p[0].bytes.begin() + 126, p[0].bytes.begin() + 129), hex("80 00 00"));  // ff at half
        EXPECT_EQ(p[2].universe, 9);
        EXPECT_EQ(p[2].bytes.size(), 49u);
        EXPECT_EQ(p[2].bytes[44], i);  // the sync packets' own sequence
    }
    OutputStream a(*parseOutputUrl("artnet://h/1?sync=1&gamma=2.2&on=808080").spec, Cid{});
    const auto q = a.frame(cells({0}));
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(Bytes(q[0].bytes.begin() + 18, q[0].bytes.begin() + 21), hex("38 38 38"));  // 56
    EXPECT_EQ(q[2].bytes, artSyncPacket());
    // Without sync= no sync packets.
    EXPECT_EQ(OutputStream(*parseOutputUrl("artnet://h/1").spec, Cid{}).frame(cells({0})).size(), 2u);
}

TEST(OutputStreams, UniverseDiscoveryEveryTenSeconds) {
    OutputStream e(*parseOutputUrl("e131://h/7?channel=400").spec, Cid{});
    auto d = e.discovery(5);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].universe, kE131DiscoveryUniverse);
    EXPECT_EQ(Bytes(d[0].bytes.begin() + 118, d[0].bytes.end()), hex("00 00 00 07 00 08 00 09"));
    EXPECT_TRUE(e.discovery(9'999'999'999).empty());
    EXPECT_EQ(e.discovery(10'000'000'005).size(), 1u);
    EXPECT_TRUE(e.discovery(10'000'000'006).empty());
    EXPECT_TRUE(OutputStream(*parseOutputUrl("artnet://h/1").spec, Cid{}).discovery(0).empty());
}

TEST(FramePacing, AChosenRateAndNoKeepAlive) {
    const ScanPicture a = cells({1}), b = cells({2});
    FramePacer pacer(25, 0);
    EXPECT_TRUE(pacer.scan(a, 0));
    EXPECT_FALSE(pacer.scan(b, 39'999'999));
    EXPECT_TRUE(pacer.scan(b, 40'000'000));
    EXPECT_FALSE(pacer.scan(b, 60'000'000'000));  // never again while unchanged
    FramePacer slow(60, 250'000'000);
    EXPECT_TRUE(slow.scan(a, 0));
    EXPECT_FALSE(slow.scan(a, 249'999'999));
    EXPECT_TRUE(slow.scan(a, 250'000'000));
}

}  // namespace
}  // namespace lampgrid::outputs
