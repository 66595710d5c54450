// The board as a receiver: input URLs, the packet decoders against byte
// layouts written from the protocols' documents (ANSI E1.31-2016 table 4-1,
// Art-Net 4's ArtDmx, the DDP header, sound sync version 2), and a stream's
// choice of source, sequence and loss time.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "inputs/input_packets.h"
#include "inputs/input_stream.h"
#include "inputs/input_url.h"
#include "shows/sound_sync.h"

#include <array>

namespace lampgrid::inputs {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes v high byte first into two bytes that must already exist: the vector is not grown here.
// Bits above the low 16 are dropped by the casts, so 0x012C is stored as 0x01, 0x2C.
void be16(Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}

// An E1.31 data packet laid out field by field as table 4-1 gives it.
Bytes e131(std::uint16_t universe, std::uint8_t sequence, const Bytes& levels, std::uint8_t cidByte = 0xC1,
           int priority = 100, const char* name = "Sequencer", std::uint8_t options = 0) {
    // The header takes 126 bytes, start code included. Bytes not set below stay 0, and the zero
    // fill also ends the source name.
    Bytes b(126 + levels.size(), 0);
    be16(b, 0, 0x0010);                                  // preamble size
    be16(b, 2, 0x0000);                                  // post-amble size
    const char id[12] = {'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0};
    std::copy(id, id + 12, b.begin() + 4);               // ACN packet identifier
    // Each of the three length fields counts from its own offset to the end of the packet. With 3
    // levels the packet has 129 bytes, so the root length is 113 (0x7071), the framing length 91
    // (0x705B) and the DMP length 14 (0x700E).
    be16(b, 16, 0x7000 | static_cast<unsigned>(b.size() - 16));  // root flags and length
    b[21] = 0x04;                                        // VECTOR_ROOT_E131_DATA
    std::fill(b.begin() + 22, b.begin() + 38, cidByte);  // CID
    be16(b, 38, 0x7000 | static_cast<unsigned>(b.size() - 38));  // framing flags and length
    b[43] = 0x02;                                        // VECTOR_E131_DATA_PACKET
    // The terminating NUL is not copied. A name must stay within 63 characters, or no zero is left
    // between it and the priority byte at 108.
    for (std::size_t i = 0; name[i]; ++i) b[44 + i] = static_cast<std::uint8_t>(name[i]);
    b[108] = static_cast<std::uint8_t>(priority);
    be16(b, 109, 0);                                     // synchronization address
    b[111] = sequence;
    // Bit 0x40 says the stream is terminated and bit 0x80 that its data is a preview; the tests
    // below use both.
    b[112] = options;
    be16(b, 113, universe);
    be16(b, 115, 0x7000 | static_cast<unsigned>(b.size() - 115));  // DMP flags and length
    b[117] = 0x02;                                       // VECTOR_DMP_SET_PROPERTY
    b[118] = 0xA1;                                       // address type and data type
    be16(b, 119, 0x0000);                                // first property address
    be16(b, 121, 0x0001);                                // address increment
    // The start code counts as a value, so 3 levels give a count of 4.
    be16(b, 123, static_cast<unsigned>(levels.size() + 1));  // property value count
    b[125] = 0x00;                                       // DMX512-A start code
    std::copy(levels.begin(), levels.end(), b.begin() + 126);
    return b;
}

TEST(InputPackets, E131DataPacket) {
    Fault fault;
    // Universe, sequence, priority, name and options differ from one another and from the
    // defaults, so a field read from the wrong offset shows up in the checks below.
    const Bytes packet = e131(7, 42, {1, 2, 3}, 0xC1, 150, "Show", 0x40);
    const auto d = decodeE131(packet, fault);  // its levels point into the packet
    ASSERT_TRUE(d);
    EXPECT_EQ(fault, Fault::None);
    EXPECT_EQ(d->universe, 7);
    EXPECT_EQ(d->sequence, 42);
    EXPECT_EQ(d->priority, 150);
    EXPECT_EQ(d->source, "Show");
    EXPECT_TRUE(d->terminated);
    EXPECT_FALSE(d->preview);
    EXPECT_EQ(d->cid[0], 0xC1);
    EXPECT_EQ(Bytes(d->levels.begin(), d->levels.end()), (Bytes{1, 2, 3}));

    // One byte of an otherwise valid packet is replaced: value goes to offset at, and fault is the
    // reason the decoder must give.
    struct Case {
        const char* name;
        std::size_t at;
        std::uint8_t value;
        Fault fault;
    };
    // Other marks a recognised packet that carries no levels for the board, while Vector marks an
    // identifier or code that does not fit. The two length cases contradict the real size: the
    // root length falls from 113 to 0, and the property count says 9 where a start code and 3
    // levels make 4. Priority 201 is the first value past the limit.
    const Case cases[] = {
        {"ACN identifier", 4, 'B', Fault::Vector},        {"extended root vector (sync, discovery)", 21, 0x08, Fault::Other},
        {"root vector", 21, 0x05, Fault::Vector},         {"framing vector", 43, 0x03, Fault::Vector},
        {"DMP vector", 117, 0x03, Fault::Vector},         {"address and data type", 118, 0xA2, Fault::Vector},
        {"root length", 17, 0x00, Fault::Malformed},      {"property count", 124, 0x09, Fault::Malformed},
        {"priority above 200", 108, 201, Fault::Malformed}, {"universe 0", 114, 0x00, Fault::Malformed},
        {"per-address priority start code", 125, 0xDD, Fault::Other},
    };
    for (const Case& c : cases) {
        // A new packet for each case, so that one patch cannot hide the effect of the next.
        Bytes b = e131(7, 1, {9, 9, 9});
        // Universe 0 needs both of its bytes zero. The table clears the low byte at 114 and this
        // line the high one, which for universe 7 is zero already.
        if (c.at == 114) b[113] = 0;
        b[c.at] = c.value;
        EXPECT_FALSE(decodeE131(b, fault)) << c.name;
        EXPECT_EQ(fault, c.fault) << c.name;
    }
    // Without levels the packet is exactly the 126 header bytes, the shortest that can be whole.
    // Taking one byte away must give Short, not a read past the end.
    const Bytes empty = e131(1, 1, {});
    EXPECT_FALSE(decodeE131(Bytes(empty.begin(), empty.end() - 1), fault));
    EXPECT_EQ(fault, Fault::Short);
    // 513 levels come with lengths that agree with the packet, so only the limit of 512 can refuse
    // them. The last check shows that 512 themselves pass.
    EXPECT_FALSE(decodeE131(e131(1, 1, Bytes(513, 0)), fault));
    EXPECT_EQ(fault, Fault::Oversize);
    EXPECT_TRUE(decodeE131(e131(1, 1, Bytes(512, 0)), fault));
}

// The difference now - last is taken as a signed 8-bit number, and a packet is out of sequence
// when it lies from -19 to 0. Anything further back counts as a restarted source.
TEST(InputPackets, E131SequenceWindow) {
    struct Case {
        int last, now;
        bool outOfSequence;
    };
    // From 10 to 247 is 237, or -19 in 8 bits, and is refused; 246 gives -20 and is accepted. From
    // 255 to 0 is +1, so the wrap of the counter is ordinary progress.
    const Case cases[] = {{10, 11, false}, {10, 10, true}, {10, 9, true}, {10, 247, true},
                          {10, 246, false}, {255, 0, false}, {0, 255, true}, {0, 236, false}};
    for (const Case& c : cases)
        EXPECT_EQ(e131OutOfSequence(static_cast<std::uint8_t>(c.last), static_cast<std::uint8_t>(c.now)), c.outOfSequence)
            << c.last << " then " << c.now;
}

// ArtDmx as Art-Net 4 lays it out: ID, OpCode low byte first, protocol
// version high byte first, sequence, physical, SubUni, Net, length high
// byte first, data.
Bytes artDmx(std::uint8_t subUni, std::uint8_t net, const Bytes& data, unsigned length = 0) {
    // The sequence is always 5 here, and the last two zeros hold the place of the length, which is
    // written next.
    Bytes b = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x50, 0x00, 0x0E, 0x05, 0x00, subUni, net, 0, 0};
    // A length of 0 means the true size of the data. Another value lets a test claim more bytes
    // than the packet holds.
    be16(b, 16, length ? length : static_cast<unsigned>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

TEST(InputPackets, ArtDmx) {
    Fault fault;
    const Bytes packet = artDmx(0x23, 0x01, {4, 5, 6, 7});
    const auto d = decodeArtDmx(packet, fault);
    ASSERT_TRUE(d);
    // Net is the high part and SubUni the low byte: 0x01 and 0x23 make 0x0123.
    EXPECT_EQ(d->portAddress, 0x0123);
    EXPECT_EQ(d->sequence, 5);
    EXPECT_EQ(d->levels.size(), 4u);
    Bytes poll = artDmx(0, 0, {0, 0});
    // The OpCode's low byte stays 0, so changing the high byte alone turns 0x5000 into 0x2000.
    poll[9] = 0x20;  // OpPoll
    EXPECT_FALSE(decodeArtDmx(poll, fault));
    EXPECT_EQ(fault, Fault::Other);
    EXPECT_FALSE(decodeArtDmx(artDmx(0, 0, {1, 2, 3}), fault));
    EXPECT_EQ(fault, Fault::Malformed);  // the length must be even
    // The packet claims 4 bytes of data but holds 2.
    EXPECT_FALSE(decodeArtDmx(artDmx(0, 0, {1, 2}, 4), fault));
    EXPECT_EQ(fault, Fault::Short);
    // 514 is even and matches the data, so the refusal can come only from the limit on size.
    EXPECT_FALSE(decodeArtDmx(artDmx(0, 0, Bytes(514, 0)), fault));
    EXPECT_EQ(fault, Fault::Oversize);
    Bytes other = artDmx(0, 0, {1, 2});
    other[0] = 'a';
    EXPECT_FALSE(decodeArtDmx(other, fault));
    EXPECT_EQ(fault, Fault::Vector);
}

TEST(InputPackets, DdpHeader) {
    Fault fault;
    // Version 1 (flags 01xx xxxx), push, sequence 3, RGB 8-bit, display 1,
    // offset 300, 3 bytes.
    const Bytes b = {0x41, 0x03, 0x0B, 0x01, 0x00, 0x00, 0x01, 0x2C, 0x00, 0x03, 7, 8, 9};
    // The offset is four bytes, high byte first: 0x0000012C is 300. It counts bytes, not pixels.
    const auto d = decodeDdp(b, fault);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->push);
    EXPECT_EQ(d->sequence, 3);
    EXPECT_EQ(d->offset, 300u);
    EXPECT_EQ(Bytes(d->data.begin(), d->data.end()), (Bytes{7, 8, 9}));
    // With a timecode (flag 0x10) the data starts 4 bytes later.
    const Bytes timed = {0x50, 0x00, 0x0B, 0x01, 0, 0, 0, 0, 0x00, 0x01, 0xAA, 0xBB, 0xCC, 0xDD, 0x42};
    const auto t = decodeDdp(timed, fault);
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->push);
    // Had the timecode not been skipped, the first data byte would read 0xAA.
    EXPECT_EQ(t->data[0], 0x42);
    struct Case {
        Bytes bytes;
        Fault fault;
    };
    // The last case claims 0x05A1 = 1441 bytes but carries none, and must still be Oversize: the
    // limit is judged before the missing data. The two Short cases are a claim of 4 bytes with 1
    // present, and a header cut off after 6 of its 10 bytes.
    const Case cases[] = {
        {{0x42, 0x00, 0x0B, 0x01, 0, 0, 0, 0, 0, 0}, Fault::Other},      // query
        {{0x81, 0x00, 0x0B, 0x01, 0, 0, 0, 0, 0, 0}, Fault::Vector},     // version 2
        {{0x41, 0x00, 0x0B, 0x02, 0, 0, 0, 0, 0, 0}, Fault::Universe},   // another device
        {{0x41, 0x00, 0x0B, 0xFB, 0, 0, 0, 0, 0, 0}, Fault::Other},      // status
        {{0x41, 0x00, 0x0B, 0x01, 0, 0, 0, 0, 0, 4, 1}, Fault::Short},
        {{0x41, 0x00, 0x0B, 0x01, 0, 0}, Fault::Short},
        {{0x41, 0x00, 0x0B, 0x01, 0, 0, 0, 0, 0x05, 0xA1}, Fault::Oversize},  // 1441 bytes of data
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(decodeDdp(c.bytes, fault));
        EXPECT_EQ(fault, c.fault);
    }
}

TEST(InputPackets, SoundSyncVersionTwo) {
    // The floats are stored low byte first, unlike the numbers in the other protocols here: 00 00
    // 80 3F is 0x3F800000, which is 1.0. The values chosen are exact in binary, so the checks can
    // compare with equality.
    const Bytes table = {
        '0', '0', '0', '0', '2', 0,  // header
        0, 0,                        // reserved
        0x00, 0x00, 0x80, 0x3F,      // sampleRaw 1.0
        0x00, 0x00, 0x00, 0x3F,      // sampleSmth 0.5
        1,                           // samplePeak
        0,                           // reserved
        0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 254,  // fftResult
        0, 0,                        // reserved
        0x00, 0x00, 0x7A, 0x44,      // FFT_Magnitude 1000.0
        0x00, 0x00, 0xDC, 0x43,      // FFT_MajorPeak 440.0
    };
    // Catches a row miscounted in the table itself before the decoder is blamed for it.
    ASSERT_EQ(table.size(), kSoundSyncBytes);
    Fault fault;
    const auto s = decodeSoundSync(table, fault);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->sampleRaw, 1.0f);
    EXPECT_EQ(s->sampleSmth, 0.5f);
    EXPECT_EQ(s->samplePeak, 1);
    EXPECT_EQ(s->fftResult[1], 10);
    EXPECT_EQ(s->fftResult[15], 254);
    EXPECT_EQ(s->fftMagnitude, 1000.0f);
    EXPECT_EQ(s->fftMajorPeak, 440.0f);
    // Encoding must give back the same bytes, which also requires the header and zeros in the
    // reserved places.
    EXPECT_EQ(encodeSoundSync(*s), table);
    EXPECT_FALSE(decodeSoundSync(Bytes(table.begin(), table.end() - 1), fault));
    EXPECT_EQ(fault, Fault::Short);
    // The size must match exactly: one byte fewer is Short and one more is Oversize, even though
    // the first part is a complete packet.
    Bytes longer = table;
    longer.push_back(0);
    EXPECT_FALSE(decodeSoundSync(longer, fault));
    EXPECT_EQ(fault, Fault::Oversize);
    Bytes v1 = table;
    v1[4] = '1';
    EXPECT_FALSE(decodeSoundSync(v1, fault));
    EXPECT_EQ(fault, Fault::Vector);
}

