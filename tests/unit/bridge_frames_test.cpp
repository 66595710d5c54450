// The bridge output's URL, the frames it sends and its reading of the
// bridge's answer. Expected bytes are written from docs/bridge-protocol.md
// (marker, body, CRC-8/SMBUS check, escaping), never taken from the encoder.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "outputs/bridge_frames.h"
#include "outputs/output_stream.h"
#include "outputs/output_url.h"

namespace lampgrid::outputs {
namespace {

// Each whitespace-separated word becomes one byte, read in base 16, so "c0 56" gives 0xC0, 0x56. A
// word above ff would lose its high bits in the cast, and one that is not hex makes stoul throw.
Bytes hex(const std::string& text) {
    Bytes b;
    std::istringstream in(text);
    std::string word;
    while (in >> word) b.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
    return b;
}

Bytes zeros(std::size_t n) { return Bytes(n, 0); }

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
}

// LEDs are numbered row * 16 + column from the top left, so 0 is the first cell of the top row and
// 255 the last of the bottom one.
ScanPicture cells(std::initializer_list<int> lit) {
    ScanPicture p;
    for (int c : lit) p.set(static_cast<std::size_t>(c));
    return p;
}

TEST(BridgeOutput, UrlTakesTheSerialOptionsButNoLayout) {
    ParsedOutput p = parseOutputUrl("serial:///dev/ttyACM0?protocol=bridge");
    ASSERT_TRUE(p.spec) << p.error;
    EXPECT_EQ(p.spec->framing, SerialFraming::Bridge);
    EXPECT_EQ(p.spec->device, "/dev/ttyACM0");
    EXPECT_EQ(p.spec->baud, 115200);
    // The options may come in either order: here the baud rate stands before the protocol that
    // decides how the rest is judged.
    p = parseOutputUrl("serial:///dev/ttyUSB0?baud=250000&protocol=bridge");
    ASSERT_TRUE(p.spec) << p.error;
    EXPECT_EQ(p.spec->baud, 250000);
    p = parseOutputUrl("serial:///dev/ttyUSB0?protocol=bridge&keepalive=2000&fps=30");
    ASSERT_TRUE(p.spec) << p.error;
    // 2000 is the largest keep-alive the bridge accepts, so this pins the upper end of the range
    // that the refused 3000 below lies beyond.
    EXPECT_EQ(p.spec->keepaliveMs, 2000);
    struct Case {
        const char* url;
        const char* reason;
    } refused[] = {
        {"serial:///dev/ttyUSB0?protocol=bridge&layout=serpentine", "protocol=bridge drives the board itself"},
        {"serial:///dev/ttyUSB0?on=00ff00&protocol=bridge", "protocol=bridge drives the board itself"},
        {"serial:///dev/ttyUSB0?protocol=bridge&region=0,0,8,8", "protocol=bridge drives the board itself"},
        // The bridge goes dark 2.5 s after the last frame.
        {"serial:///dev/ttyUSB0?protocol=bridge&keepalive=0", "keepalive=1..2000"},
        {"serial:///dev/ttyUSB0?keepalive=3000&protocol=bridge", "keepalive=1..2000"},
    };
    // The error must contain the reason, not equal it, so the wording around it can change without
    // touching this table.
    for (const Case& c : refused) {
        p = parseOutputUrl(c.url);
        EXPECT_FALSE(p.spec) << c.url;
        EXPECT_NE(p.error.find(c.reason), std::string::npos) << c.url << " gave: " << p.error;
    }
}

TEST(BridgeOutput, FramesAsTheProtocolsTableGivesThem) {
    OutputStream bridge(*parseOutputUrl("serial:///dev/x?protocol=bridge").spec, Cid{});
    // A picture's body is 0x50 and 32 bytes, two per row, with column 0 in bit 0. LED 255 is
    // therefore bit 7 of byte 31, which gives 31 zeros and then 80. In the escapes case 0xC0 goes
    // out as db dc and 0xDB as db dd, leaving 30 zero bytes.
    struct Case {
        const char* what;
        Bytes got;
        Bytes expected;
    } cases[] = {
        {"version request", bridgeVersionRequest(), hex("c0 56 a5 c0")},
        {"keep-alive", bridgeKeepAlive(), hex("c0 4b f6 c0")},
        {"top-left LED", bridge.frame(cells({0}))[0].bytes, concat({hex("c0 50 01"), zeros(31), hex("d6 c0")})},
        {"bottom-right LED", bridge.frame(cells({255}))[0].bytes, concat({hex("c0 50"), zeros(31), hex("80 5b c0")})},
        // Byte 0 is 0xC0 (cells 6, 7), byte 1 is 0xDB (columns 8, 9, 11, 12, 14, 15).
        {"escapes", bridge.frame(cells({6, 7, 8, 9, 11, 12, 14, 15}))[0].bytes,
         concat({hex("c0 50 db dc db dd"), zeros(30), hex("cc c0")})},
        {"dark at switch-off", bridge.switchedOff()[0].bytes, concat({hex("c0 50"), zeros(32), hex("d2 c0")})},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    const Bytes check = hex("31 32 33 34 35 36 37 38 39");  // "123456789"
    // 0xF4 is the published check value of CRC-8/SMBUS for these nine digits, so a wrong
    // polynomial or start value shows here apart from any framing.
    EXPECT_EQ(bridgeCheck(check), 0xF4);
}

TEST(BridgeOutput, ReadsTheVersionAnswerWhateverSurroundsIt) {
    // The check covers the unescaped bytes: in the escaped case it is taken over 76 01 02 c0. In
    // the garbage case a marker follows a dangling db and must still open a new frame. The bad
    // escape would read as a valid answer if the reader merely dropped its db.
    struct Case {
        const char* what;
        Bytes bytes;
        std::optional<BridgeVersion> version;
    } cases[] = {
        {"the answer", hex("c0 76 01 01 00 38 c0"), BridgeVersion{1, 1, 0}},
        {"after garbage", hex("12 c0 34 db c0 76 01 01 00 38 c0"), BridgeVersion{1, 1, 0}},
        {"an escaped byte", hex("c0 76 01 02 db dc 49 c0"), BridgeVersion{1, 2, 0xC0}},
        {"another protocol", hex("c0 76 02 01 00 85 c0"), BridgeVersion{2, 1, 0}},
        {"a bad check", hex("c0 76 01 01 00 39 c0"), std::nullopt},
        {"a byte lost", hex("c0 76 01 00 38 c0"), std::nullopt},
        {"no marker before it", hex("76 01 01 00 38 c0"), std::nullopt},
        {"a bad escape", hex("c0 76 01 db 01 00 38 c0"), std::nullopt},
        {"a picture, not an answer", concat({hex("c0 50 01"), zeros(31), hex("d6 c0")}), std::nullopt},
    };
    for (const Case& c : cases) {
        // A fresh reader for each case keeps a half-read frame or a pending escape from leaking
        // into the next one.
        BridgeAnswerReader reader;
        std::optional<BridgeVersion> found;
        for (std::uint8_t b : c.bytes)
            if (const auto v = reader.take(b)) found = v;
        EXPECT_EQ(found, c.version) << c.what;
    }
    // The version's first field is the protocol and the other two are the firmware's numbers. The
    // reader passes on a well-formed answer of protocol 2, and it is this message that tells the
    // user of the mismatch.
    EXPECT_EQ(bridgeFoundMessage("/dev/ttyACM0", {1, 1, 0}), "bridge on /dev/ttyACM0: LAMPGRID bridge, firmware 1.0, protocol 1");
    EXPECT_NE(bridgeFoundMessage("/dev/ttyACM0", {2, 1, 0}).find("this program speaks protocol 1"), std::string::npos);
}

}  // namespace
}  // namespace lampgrid::outputs
