/*
 * Checks the fixed 384-byte image that a module configuration is saved as, byte by byte when
 * written and field by field when read back. Mode codes at bytes 72 to 75 decide which input and
 * output blocks are present: blocks that are not present are written as zeros, and on reading
 * their fields keep what the record held. Because of that, parsing updates an existing record, and
 * its program version must be set first, since the parser accepts an image by the record's
 * version. Writing turns an invalid mode code into 0, while reading leaves the field alone.
 */
#include "config/config_binary.h"

#include <gtest/gtest.h>

#include <vector>

#include "config_samples.h"

namespace merix {
namespace {

namespace off = config_binary;

using samples::startRecord;

// Copies n bytes from offset at; the caller keeps at + n within the image.
std::vector<uint8_t> slice(const ConfigBinary& b, std::size_t at, std::size_t n) {
    return {b.begin() + at, b.begin() + at + n};
}

// The range excludes its end, so adjoining ranges can share a bound and byte 383 stays out of
// allZero(b, 72, 383).
bool allZero(const ConfigBinary& b, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        if (b[i] != 0)
            return false;
    }
    return true;
}

TEST(ConfigBinaryFormat, StartValuesGiveHeaderSlotAddressesAndEndMarkOnly) {
    const ConfigBinary b = formatConfigBinary(startRecord());
    EXPECT_EQ(slice(b, 0, 16), (std::vector<uint8_t>{'Y', '-', 'M', 'E', 'R', 'I', 'X', 0x20, 0, 1,
                                                     0, 0, 0, 0, 0, 6}));
    // Slot addresses have the low byte first: 0x80, 0x06 is 0x0680, followed by 0x0700, 0x0780 and
    // 0x0800.
    EXPECT_EQ(slice(b, 64, 8),
              (std::vector<uint8_t>{0x80, 0x06, 0x00, 0x07, 0x80, 0x07, 0x00, 0x08}));
    EXPECT_TRUE(allZero(b, 16, 64));
    EXPECT_TRUE(allZero(b, 72, 383));
    // The end mark is the last byte of the image and is present even when no block is.
    EXPECT_EQ(b[383], 0x40);
}

TEST(ConfigBinaryFormat, BuildNumberIsWrittenHighByteFirst) {
    ModuleConfig c = startRecord();
    c.appVersion[3] = 0x0102;
    const ConfigBinary b = formatConfigBinary(c);
    EXPECT_EQ(b[14], 0x01);
    EXPECT_EQ(b[15], 0x02);
}

// One record's mode codes and the four bytes they pack into. Each byte holds two codes, the first
// of the pair in the low nibble: inputs {1, 4} give 0x41.
struct ModeCase {
    std::array<uint32_t, 4> inputs;
    std::array<uint32_t, 4> outputs;
    std::array<uint8_t, 4> bytes;  // 72 to 75
};

TEST(ConfigBinaryFormat, ModeBytesHoldOnlyCodesValidForTheirPosition) {
    // Validity depends on position. Input code 4 is written for the second and fourth input but
    // not for the first, and code 5 only for the fourth; output code 1 is valid for the first
    // output and not for the second. The two largest values show that a code is checked whole
    // before it is cut to a nibble.
    const ModeCase cases[] = {
        {{1, 4, 2, 0}, {1, 0, 2, 3}, {0x41, 0x02, 0x01, 0x32}},
        {{3, 3, 3, 5}, {4, 2, 4, 3}, {0x33, 0x53, 0x24, 0x34}},
        {{4, 2, 5, 5}, {5, 1, 9, 4}, {0x00, 0x50, 0x00, 0x00}},  // invalid codes give 0
        {{0xFFFFFFFF, 5, 0, 4}, {0, 4, 0, 0xFFFFFFFF}, {0x00, 0x40, 0x00, 0x00}},
    };
    for (const ModeCase& mc : cases) {
        ModuleConfig c = startRecord();
        c.inputMode = mc.inputs;
        c.outputMode = mc.outputs;
        const ConfigBinary b = formatConfigBinary(c);
        EXPECT_EQ(slice(b, 72, 4), std::vector<uint8_t>(mc.bytes.begin(), mc.bytes.end()));
    }
}

TEST(ConfigBinaryFormat, InputBlocks) {
    ModuleConfig c = startRecord();
    c.inputMode = {1, 4, 2, 1};
    c.activeEdge = {2, 0, 0, 1};
    c.countMode = {1, 1, 0, 2};
    c.countRate = {0, 1};
    c.matchHoldTime = {250, 77, 99, 55};
    c.presetValue = {0x1234, 0x99, 0x80000005, 0x42};
    c.filterTime = {10, 5, 99, 300};
    const ConfigBinary b = formatConfigBinary(c);
    // Each filter time has one byte, so 300 is stored as its low byte, 44. These bytes are written
    // for every input, including B, which has no block.
    EXPECT_EQ(slice(b, 76, 4), (std::vector<uint8_t>{10, 5, 99, 300 & 0xFF}));
    // A: single-phase, both edges, counter resets, plain hold time.
    EXPECT_EQ(slice(b, 80, 8), (std::vector<uint8_t>{0x05, 0, 0x34, 0x12, 0, 0, 0xFA, 0x00}));
    // B is an interrupt input: no block although a preset is stored.
    EXPECT_TRUE(allZero(b, 88, 96));
    // C: quadrature with fourfold rate of the C+D pair, counting continues: no hold time.
    EXPECT_EQ(slice(b, 96, 8), (std::vector<uint8_t>{0x08, 0, 0x05, 0, 0, 0x80, 0, 0}));
    // D: a count mode outside 0 and 1 leaves the flag byte and the hold time 0.
    EXPECT_EQ(slice(b, 104, 8), (std::vector<uint8_t>{0, 0, 0x42, 0, 0, 0, 0, 0}));
}

// Channel 1 uses run mode 2, the one that brings its segment table into the image; channel 2 uses
// run mode 0.
TEST(ConfigBinaryFormat, PulseBlockAndSegmentTableOfAMultiSegmentChannel) {
    ModuleConfig c = startRecord();
    c.outputMode = {1, 0, 1, 0};
    c.pulseMode[0] = {2, 1, 1, 3};
    c.pulseMode[1] = {0, 0, 0, 9};
    // All seven values differ, so a swapped field shows. The block stores them in another order,
    // low byte first: the last value, 0x80000120, comes first at byte 114, and the first, 0x1500,
    // comes last at byte 132.
    c.profile[0] = {0x1500, 0x20, 0x45000, 0x250, 0x120, 0x30000, 0x80000120};
    c.segPosition[0][0] = 0x80000100;
    c.segSpeed[0][7] = EmptyValue;
    c.segSpeed[1][0] = 0x99;  // channel 2 runs mode 0: its table is not written
    const ConfigBinary b = formatConfigBinary(c);
    // The high nibble of the first byte is the run mode plus one, so mode 2 gives 3; the two
    // lowest bits are the second and third mode fields. The next byte holds the segment count, 3.
    EXPECT_EQ(
        slice(b, 112, 22),
        (std::vector<uint8_t>{0x33, 0x03, 0x20, 0x01, 0x00, 0x80, 0x00, 0x00, 0x03, 0x00, 0x50,
                              0x02, 0x20, 0x01, 0x20, 0x00, 0x00, 0x50, 0x04, 0x00, 0x00, 0x15}));
    EXPECT_EQ(slice(b, 166, 8), (std::vector<uint8_t>{0x00, 0x01, 0, 0x80, 0, 0, 0, 0}));
    // The last speed ends the 64-byte table at bytes 226 to 229. EmptyValue is stored as it is, as
    // four 0xFF bytes.
    EXPECT_EQ(slice(b, 222, 8), (std::vector<uint8_t>{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(b[139], 0x10);  // run mode 0, segment count 9 not written
    EXPECT_EQ(b[140], 0x00);
    EXPECT_TRUE(allZero(b, 230, 294));
}

TEST(ConfigBinaryFormat, PwmChannelHasOnlyItsFiveBytes) {
    ModuleConfig c = startRecord();
    c.outputMode = {4, 0, 0, 0};
    // Both channels get PWM values, but only output 1 is in mode 4, so nothing of channel 2 may
    // appear.
    c.pwmTimeBase = {1, 1};
    c.pwmWidth = {0x1234, 5};
    c.pwmPeriod = {0xABCD, 6};
    const ConfigBinary b = formatConfigBinary(c);
    EXPECT_TRUE(allZero(b, 112, 134));
    // Time base in one byte, then width and period with the low byte first: 0x1234 becomes 0x34,
    // 0x12.
    EXPECT_EQ(slice(b, 134, 5), (std::vector<uint8_t>{0x01, 0x34, 0x12, 0xCD, 0xAB}));
    EXPECT_TRUE(allZero(b, 139, 383));
}

TEST(ConfigBinaryRoundTrip, RestoresTheRecordAndTheSlotAddresses) {
    ModuleConfig saved = samples::fullConfiguration();
    // The mirror layout: channel 1 as PWM, channel 2 with the segment table.
    ModuleConfig mirrored = startRecord();
    mirrored.outputMode = {4, 3, 1, 2};
    mirrored.pwmTimeBase[0] = 1;
    mirrored.pwmWidth[0] = 3;
    mirrored.pwmPeriod[0] = 2;
    mirrored.profile[1] = saved.profile[0];
    mirrored.pulseMode[1] = saved.pulseMode[0];
    mirrored.segSpeed[1] = saved.segSpeed[0];
    mirrored.segPosition[1] = saved.segPosition[0];
    // Includes 0 and 65535, the ends of the 16-bit range, which must come back unchanged.
    mirrored.slotBase = {6143, 0, 1, 65535};

    for (const ModuleConfig& original : {saved, mirrored}) {
        const ConfigBinary b = formatConfigBinary(original);
        // Loading starts from fresh start values, so any field that differs from them must have
        // come through the image.
        ModuleConfig loaded = startRecord();
        ASSERT_TRUE(parseConfigBinary(loaded, b));
        EXPECT_EQ(loaded.persistent(), original.persistent());
        // Compared separately, so that the addresses are checked whatever persistent() covers.
        EXPECT_EQ(loaded.slotBase, original.slotBase);
    }
}

TEST(ConfigBinaryRead, KeepsFieldsOfBlocksThatAreNotPresent) {
    ModuleConfig loaded = samples::fullConfiguration();
    const ModuleConfig before = loaded;
    // The start record has mode 0 everywhere, so its image holds no blocks. Modes, filter times
    // and slot addresses are overwritten even so, as they lie outside the blocks.
    ASSERT_TRUE(parseConfigBinary(loaded, formatConfigBinary(startRecord())));
    EXPECT_EQ(loaded.inputMode, (std::array<uint32_t, 4>{}));
    EXPECT_EQ(loaded.outputMode, (std::array<uint32_t, 4>{}));
    EXPECT_EQ(loaded.filterTime, (std::array<uint16_t, 4>{}));
    EXPECT_EQ(loaded.slotBase, kSlotBaseStart);
    EXPECT_EQ(loaded.profile, before.profile);
    EXPECT_EQ(loaded.presetValue, before.presetValue);
    EXPECT_EQ(loaded.matchHoldTime, before.matchHoldTime);
    EXPECT_EQ(loaded.segSpeed, before.segSpeed);
    EXPECT_EQ(loaded.pwmPeriod, before.pwmPeriod);
}

// One mode byte to place in the image and the modes expected afterwards. The record starts with 9,
// which is no valid code, so a 9 in the result means the field was left alone.
struct NibbleCase {
    std::size_t byte;
    uint8_t value;
    std::array<uint32_t, 4> inputs;  // expected, from a record holding {9, 9, 9, 9}
    std::array<uint32_t, 4> outputs;
};

TEST(ConfigBinaryRead, ModeCodeReplacesTheFieldOnlyWhenValidForItsPosition) {
    // The two nibbles are judged separately: 0x60 in byte 73 sets input C to 0 and leaves D,
    // because 6 is not a code of D. Zero is a valid code and replaces the field.
    const NibbleCase cases[] = {
        {72, 0x57, {9, 9, 9, 9}, {9, 9, 9, 9}},  // 7 is no input code, 5 not one of input B
        {72, 0x43, {3, 4, 9, 9}, {9, 9, 9, 9}}, {72, 0x24, {9, 9, 9, 9}, {9, 9, 9, 9}},
        {73, 0x52, {9, 9, 2, 5}, {9, 9, 9, 9}}, {73, 0x60, {9, 9, 0, 9}, {9, 9, 9, 9}},
        {74, 0x34, {9, 9, 9, 9}, {4, 3, 9, 9}}, {74, 0x15, {9, 9, 9, 9}, {9, 9, 9, 9}},
        {75, 0x20, {9, 9, 9, 9}, {9, 9, 0, 2}}, {75, 0x4F, {9, 9, 9, 9}, {9, 9, 9, 9}},
    };
    for (const NibbleCase& nc : cases) {
        ConfigBinary b = formatConfigBinary(startRecord());
        // With 0xFF in the other mode bytes, only the byte under test can change a field.
        b[72] = b[73] = b[74] = b[75] = 0xFF;  // no valid code anywhere
        b[nc.byte] = nc.value;
        ModuleConfig c = startRecord();
        c.inputMode = {9, 9, 9, 9};
        c.outputMode = {9, 9, 9, 9};
        ASSERT_TRUE(parseConfigBinary(c, b));
        EXPECT_EQ(c.inputMode, nc.inputs) << nc.byte << " " << int(nc.value);
        EXPECT_EQ(c.outputMode, nc.outputs) << nc.byte << " " << int(nc.value);
    }
}

TEST(ConfigBinaryRead, InputBlockFlags) {
    ConfigBinary b = formatConfigBinary(startRecord());
    // The low nibble is A and the high one B. Code 2 is refused for B, so B keeps the 1 set below,
    // and that kept mode is what makes its block be read.
    b[72] = 0x21;  // A single-phase, B invalid (kept as single-phase below)
    b[73] = 0x02;  // C quadrature, D 0
    // Bit 0 sets the count mode to 1. The two bits above it hold the edge, here 3, which is not
    // accepted, so the edge stays 1.
    b[80] = 0x07;  // counter resets, edge bits 6: edge unchanged
    b[86] = 0x34;
    b[87] = 0x12;
    b[88] = 0x04;  // B: both edges, counting continues: hold time not read
    // A hold time of 17 lies in the image for B, but the record must keep its 44 because counting
    // continues.
    b[94] = 0x11;
    // Bit 3 is the count rate of the C+D pair and bit 0 the count mode. The edge bits play no part
    // for quadrature, so C keeps edge 2.
    b[96] = 0x09;  // C: fourfold, resets
    ModuleConfig c = startRecord();
    c.inputMode[1] = 1;
    c.activeEdge = {1, 0, 2, 2};
    c.countRate = {0, 0};
    c.matchHoldTime = {0, 44, 0, 0};
    ASSERT_TRUE(parseConfigBinary(c, b));
    EXPECT_EQ(c.inputMode, (std::array<uint32_t, 4>{1, 1, 2, 0}));
    EXPECT_EQ(c.countMode, (std::array<uint16_t, 4>{1, 0, 1, 0}));
    EXPECT_EQ(c.activeEdge, (std::array<uint16_t, 4>{1, 2, 2, 2}));
    EXPECT_EQ(c.countRate, (std::array<uint16_t, 2>{0, 1}));
    EXPECT_EQ(c.matchHoldTime, (std::array<uint16_t, 4>{0x1234, 44, 0, 0}));
}

TEST(ConfigBinaryRead, PulseBlockKeepsModesItCannotRead) {
    ConfigBinary b = formatConfigBinary(startRecord());
    b[74] = 0x01;
    b[75] = 0x01;
    // Only the run mode is refused: the low nibble 3 still sets the second and third mode fields
    // to 1.
    b[112] = 0x53;  // run mode nibble 5: unchanged
    b[113] = 0x29;  // segment count nibble 9: unchanged
    // For channel 2, run mode nibble 4 gives mode 3, low nibble 2 sets just the second field, and
    // the next byte gives 7 segments.
    b[139] = 0x42;
    b[140] = 0x07;
    b[166] = 0x11;  // channel 1 table is read although its run mode is not 2
    ModuleConfig c = startRecord();
    c.pulseMode[0] = {1, 0, 0, 4};
    c.segPosition[0][0] = 0x99;
    ASSERT_TRUE(parseConfigBinary(c, b));
    EXPECT_EQ(c.pulseMode[0], (PulseModeSet{1, 1, 1, 4}));
    EXPECT_EQ(c.pulseMode[1], (PulseModeSet{3, 1, 0, 7}));
    EXPECT_EQ(c.segPosition[0][0], 0x11u);
    // Once the mode code marks the block as present, its zero bytes are taken as real values.
    EXPECT_EQ(c.profile[0], (PulseProfile{0, 0, 0, 0, 0, 0, 0}));
}

TEST(ConfigBinaryRead, RejectsImagesItCannotTrustAndChangesNothing) {
    const ConfigBinary good = formatConfigBinary(samples::fullConfiguration());
    // Each case breaks one condition for acceptance: length, magic, end mark or version.
    struct RejectCase {
        const char* what;
        std::array<uint16_t, 4> version;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> wrongMagic(good.begin(), good.end());
    // Changes the seventh and last byte of the magic, so a shorter comparison would let this image
    // pass.
    wrongMagic[6] = 'Y';
    std::vector<uint8_t> wrongEnd(good.begin(), good.end());
    wrongEnd[383] = 0x41;
    const std::vector<uint8_t> full(good.begin(), good.end());
    const RejectCase cases[] = {
        {"383 bytes", kProgramVersion, {good.begin(), good.end() - 1}},
        {"empty", kProgramVersion, {}},
        {"wrong magic", kProgramVersion, wrongMagic},
        {"wrong end mark", kProgramVersion, wrongEnd},
        {"version unknown", {0, 0, 0, 0}, full},
        {"version 1.0.0.3", {1, 0, 0, 3}, full},
        {"version 1.0.0.7", {1, 0, 0, 7}, full},
        {"version 2.0.0.6", {2, 0, 0, 6}, full},
        {"version 1.1.0.5", {1, 1, 0, 5}, full},
    };
    for (const RejectCase& rc : cases) {
        ModuleConfig c = startRecord();
        // The version that counts is the one in the record being loaded, not the one in the
        // image's header.
        c.appVersion = rc.version;
        // Taken after the version is set, so the comparison shows that a refused image leaves the
        // record untouched.
        const ModuleConfig before = c;
        EXPECT_FALSE(parseConfigBinary(c, rc.bytes)) << rc.what;
        EXPECT_EQ(c.persistent(), before.persistent()) << rc.what;
        EXPECT_EQ(c.slotBase, before.slotBase) << rc.what;
    }
    // Builds 4, 5 and 6 of version 1.0.0 all read the same image; builds 3 and 7 above mark the
    // limits.
    for (uint16_t build : {4, 5, 6}) {
        ModuleConfig c;
        c.appVersion = {1, 0, 0, build};
        EXPECT_TRUE(parseConfigBinary(c, good)) << build;
    }
}

TEST(ConfigBinaryRead, IgnoresBytesAfterTheImageAndTheUnexaminedHeader) {
    const ModuleConfig saved = samples::fullConfiguration();
    const ConfigBinary good = formatConfigBinary(saved);
    std::vector<uint8_t> longer(good.begin(), good.end());
    // Overwrites everything between the magic and the slot addresses, the version numbers at bytes
    // 8 to 15 included; loading must not depend on them.
    for (std::size_t i = 7; i < 64; ++i)
        longer[i] = 0xEE;
    // Extra length is accepted, whereas a single byte too few is refused.
    longer.resize(500, 0xAA);
    ModuleConfig c = startRecord();
    ASSERT_TRUE(parseConfigBinary(c, longer));
    EXPECT_EQ(c.persistent(), saved.persistent());
}

}  // namespace
}  // namespace merix