TEST(InputUrls, DefaultsOptionsAndRefusals) {
    // The third slash leaves the host empty, so 5 is read as the universe and the port takes its
    // default.
    const auto e = parseInputUrl("e131:///5?layout=serpentine&start=bottom-left&threshold=40");
    ASSERT_TRUE(e.spec) << e.error;
    EXPECT_EQ(e.spec->kind, Kind::E131);
    EXPECT_EQ(e.spec->address, "");
    EXPECT_EQ(e.spec->port, 5568);
    EXPECT_EQ(e.spec->universe, 5);
    EXPECT_EQ(e.spec->threshold, 40);
    EXPECT_EQ(e.spec->mapping.layout, outputs::Layout::Serpentine);
    EXPECT_EQ(e.spec->mapping.start, outputs::Corner::BottomLeft);
    const auto a = parseInputUrl("artnet://127.0.0.1:6455?channels=1");
    ASSERT_TRUE(a.spec) << a.error;
    EXPECT_EQ(a.spec->address, "127.0.0.1");
    EXPECT_EQ(a.spec->port, 6455);
    EXPECT_EQ(a.spec->universe, 0);
    EXPECT_TRUE(a.spec->oneChannel);
    const auto d = parseInputUrl("ddp://");
    ASSERT_TRUE(d.spec) << d.error;
    EXPECT_EQ(d.spec->port, 4048);
    const auto w = parseInputUrl("wled-audio://239.0.0.1");
    ASSERT_TRUE(w.spec) << w.error;
    EXPECT_EQ(w.spec->port, 11988);
    EXPECT_EQ(w.spec->address, "239.0.0.1");
    // The refusals cover a missing, zero or non-numeric universe, a universe given to DDP, which
    // has none, an unknown scheme or option, a threshold outside 1 to 255, a port above 65535, and
    // a picture layout asked of a sound input.
    for (const char* bad : {"e131://", "e131://10.0.0.1", "e131:///0", "artnet:///x", "ddp:///1", "osc://x",
                            "e131:///1?threshold=0", "e131:///1?threshold=256", "e131:///1?bogus=1",
                            "wled-audio://?layout=rows", "e131://:99999/1", "plain"}) {
        const auto p = parseInputUrl(bad);
        EXPECT_FALSE(p.spec) << bad;
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // message begins with these words.
        EXPECT_EQ(p.error.rfind("input \"", 0), 0u) << bad << ": " << p.error;
    }
}

TEST(InputUrls, SoundSyncOutputs) {
    struct Case {
        const char* url;
        const char* host;
        int port;
    };
    // An empty host falls back to the multicast group, while a port given alone is kept. The
    // scheme is matched without regard to case, brackets around an IPv6 address are removed, and a
    // lone trailing slash is accepted.
    const Case cases[] = {{"wled-audio://", "239.0.0.1", 11988},
                          {"wled-audio://:12000", "239.0.0.1", 12000},
                          {"WLED-AUDIO://192.168.1.50", "192.168.1.50", 11988},
                          {"wled-audio://[::1]:4000", "::1", 4000},
                          {"wled-audio://node.local/", "node.local", 11988}};
    for (const Case& c : cases) {
        const auto p = parseSoundSyncOutputUrl(c.url);
        ASSERT_TRUE(p.spec) << c.url << ": " << p.error;
        EXPECT_EQ(p.spec->host, c.host) << c.url;
        EXPECT_EQ(p.spec->port, c.port) << c.url;
    }
    for (const char* bad : {"wled-audio://x/1", "wled-audio://x?layout=rows", "wled-audio://x:0", "ddp://x"})
        EXPECT_FALSE(parseSoundSyncOutputUrl(bad).spec) << bad;
    EXPECT_TRUE(isSoundSyncUrl("Wled-Audio://"));
    EXPECT_FALSE(isSoundSyncUrl("wled://"));
}

// Levels of a panel laid out in rows from the top left: pixel p lit when
// `lit(p)`, in a colour whose brightest part is `level`.
Bytes panel(bool (*lit)(int), std::uint8_t level) {
    // Three bytes a pixel, 256 pixels. Only the middle byte, green, is set, so a receiver that
    // averaged the colours would see 128 as about 42 and fail the threshold tests below.
    Bytes rgb(768, 0);
    for (int p = 0; p < 256; ++p)
        if (lit(p)) rgb[3 * static_cast<std::size_t>(p) + 1] = level;
    return rgb;
}

bool evenPixels(int p) { return p % 2 == 0; }
bool firstRow(int p) { return p < 16; }

TEST(InputStreams, E131PictureNeedsBothUniversesAndTheThreshold) {
    InputStream s(*parseInputUrl("e131:///1").spec);
    const Bytes rgb = panel(evenPixels, 128);
    // 510 bytes are 170 whole pixels, so no pixel is split between the universes. The other 86
    // pixels take 258 bytes in the second.
    const Bytes first(rgb.begin(), rgb.begin() + 510), second(rgb.begin() + 510, rgb.end());
    // Taken means the packet was accepted but changed no picture yet, since the second universe
    // has not arrived.
    EXPECT_EQ(s.feed(e131(1, 1, first), 0), InputStream::Fed::Taken);
    EXPECT_EQ(s.feed(e131(2, 1, second), 1), InputStream::Fed::Picture);
    for (int c = 0; c < 256; ++c) EXPECT_EQ(s.picture().test(static_cast<std::size_t>(c)), c % 2 == 0) << c;
    EXPECT_EQ(s.feed(e131(3, 2, first), 2), InputStream::Fed::Dropped);
    EXPECT_EQ(s.dropped(Fault::Universe), 1u);
    EXPECT_EQ(s.feed(e131(1, 1, first), 3), InputStream::Fed::Dropped);  // the same sequence again
    EXPECT_EQ(s.dropped(Fault::Sequence), 1u);

    // At threshold 129 a level of 128 stays dark, though the packets still complete a picture.
    // Fed::Picture therefore says that there is a new picture, not that something is lit.
    InputStream dim(*parseInputUrl("e131:///1?threshold=129").spec);
    const Bytes low = panel(evenPixels, 128);
    dim.feed(e131(1, 1, Bytes(low.begin(), low.begin() + 510)), 0);
    ASSERT_EQ(dim.feed(e131(2, 1, Bytes(low.begin() + 510, low.end())), 0), InputStream::Fed::Picture);
    EXPECT_TRUE(dim.picture().none());

    // With one channel a pixel the 256 levels fit into one universe, so a single packet completes
    // the picture.
    InputStream mono(*parseInputUrl("e131:///9?channels=1").spec);
    Bytes levels(256, 0);
    levels[17] = 200;
    ASSERT_EQ(mono.feed(e131(9, 1, levels), 0), InputStream::Fed::Picture);
    EXPECT_EQ(mono.picture().count(), 1u);
    EXPECT_TRUE(mono.picture().test(17));
}

// The CID byte tells the two sources apart, and each keeps its own sequence. Feeding and expiry
// both take the time as an argument, so the test runs through seconds of silence without waiting.
TEST(InputStreams, HighestPriorityWinsAndASilentSourceGoesDarkAfterTheLossTime) {
    InputStream s(*parseInputUrl("e131:///1?channels=1").spec);
    Bytes all(256, 255), row(256, 0);
    std::fill(row.begin(), row.begin() + 16, std::uint8_t{255});
    // Times are in nanoseconds; this is one millisecond.
    constexpr std::int64_t ms = 1'000'000;
    ASSERT_EQ(s.feed(e131(1, 1, all, 0xAA, 100, "Low"), 0), InputStream::Fed::Picture);
    EXPECT_EQ(s.picture().count(), 256u);
    ASSERT_EQ(s.feed(e131(1, 1, row, 0xBB, 150, "High"), 10 * ms), InputStream::Fed::Picture);
    EXPECT_EQ(s.picture().count(), 16u);
    EXPECT_EQ(s.feed(e131(1, 2, all, 0xAA, 100, "Low"), 20 * ms), InputStream::Fed::Taken);
    EXPECT_EQ(s.picture().count(), 16u) << "the lower priority is heard but not shown";
    EXPECT_NE(s.describe(20 * ms).find("\"High\" priority 150"), std::string::npos) << s.describe(20 * ms);
    // High falls silent; Low goes on and takes over once High is lost.
    EXPECT_EQ(s.feed(e131(1, 3, all, 0xAA, 100, "Low"), 2000 * ms), InputStream::Fed::Taken);
    // High was last heard at 10 ms and the loss time is 2500 ms. At 2000 ms it still holds the
    // board; at 2511 ms it has been silent for 2501 ms, so Low's packet is shown.
    EXPECT_EQ(s.feed(e131(1, 4, all, 0xAA, 100, "Low"), 2511 * ms), InputStream::Fed::Picture);
    EXPECT_EQ(s.picture().count(), 256u);
    // Low was last heard at 2511 ms. At 5010 ms that is 2499 ms ago and the picture stays; at 5011
    // ms it is exactly 2500 ms and the board goes dark.
    EXPECT_FALSE(s.expire(5010 * ms));
    EXPECT_TRUE(s.expire(5011 * ms));
    EXPECT_TRUE(s.picture().none());
    EXPECT_FALSE(s.expire(6000 * ms)) << "once";
    EXPECT_NE(s.describe(6000 * ms).find("dark"), std::string::npos);
    // A source that says it stops leaves the board dark at once.
    ASSERT_EQ(s.feed(e131(1, 5, all, 0xAA, 100, "Low"), 7000 * ms), InputStream::Fed::Picture);
    // The levels in this packet are still full, but the terminated flag outweighs them, and the
    // change to dark is reported as a new picture.
    EXPECT_EQ(s.feed(e131(1, 6, all, 0xAA, 100, "Low", 0x40), 7001 * ms), InputStream::Fed::Picture);
    EXPECT_TRUE(s.picture().none());
    EXPECT_EQ(s.feed(e131(1, 7, all, 0xAA, 100, "Low", 0x80), 7002 * ms), InputStream::Fed::Dropped) << "preview data";
}

TEST(InputStreams, ArtNetAndDdpReadBackTheWiring) {
    InputStream art(*parseInputUrl("artnet:///3?layout=serpentine").spec);
    // Serpentine from the top left: row 1 runs right to left, so its first
    // pixel (16) is cell 31.
    Bytes rgb(768, 0);
    // The first colour byte of pixel 16 is at 48, well inside the first universe's 510 bytes.
    rgb[3 * 16] = 200;
    // The second universe comes first here: the picture waits for both halves, whatever their
    // order.
    EXPECT_EQ(art.feed(artDmx(4, 0, Bytes(rgb.begin() + 510, rgb.end())), 0), InputStream::Fed::Taken);
    ASSERT_EQ(art.feed(artDmx(3, 0, Bytes(rgb.begin(), rgb.begin() + 510)), 0), InputStream::Fed::Picture);
    EXPECT_EQ(art.picture().count(), 1u);
    EXPECT_TRUE(art.picture().test(31));

    InputStream ddp(*parseInputUrl("ddp://?start=bottom-right").spec);
    const Bytes lit = panel(firstRow, 255);  // the panel's first 16 pixels: the bottom row, from the right
    Bytes head = {0x40, 0x01, 0x0B, 0x01, 0, 0, 0, 0, 0x01, 0x80};  // 384 bytes at 0, no push
    head.insert(head.end(), lit.begin(), lit.begin() + 384);
    EXPECT_EQ(ddp.feed(head, 0), InputStream::Fed::Taken);
    // Bytes 4 to 7 hold the offset, 0x0180 = 384, where the first packet ended. The push flag,
    // 0x41 instead of 0x40, is what turns the collected bytes into a picture.
    Bytes tail = {0x41, 0x02, 0x0B, 0x01, 0, 0, 0x01, 0x80, 0x01, 0x80};  // 384 bytes at 384, push
    tail.insert(tail.end(), lit.begin() + 384, lit.end());
    ASSERT_EQ(ddp.feed(tail, 0), InputStream::Fed::Picture);
    EXPECT_EQ(ddp.picture().count(), 16u);
    // Together with the count of 16 this shows that the bottom row, cells 240 to 255, is lit and
    // nothing else is.
    for (int c = 240; c < 256; ++c) EXPECT_TRUE(ddp.picture().test(static_cast<std::size_t>(c)));
}

TEST(InputStreams, BadPacketsAreCountedByKind) {
    InputStream s(*parseInputUrl("e131:///1").spec);
    s.feed(Bytes(20, 0), 0);
    s.feed(Bytes(700, 0), 0);
    // A full packet has 126 + 512 = 638 bytes. The added byte leaves the lengths inside unchanged,
    // yet the packet must count as Oversize.
    Bytes big = e131(1, 1, Bytes(512, 0));
    big.push_back(0);
    s.feed(big, 0);
    s.feed(artDmx(0, 0, Bytes(10, 1)), 0);
    EXPECT_EQ(s.dropped(), 4u);
    EXPECT_EQ(s.dropped(Fault::Short), 1u);
    EXPECT_EQ(s.dropped(Fault::Oversize), 1u);
    // The 700 zero bytes and the ArtDmx packet both lack the ACN identifier. That is the reason
    // counted, though one is longer and the other shorter than an E1.31 packet can be.
    EXPECT_EQ(s.dropped(Fault::Vector), 2u);
    EXPECT_NE(s.describe(0).find("4 dropped"), std::string::npos) << s.describe(0);
}

}  // namespace
}  // namespace lampgrid::inputs

namespace lampgrid {
namespace {

TEST(SoundSyncOut, BandsLevelPeakAndBeatOfOneFft) {
    // Levels 0 to 85 are stretched over 0 to 254, and values outside that range are clamped.
    // Converting there and back must return the same level, so rounding may not lose a step.
    EXPECT_EQ(syncValueOfLevel(0), 0);
    EXPECT_EQ(syncValueOfLevel(85), 254);
    EXPECT_EQ(syncValueOfLevel(500), 254);
    EXPECT_EQ(syncValueOfLevel(-3), 0);
    for (int level : {0, 10, 11, 40, 80, 85}) EXPECT_EQ(levelOfSyncValue(syncValueOfLevel(level)), level) << level;
    EXPECT_EQ(levelOfSyncValue(255), 85);

    // A tone in bin 46 (about 993 Hz): band 5 (bins 41..50).
    std::array<float, kMagnitudeBufferSize> mags{};
    mags[46] = 0.04f;  // 500 × √0.04 = 100 in that bin, a band level of 10
    SoundSyncState state;
    const inputs::SoundSync s = soundSyncOf(mags.data(), state);
    // The array counts from 0, so band 5 is index 4; the other bands must stay at 0.
    for (int b = 0; b < 16; ++b) EXPECT_EQ(s.fftResult[static_cast<std::size_t>(b)], b == 4 ? syncValueOfLevel(10) : 0) << b;
    // A bin is 11050 / 512, about 21.58 Hz, wide, so bin 46 lies near 992.8 Hz.
    EXPECT_NEAR(s.fftMajorPeak, 46 * 11050.0 / 512, 0.01);
    // The magnitude is passed on as it came, without the scaling used for the bands.
    EXPECT_FLOAT_EQ(s.fftMagnitude, 0.04f);
    EXPECT_EQ(s.samplePeak, 0);
    EXPECT_GT(s.sampleRaw, 0.0f);
    // The smoothed level starts from silence in a new state, so after one call it still lags
    // behind the raw one.
    EXPECT_LT(s.sampleSmth, s.sampleRaw);

    // A sudden loud bass after quiet is a beat; the same again soon after is not.
    std::array<float, kMagnitudeBufferSize> bass{};
    for (int k = 1; k <= 10; ++k) bass[static_cast<std::size_t>(k)] = 0.09f;  // 150 a bin: level 150
    SoundSyncState quiet;
    // A new state has heard nothing, so the first loud spectrum stands out as a beat.
    EXPECT_EQ(soundSyncOf(bass.data(), quiet).samplePeak, 1);
    // The state must be the same object throughout: these calls make the loud bass the usual
    // level, so one more of the same is no longer a beat.
    for (int i = 0; i < 30; ++i) soundSyncOf(bass.data(), quiet);
    EXPECT_EQ(soundSyncOf(bass.data(), quiet).samplePeak, 0);

    std::array<float, kMagnitudeBufferSize> silence{};
    SoundSyncState none;
    const inputs::SoundSync z = soundSyncOf(silence.data(), none);
    // Silence has no loudest bin, and the peak must then be a plain 0 rather than the frequency of
    // some bin.
    EXPECT_EQ(z.fftMajorPeak, 0.0f);
    EXPECT_EQ(z.sampleRaw, 0.0f);
}

}  // namespace
}  // namespace lampgrid
