// The PLC and module simulator on its own: memory limits, modes, slot tables, CPU information,
// the module's end code handling, faults and the retentive state.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "ferrum/link_config.h"
#include "ferrum/simulated_plc.h"
#include "ferrum/state_file.h"
#include "files/replace_file.h"
#include "temp_folder.h"

namespace merix::ferrum {
namespace {

// Builds one item for the R area. Each word goes in low byte first, so 0x1234 becomes the bytes 34
// 12, and data ends up twice as long as the count, which the transfer checks.
MemoryAccess words(uint32_t address, std::vector<uint16_t> values) {
    MemoryAccess item{kAreaR, address, uint16_t(values.size()), {}};
    for (uint16_t v : values) {
        item.data.push_back(uint8_t(v & 0xFF));
        item.data.push_back(uint8_t(v >> 8));
    }
    return item;
}

// The buffer is sized before the transfer because the simulator compares its length with the
// count. A count of 0 gives an empty buffer.
MemoryAccess readWords(uint32_t address, uint16_t count) {
    return MemoryAccess{kAreaR, address, count, std::vector<uint8_t>(2u * count)};
}

// Count and buffer size are separate parameters so that a test can ask for five pairs in ten
// bytes, or make the two disagree on purpose.
MemoryAccess readBytes(uint32_t address, uint16_t count, uint16_t byteSize) {
    return MemoryAccess{kAreaSystem, address, count, std::vector<uint8_t>(byteSize)};
}

// Takes the item by value and passes it on as a list of one; the caller gets the result code back
// and judges it, so refused writes can be tested too.
uint32_t write(SimulatedPlc& plc, MemoryAccess item) {
    return plc.transfer({&item, 1}, true);
}

// Goes through transfer() and not through rMemory(), so it sees what a client on the link would
// see. The bytes 34 12 come back as 0x1234. A refused read is recorded as a failure, but the
// function still returns the buffer.
std::vector<uint16_t> read(SimulatedPlc& plc, uint32_t address, uint16_t count) {
    MemoryAccess item = readWords(address, count);
    EXPECT_EQ(plc.transfer({&item, 1}, false), kOk);
    std::vector<uint16_t> out;
    for (size_t i = 0; i < item.data.size(); i += 2) {
        out.push_back(uint16_t(item.data[i] | (item.data[i + 1] << 8)));
    }
    return out;
}

// Passes the count as the byte size as well, so count here means bytes: the ten-byte slot table is
// read with 10, not with 5 pairs.
std::vector<uint8_t> readSystem(SimulatedPlc& plc, uint32_t address, uint16_t count) {
    MemoryAccess item = readBytes(address, count, count);
    EXPECT_EQ(plc.transfer({&item, 1}, false), kOk);
    return item.data;
}

// Fields not set here, such as pointers and slotTable, keep the defaults of LinkConfig.
LinkConfig link(uint8_t type, std::vector<int> slots, PlcMode mode = PlcMode::Run) {
    LinkConfig c;
    c.typeCode = type;
    c.moduleSlots = std::move(slots);
    c.mode = mode;
    return c;
}

TEST(SimulatedPlc, RefusesRangesOutsideTheAreaAndTouchesNothing) {
    struct Case {
        const char* what;
        MemoryAccess item;
        uint32_t result;
    };
    // The R area has 16384 words, so the last address is 16383 (octal 37777), and the system area
    // ends at byte 2047. The cases sit on both sides of these limits. For address 0xFFFFFFFF with
    // count 1 the end wraps to 0 in 32-bit arithmetic, so a plain check of address plus count
    // would let it through.
    const std::vector<Case> cases = {
        {"last R word", readWords(16383, 1), kOk},
        {"R36000 pointer block", readWords(15360, 3), kOk},
        {"one word past R37777", readWords(16383, 2), kBadAddress},
        {"address far outside", readWords(0xFFFFFFFF, 1), kBadAddress},
        {"whole R memory", readWords(0, 16384), kOk},
        {"count 0", readWords(100, 0), kBadCount},
        {"byte size not twice the count", MemoryAccess{kAreaR, 0, 2, std::vector<uint8_t>(3)},
         kBadCount},
        {"type code byte", readBytes(15, 1, 1), kOk},
        {"slot table as five pairs", readBytes(358, 5, 10), kOk},
        {"CPU information", readBytes(1089, 24, 24), kOk},
        {"last system byte", readBytes(2047, 1, 1), kOk},
        {"past the system area", readBytes(2047, 2, 2), kBadAddress},
        {"system count and size disagree", readBytes(0, 3, 4), kBadCount},
        {"unknown area", MemoryAccess{18, 0, 1, std::vector<uint8_t>(2)}, kBadArea},
    };
    for (const Case& c : cases) {
        // A new PLC for each case keeps a write that succeeded in one case out of the memory
        // compared in the next.
        SimulatedPlc plc(link(90, {0}));
        MemoryAccess item = c.item;
        EXPECT_EQ(plc.transfer({&item, 1}, false), c.result) << c.what;
        // A write of the same shape either lands inside the area or changes nothing at all.
        MemoryAccess w = c.item;
        // 0xEE in all bytes makes a partly executed write visible, since it differs from the
        // memory's zeros and pointer values.
        std::fill(w.data.begin(), w.data.end(), 0xEE);
        const std::vector<uint16_t> rBefore(plc.rMemory().begin(), plc.rMemory().end());
        const uint32_t wr = plc.transfer({&w, 1}, true);
        // The write's code is not compared with c.result: a system range that may be read can
        // still be refused for writing. What counts here is that a refusal leaves R memory as it
        // was.
        if (wr != kOk) {
            EXPECT_TRUE(std::equal(rBefore.begin(), rBefore.end(), plc.rMemory().begin()))
                << c.what;
        }
    }
}

// The first item is valid and the second runs past the end. Word 5000 must stay 0, which holds
// only if the whole list is checked before the first item is stored.
TEST(SimulatedPlc, ServesAListWholeOrNotAtAll) {
    SimulatedPlc plc(link(90, {0}));
    std::vector<MemoryAccess> items = {words(5000, {0x1234}), words(16383, {1, 2})};
    EXPECT_EQ(plc.transfer(items, true), kBadAddress);
    EXPECT_EQ(plc.rMemory()[5000], 0);
    items[1] = words(16383, {7});
    EXPECT_EQ(plc.transfer(items, true), kOk);
    EXPECT_EQ(plc.rMemory()[5000], 0x1234);
    EXPECT_EQ(plc.rMemory()[16383], 7);
}

TEST(SimulatedPlc, SystemAreaTakesWritesOnlyAtTheCpuInformationRequest) {
    SimulatedPlc plc(link(90, {0}));
    MemoryAccess typeCode = readBytes(15, 1, 1);
    // 124 differs from the configured 90, so the read below would show a write that was refused
    // but stored all the same.
    typeCode.data[0] = 124;
    EXPECT_EQ(plc.transfer({&typeCode, 1}, true), kWriteProtected);
    EXPECT_EQ(readSystem(plc, 15, 1)[0], 90);
    MemoryAccess mode = readBytes(265, 2, 2);
    EXPECT_EQ(plc.transfer({&mode, 1}, true), kWriteProtected);
}

// Byte 265 holds the sub mode and byte 266 the main mode. TermRun and TermStop share main mode 2
// and differ in the sub mode, 3 against 0, so both bytes are needed to tell them apart.
TEST(SimulatedPlc, ModeBytesFollowTheMode) {
    struct Case {
        PlcMode mode;
        uint8_t sub, main;
        bool running;
    };
    for (const Case& c : {Case{PlcMode::Run, 0, 1, true}, Case{PlcMode::TermRun, 3, 2, true},
                          Case{PlcMode::TermStop, 0, 2, false}, Case{PlcMode::Stop, 0, 4, false}}) {
        SimulatedPlc plc(link(90, {0}, c.mode));
        EXPECT_EQ(readSystem(plc, 265, 2), (std::vector<uint8_t>{c.sub, c.main}))
            << toString(c.mode);
        EXPECT_EQ(plc.running(), c.running);
        // Starts in a mode other than the wanted one, so that the first setMode() is a real
        // change. It returns true for a change and false when the mode is already set, and the
        // bytes must match those of a PLC that was configured in that mode.
        SimulatedPlc other(link(90, {0}, c.mode == PlcMode::Run ? PlcMode::Stop : PlcMode::Run));
        EXPECT_TRUE(other.setMode(c.mode));
        EXPECT_FALSE(other.setMode(c.mode));
        EXPECT_EQ(readSystem(other, 265, 2), (std::vector<uint8_t>{c.sub, c.main}));
    }
}

TEST(SimulatedPlc, SlotTableAndPointerWordsFollowTheFamily) {
    struct Case {
        uint8_t type;
        std::vector<int> slots;
        std::vector<uint8_t> table;  // first four bytes
        uint32_t pointerWord;
        std::vector<uint16_t> pointers;
    };
    // For types 90, 122, 85 and 87, slot n is marked in table byte n. Type 124 is shifted by one:
    // slot 0 marks byte 1 and slot 2 marks byte 3. The three pointer words are filled whichever
    // slots are occupied, in steps of 128 words, and their place and first value depend on the
    // type.
    const std::vector<Case> cases = {
        {90, {0}, {0x4A, 0, 0, 0}, 3896, {1664, 1792, 1920}},
        {122, {1, 2}, {0, 0x4A, 0x4A, 0}, 3896, {1664, 1792, 1920}},
        {124, {0}, {0, 0x4A, 0, 0}, 15360, {1664, 1792, 1920}},
        {124, {2}, {0, 0, 0, 0x4A}, 15360, {1664, 1792, 1920}},
        {85, {1, 3}, {0, 0x4A, 0, 0x4A}, 4017, {1792, 1920, 2048}},
        {87, {2}, {0, 0, 0x4A, 0}, 4017, {1792, 1920, 2048}},
    };
    for (const Case& c : cases) {
        SimulatedPlc plc(link(c.type, c.slots));
        const auto table = readSystem(plc, 358, 10);
        EXPECT_EQ(std::vector<uint8_t>(table.begin(), table.begin() + 4), c.table) << int(c.type);
        // The table has ten bytes; the six after the slots compared above must stay zero.
        EXPECT_EQ(std::vector<uint8_t>(table.begin() + 4, table.end()), std::vector<uint8_t>(6))
            << int(c.type);
        EXPECT_EQ(read(plc, c.pointerWord, 3), c.pointers) << int(c.type);
        EXPECT_EQ(readSystem(plc, 15, 1)[0], c.type);
    }
}

TEST(SimulatedPlc, UnsupportedTypeHasNoModulesAndAConfiguredTableWins) {
    SimulatedPlc foreign(link(0x41, {}));
    EXPECT_TRUE(foreign.modules().empty());
    EXPECT_EQ(readSystem(foreign, 15, 1)[0], 0x41);

    LinkConfig c = link(124, {0});
    // Slot 0 of a type 124 would give 00 4A 00 00. The configured table differs in its first byte,
    // so the read shows which of the two was used.
    c.slotTable = std::array<uint8_t, 10>{0x4A, 0x4A, 0, 0, 0, 0, 0, 0, 0, 0};
    SimulatedPlc plc(c);
    EXPECT_EQ(readSystem(plc, 358, 4), (std::vector<uint8_t>{0x4A, 0x4A, 0, 0}));
}

TEST(SimulatedPlc, CpuInformationAppearsAfterTheRequest) {
    SimulatedPlc plc(link(87, {1, 2}, PlcMode::TermRun));
    EXPECT_EQ(readSystem(plc, 1089, 24), std::vector<uint8_t>(24)) << "nothing before the request";
    // Writing 1 to system byte 1088 is the request; the 24 bytes from 1089 on are then filled in.
    // The readBytes() item serves as a write here because only its data has to be set.
    MemoryAccess request = readBytes(1088, 1, 1);
    request.data[0] = 1;
    ASSERT_EQ(plc.transfer({&request, 1}, true), kOk);
    const auto info = readSystem(plc, 1089, 24);
    EXPECT_EQ(info[0], 87);
    EXPECT_EQ(info[1], 'W');
    // Two-byte figures are stored low byte first; this one equals the number of words in the R
    // area.
    EXPECT_EQ(info[4] | info[5] << 8, 16384);
    EXPECT_EQ(info[6] | info[7] << 8, 2048);
    EXPECT_EQ(info[9], 2) << "two MERIX modules";
    EXPECT_EQ(info[10], 2);
    EXPECT_EQ(info[11], 3);
    EXPECT_EQ(std::string(info.begin() + 12, info.begin() + 14), "FE");
    request.data[0] = 0;
    ASSERT_EQ(plc.transfer({&request, 1}, true), kOk);
    EXPECT_EQ(readSystem(plc, 1089, 24), std::vector<uint8_t>(24)) << "withdrawn by another value";
}

// A configuration the module accepts: A single-phase counter, OUT0 pulse output in run mode 1.
std::vector<uint16_t> goodImageHead() {
    // Words 0 to 111 of a module's block, without the end code at word 112. Numbers are
    // digit-coded: 0x0250 means 250, not 592. Longer numbers take two words, the low four digits
    // first, so 0x0005 in word 33 above a zero word 32 means 50000. Tests change single words of
    // this image, which must therefore be acceptable as it stands.
    std::vector<uint16_t> w(112, 0);
    w[4] = 0x0001;   // A single-phase
    w[5] = 0x0001;   // OUT0 pulse output
    w[6] = 0x0510;   // filters 10, 5
    w[8] = 0x0003;   // A: code 3
    w[9] = 0x1234;   // preset
    w[11] = 0x0250;  // hold time
    w[24] = 0x0111;  // run mode 0, locMode 1, one segment
    w[33] = 0x0005;  // maximum speed 50000
    w[34] = 0x0040;  // start speed 40
    return w;
}

// Runs the check directly, without a PLC or an end code. The words added up to 128 are zero, so
// the end code word holds 0 here and does not count in the result.
bool accepts(std::vector<uint16_t> image) {
    image.resize(128);
    return checkConfiguration(std::span<const uint16_t, 128>(image.data(), 128)).accepted();
}

// GoogleTest builds a new fixture for each test, so each starts with a type 90 PLC in Run whose
// module in slot 0 has not accepted anything yet.
struct ModuleFixture : ::testing::Test {
    SimulatedPlc plc{link(90, {0})};
    // Looked up on each call instead of being kept, because the block lies wherever the pointer
    // word 3896 says at that moment.
    uint16_t base() { return plc.rMemory()[3896]; }
    // Reads the status through a transfer, which has the module write its status words; looking
    // into rMemory() could show an older state.
    uint16_t word0() { return read(plc, base(), 4)[0]; }
    // Cuts or fills the image to 112 words, so the end code word right behind it is left alone.
    // Configuration and start stay two separate writes, which the tests rely on.
    void writeImage(std::vector<uint16_t> w) {
        w.resize(112);
        ASSERT_EQ(write(plc, words(base(), w)), kOk);
    }
    // Without an argument this asks the module to check and start its configuration; another value
    // stops it. The result is that of the transfer and says nothing about whether the module
    // accepted.
    uint32_t writeEndCode(uint16_t code = EndCode) {
        return write(plc, words(base() + 112, {code}));
    }
};

// Word 0 carries the version in its high byte and the running flag in bit 0x80: 23 << 8 is 0x1700
// when idle and 0x1780 when running. A stop of the PLC clears the flag but keeps the acceptance,
// while a different end code word drops it.
TEST_F(ModuleFixture, ReportsVersionAndRunsOnlyAfterAnAcceptedEndCode) {
    EXPECT_EQ(word0(), 23 << 8) << "version 23 in the high byte, not running";
    writeImage(goodImageHead());
    EXPECT_EQ(word0() & 0x80, 0) << "configuration alone does not start it";
    ASSERT_EQ(writeEndCode(), kOk);
    EXPECT_EQ(word0(), (23 << 8) | 0x80);
    plc.setMode(PlcMode::TermStop);
    EXPECT_EQ(word0() & 0x80, 0) << "stopped with the PLC";
    plc.setMode(PlcMode::TermRun);
    EXPECT_EQ(word0() & 0x80, 0x80) << "keeps its accepted configuration";
    ASSERT_EQ(writeEndCode(0), kOk);
    EXPECT_EQ(word0() & 0x80, 0) << "another value in the end code word stops it";
}

// An end code written while the PLC stands is stored but not remembered as a request. After the
// change to Run the same value has to be written again, so it is the write that starts the module,
// not the value found in the word.
TEST_F(ModuleFixture, IgnoresTheEndCodeWhileThePlcStands) {
    plc.setMode(PlcMode::Stop);
    writeImage(goodImageHead());
    ASSERT_EQ(writeEndCode(), kOk);
    plc.setMode(PlcMode::Run);
    EXPECT_EQ(word0() & 0x80, 0);
    ASSERT_EQ(writeEndCode(), kOk);
    EXPECT_EQ(word0() & 0x80, 0x80);
}

TEST_F(ModuleFixture, RefusesConfigurationsItCannotRun) {
    struct Case {
        const char* what;
        int offset;
        uint16_t value;
    };
    // Each case replaces one word of the good image. Words 4 and 5 hold one hex digit per input or
    // output, the lowest for the first: 0x2001 gives input D code 2 and leaves A at 1. In word 24
    // the second digit from the right is the mode and the third the segment count, so 0x0151 has
    // mode 5 and 0x0011 no segments. 0x0006 in word 33 means 60000.
    const std::vector<Case> cases = {
        {"input B code 2", 4, 0x0021},
        {"input D code 2", 4, 0x2001},
        {"output OUT1 code 1", 5, 0x0010},
        {"OUT1 used beside pulse channel 1", 5, 0x0031},
        {"input B used while A quadrature", 4, 0x0032},
        {"pulse channel 1 while C counts", 4, 0x0101},
        {"filter not digit-coded", 6, 0x001A},
        {"single-phase code 6", 8, 0x0006},
        {"counter byte 1 set", 8, 0x0103},
        {"preset not digit-coded", 9, 0x00AB},
        {"pulse run mode nibble 5", 24, 0x0151},
        {"segment count 0", 24, 0x0011},
        {"start speed 0", 34, 0x0000},
        {"start speed 2001", 34, 0x2001},
        {"maximum speed above 50000", 33, 0x0006},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> image = goodImageHead();
        // The module is first brought to run with the good image. Otherwise the cleared flag
        // further down would prove nothing, as it is also clear before any end code. It also shows
        // that the refusal of the previous case does not linger.
        writeImage(image);
        ASSERT_EQ(writeEndCode(), kOk);
        ASSERT_EQ(word0() & 0x80, 0x80) << c.what;
        image[c.offset] = c.value;
        // The check on its own and the running module must come to the same verdict.
        EXPECT_FALSE(accepts(image)) << c.what;
        writeImage(image);
        // The write itself succeeds even though the configuration is refused. The refusal shows in
        // the running flag, in lastRefusal() and in word 1 of the block.
        ASSERT_EQ(writeEndCode(), kOk);
        EXPECT_EQ(word0() & 0x80, 0) << c.what;
        EXPECT_FALSE(plc.modules()[0].lastRefusal().empty()) << c.what;
        EXPECT_NE(read(plc, base() + 1, 1)[0], 0) << c.what << ": refusal code in word 1";
    }
}

TEST_F(ModuleFixture, MultiSegmentChecksTheUsedSegmentsOnly) {
    std::vector<uint16_t> image = goodImageHead();
    image[24] = 0x0231;  // multi-segment, two segments
    // The segment table starts at word 48 with four words per segment: position low and high, then
    // speed low and high. Eight segments fill words 48 to 79, and 0xFFFF marks a word as unused.
    for (int i = 0; i < 8; ++i) {
        image[48 + 4 * i] = image[48 + 4 * i + 1] = image[48 + 4 * i + 2] = image[48 + 4 * i + 3] =
            0xFFFF;  // unused
    }
    // Bit 0x8000 in the high word of a position means reverse; the remaining digits are the
    // amount.
    image[48] = 0x0100, image[49] = 0x8000;  // segment 1: position 100, reverse
    image[50] = 0x2000, image[51] = 0;       // speed 2000
    image[52] = 0x0200, image[53] = 0;       // segment 2: position 200
    image[54] = 0x0500, image[55] = 0;       // speed 500
    EXPECT_TRUE(accepts(image));
    // The high word counts ten thousands: 9 * 10000 + 500 = 90500, which is too fast although all
    // digits are valid.
    image[55] = 0x0009;  // speed 90500
    EXPECT_FALSE(accepts(image));
    image[55] = 0;
    // 0x0840 above 0x0200 reads as 8400200, again valid digits but out of range. The speed was put
    // back first, so that this word alone causes the refusal.
    image[53] = 0x0840;  // position 8400200
    EXPECT_FALSE(accepts(image));
    image[53] = 0;
    // Word 56 opens the third segment, while the count is 2. Segments beyond the count are thus
    // not skipped entirely: their words must still be digits or 0xFFFF.
    image[56] = 0x00AB;  // an unused entry that is neither digits nor unused
    EXPECT_FALSE(accepts(image));
}

// The same period passes or fails depending on the time base: 50 units are 10 μs at 200 ns but
// 2560 μs at 51.2 μs. Word 27 stays at 40, below both periods tried, so the period is the one
// thing that can cause the refusal.
TEST_F(ModuleFixture, PwmChannelNeedsAPeriodItsTimeBaseAllows) {
    std::vector<uint16_t> image(112, 0);
    image[5] = 0x0004;  // OUT0 PWM
    image[24] = 0;      // 200 ns
    image[27] = 40;
    image[28] = 100;
    writeImage(image);
    writeEndCode();
    EXPECT_EQ(word0() & 0x80, 0x80);
    image[28] = 50;
    writeImage(image);
    writeEndCode();
    EXPECT_EQ(word0() & 0x80, 0) << "period 50 with the 200 ns base";
    image[24] = 1;  // 51.2 us
    writeImage(image);
    writeEndCode();
    EXPECT_EQ(word0() & 0x80, 0x80);
}

TEST_F(ModuleFixture, ScanTimesRenewOnceASecondAndTheLongestIsTheMaximumSeen) {
    auto now = std::chrono::steady_clock::time_point{};
    // The lambda reads the local variable, so moving it forward moves the PLC's time and the test
    // needs no waiting.
    plc.setClock([&now] { return now; });
    writeImage(goodImageHead());
    writeEndCode();
    uint16_t longest = 0;
    std::set<uint16_t> seen;
    for (int i = 0; i < 300; ++i) {
        // The clock has moved a full renewal time since this read in the previous round, so new
        // figures are due. The second read, half a period later, must still get the old ones.
        const auto status = read(plc, base(), 4);
        // Reads within the same second see the same figures.
        now += kScanTimeRenewal / 2;
        EXPECT_EQ(read(plc, base(), 4), status);
        now += kScanTimeRenewal / 2;
        // Word 2 is the current scan time and word 3 the longest so far, so word 3 must follow the
        // maximum kept here.
        seen.insert(status[2]);
        longest = std::max(longest, status[2]);
        EXPECT_EQ(status[3], longest);
        EXPECT_GT(status[2], 50);
        EXPECT_LT(status[2], 1000);
    }
    // Guards against a constant figure, which would pass all the checks in the loop.
    EXPECT_GT(seen.size(), 5u);

    // A module that stops is measured at once, not at the next second: the idle loop's time.
    ASSERT_GT(read(plc, base(), 4)[2], 95 + 9 + 70);
    // The clock is not moved between the read above and the next one, so a new figure can come
    // only from the stop itself. The read above required more than 174, the upper limit allowed
    // below, so a figure left from running would be noticed.
    writeEndCode(0);
    const uint16_t stopped = read(plc, base(), 4)[2];
    EXPECT_GE(stopped, 95 - 6);
    EXPECT_LE(stopped, 95 + 9 + 70);
}

TEST_F(ModuleFixture, FollowsItsPointerWordToANewBlock) {
    plc.setMode(PlcMode::TermStop);
    ASSERT_EQ(write(plc, words(3896, {1024})), kOk);
    EXPECT_EQ(plc.modules()[0].base(), 1024);
    EXPECT_EQ(read(plc, 1024, 1)[0], 23 << 8);
    // The write is valid, as it stores one word inside the R area. But a block of 128 words from
    // 16300 would end at 16428, beyond 16384, so the module loses its block while the transfer
    // still reports success.
    ASSERT_EQ(write(plc, words(3896, {16300})), kOk) << "a block past R37777";
    EXPECT_FALSE(plc.modules()[0].mapped());
    EXPECT_EQ(read(plc, 16300, 1)[0], 0) << "an unmapped module writes nothing";
}

TEST(SimulatedPlc, FaultsFailTransfersWithoutTouchingMemory) {
    SimulatedPlc plc(link(90, {0}));
    plc.setCablePulled(true);
    EXPECT_EQ(write(plc, words(5000, {1})), kNoAnswer);
    MemoryAccess r = readWords(5000, 1);
    EXPECT_EQ(plc.transfer({&r, 1}, false), kNoAnswer);
    plc.setCablePulled(false);

    // The number counts writes from here on: the one to 5000 is the first, the one to 5001 the
    // second, and the one to 5002 fails. The fault is then used up, so repeating the same write
    // succeeds.
    plc.failWrite(3);
    EXPECT_EQ(write(plc, words(5000, {1})), kOk);
    EXPECT_EQ(plc.transfer({&r, 1}, false), kOk) << "reads do not count";
    EXPECT_EQ(write(plc, words(5001, {2})), kOk);
    EXPECT_EQ(write(plc, words(5002, {3})), kInjectedFault);
    EXPECT_EQ(plc.rMemory()[5002], 0);
    EXPECT_EQ(write(plc, words(5002, {3})), kOk) << "one fault only";
}

// R addresses are shown in decimal and octal (3896 is 07470) with words in hex, system addresses
// in decimal and hex with bytes in hex. A range that runs past the end gives an empty text, not a
// shortened dump.
TEST(SimulatedPlc, DumpShowsOctalRAddresses) {
    SimulatedPlc plc(link(90, {0}));
    EXPECT_EQ(plc.dump(kAreaR, 3896, 3), " 3896 R07470  0680 0700 0780\n");
    EXPECT_EQ(plc.dump(kAreaSystem, 15, 1), "  15 0x00F  5A\n");
    EXPECT_EQ(plc.dump(kAreaR, 16383, 2), "");
}

struct StateFileTest : ::testing::Test {
    test::TempFolder folder;
    std::string path() const { return folder.file("plc.state"); }
};

TEST_F(StateFileTest, RoundTripsThroughAnAtomicReplace) {
    // The first and last words are marked as well as one in the middle, so a file that loses or
    // shifts an end of the memory does not compare equal.
    std::vector<uint16_t> memory(kRWords, 0);
    memory[0] = 1;
    memory[3896] = 1024;
    memory[kRWords - 1] = 0xBEEF;
    ASSERT_EQ(saveStateFile(path(), 90, memory), "");
    memory[0] = 2;
    ASSERT_EQ(saveStateFile(path(), 90, memory), "");
    // The second save replaced the first, and one directory entry means that no temporary file
    // stayed behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
    const StateLoad load = loadStateFile(path(), 90, kRWords);
    ASSERT_TRUE(load.words) << load.message;
    EXPECT_EQ(*load.words, memory);
}

// Each save of a store loads back. A journal cut at any length (a save killed half-way) gives the
// state of an earlier save, never a mix; one beside a state file written since is not read; and a
// journal that would outgrow its limit makes the next save replace the state file whole.
TEST_F(StateFileTest, EverySaveLoadsBackAndACutJournalGivesAnEarlierSave) {
    // A failed load is recorded and gives an empty vector, which equals none of the saved states,
    // so the comparisons that follow fail too instead of reading a missing value.
    const auto loaded = [&] {
        StateLoad load = loadStateFile(path(), 90, kRWords);
        EXPECT_TRUE(load.words) << load.message;
        return load.words.value_or(std::vector<uint16_t>{});
    };
    std::vector<uint16_t> memory(kRWords, 0);
    std::vector<std::vector<uint16_t>> saved;
    std::vector<char> journal;
    {
        StateStore store(path());
        for (uint16_t i = 0; i < 6; ++i) {
            // Each save changes one word far from the others and one that extends a run at 2000,
            // so the states all differ and a mix of two would match none of them.
            memory[100 + 37 * i] = uint16_t(i + 1);
            memory[2000 + i] = uint16_t(0xA000 + i);
            ASSERT_EQ(store.save(90, memory), "");
            saved.push_back(memory);
            EXPECT_EQ(loaded(), memory) << "save " << i;
        }
        // Keeps a copy of the full journal, since the loop below overwrites the file with
        // shortened versions of it.
        std::ifstream in(journalPath(path()), std::ios::binary);
        journal.assign(std::istreambuf_iterator<char>(in), {});
    }
    size_t last = 0;
    // The lengths are 0, 1, 61, 121 and so on: from 1 upwards they stay odd, so the step stays 60.
    // This covers the empty journal and a single byte, then cuts at many places without trying all
    // lengths.
    for (size_t length = 0; length <= journal.size(); length += length % 2 ? 60 : 1) {
        {
            std::ofstream out(journalPath(path()), std::ios::binary | std::ios::trunc);
            out.write(journal.data(), std::streamsize(length));
        }
        const auto found = std::find(saved.begin(), saved.end(), loaded());
        ASSERT_NE(found, saved.end()) << "a mix of saves at journal length " << length;
        // A longer piece of the journal may bring a later save or the same one, but must not fall
        // back behind what a shorter piece already gave.
        EXPECT_GE(size_t(found - saved.begin()), last) << "an earlier save at length " << length;
        last = size_t(found - saved.begin());
    }

    // Written past the store, so the old journal is still lying beside the new state file when it
    // is loaded.
    const std::vector<uint16_t> other(kRWords, 0x7777);
    ASSERT_EQ(saveStateFile(path(), 90, other), "");
    EXPECT_EQ(loaded(), other) << "the journal of the state file before is not read";

    StateStore store(path());
    for (uint16_t i = 0; i < 5; ++i) {
        memory.front() = i;
        memory.back() = i;  // every record would hold the whole memory
        ASSERT_EQ(store.save(90, memory), "");
        EXPECT_EQ(loaded(), memory) << "large save " << i;
        // Besides the limit this shows that a journal exists after each save, because file_size()
        // throws for a missing file.
        EXPECT_LE(std::filesystem::file_size(journalPath(path())), StateStore::kJournalLimit);
    }
}

// Encoding again only what changed gives the bytes of a full encoding, checksum included,
// whatever changed where; and the CRC is the standard one, so earlier files still load.
TEST(StateEncoder, GivesTheBytesOfAFullEncodingAfterEveryChange) {
    std::vector<uint16_t> memory(kRWords, 0);
    StateEncoder encoder;
    // Between two saves the words in [from, to) changed; the encoder may look at those alone.
    const auto same = [&](uint8_t typeCode, size_t from = 0, size_t to = SIZE_MAX) {
        const auto bytes = encoder.encode(typeCode, memory, from, to);
        return std::vector<uint8_t>(bytes.begin(), bytes.end()) == encodeState(typeCode, memory);
    };
    ASSERT_TRUE(same(90));
    struct Change {
        size_t first;
        std::vector<uint16_t> values;
    };
    const Change changes[] = {
        {0, {1}},                              // the first word
        {kRWords - 1, {0xBEEF}},               // the last word, just before the checksum
        {3896, {1024, 2048, 4096}},            // a run
        {1792, {0xFFFF}},                      // two places far apart ...
        {9000, {0x8001}},                      // ... in one save below
        {5000, {0}},                           // a word set to what it was: nothing changes
        {100, std::vector<uint16_t>(600, 7)},  // a long run
    };
    // An empty range, written as start at the end and end at 0, so that the first min and max take
    // over the bounds of the change.
    size_t from = kRWords;
    size_t to = 0;
    for (size_t i = 0; i < std::size(changes); ++i) {
        SCOPED_TRACE(i);
        std::copy(changes[i].values.begin(), changes[i].values.end(),
                  memory.begin() + ptrdiff_t(changes[i].first));
        from = std::min(from, changes[i].first);
        to = std::max(to, changes[i].first + changes[i].values.size());
        // Changes 3 and 4 go into one save. Their common range is [1792, 9001), most of which did
        // not change.
        if (i == 3)
            continue;  // saved together with the next change
        EXPECT_TRUE(same(90, from, to));
        from = kRWords;
        to = 0;
    }
    EXPECT_TRUE(same(124)) << "another type code is encoded whole";
    std::fill(memory.begin(), memory.end(), 0x5A5A);
    EXPECT_TRUE(same(124));

    // Comparing the two encodings would miss a checksum that is wrong in both, so this one is
    // compared with a fixed number. Words are stored low byte first, hence 0x3231 for "12".
    const std::vector<uint16_t> words = {0x3231, 0x3433};  // the bytes "1234"
    const std::vector<uint8_t> bytes = encodeState(90, words);
    // The checksum is the last four bytes, low byte first.
    const uint32_t crc =
        uint32_t(bytes[bytes.size() - 4]) | uint32_t(bytes[bytes.size() - 3]) << 8 |
        uint32_t(bytes[bytes.size() - 2]) << 16 | uint32_t(bytes[bytes.size() - 1]) << 24;
    EXPECT_EQ(crc, 0x967255EEu) << "CRC-32 (IEEE) of the header and \"1234\"";
}

TEST_F(StateFileTest, SaveCutShortHalfWayKeepsTheOldState) {
    const std::vector<uint16_t> old(kRWords, 0x1111);
    ASSERT_EQ(saveStateFile(path(), 90, old), "");
    {
        // The fault ends with this block, so the load afterwards runs undisturbed.
        const files::ScopedReplaceFault fault(files::ReplaceFault::writeHalf);
        EXPECT_NE(saveStateFile(path(), 90, std::vector<uint16_t>(kRWords, 0x2222)), "");
    }
    const StateLoad load = loadStateFile(path(), 90, kRWords);
    ASSERT_TRUE(load.words) << load.message;
    EXPECT_EQ(*load.words, old);
}

TEST_F(StateFileTest, RefusesTornAndForeignFilesAndMovesThemAside) {
    std::vector<uint16_t> memory(kRWords, 0x5555);
    const std::vector<uint8_t> good = encodeState(90, memory);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        uint8_t type;
    };
    // Length and header stay intact here, so it takes the checksum to notice the single changed
    // bit.
    std::vector<uint8_t> flipped = good;
    flipped[5000] ^= 1;
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    const std::vector<Case> cases = {
        {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 1000), 90},
        {"empty", {}, 90},
        {"one bit flipped", flipped, 90},
        {"one byte longer", longer, 90},
        {"another PLC type", good, 124},
        {"not a state file", std::vector<uint8_t>(good.size(), 'x'), 90},
    };
    // The file has to be written anew in each round because a refusal moves it away. From the
    // second round on, a .refused file from the round before is already there and must not prevent
    // the move.
    for (const Case& c : cases) {
        {
            std::ofstream out(path(), std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(c.bytes.data()),
                      std::streamsize(c.bytes.size()));
        }
        const StateLoad load = loadStateFile(path(), c.type, kRWords);
        EXPECT_FALSE(load.words) << c.what;
        EXPECT_NE(load.message.find("refused"), std::string::npos) << c.what;
        EXPECT_FALSE(std::filesystem::exists(path())) << c.what;
        EXPECT_TRUE(std::filesystem::exists(path() + ".refused")) << c.what;
    }
    // The last refusal left nothing under the path, so this load finds no file and must report no
    // error.
    EXPECT_EQ(loadStateFile(path(), 90, kRWords).message, "") << "a missing file is a fresh start";
}

// A write taken back (its state could not be saved) leaves the PLC as it was before it: memory,
// the module that its end code stopped, the pending fault. What transfers and the modules wrote
// since the last save is within the changed range.
TEST(SimulatedPlc, AWriteTakenBackLeavesThePlcAsBeforeAndChangesAreInTheRange) {
    SimulatedPlc plc(link(90, {0}));
    std::vector<uint16_t> image = goodImageHead();
    // The image has 112 words, so the appended end code lands at word 112, and a single write both
    // configures and starts the module.
    image.push_back(EndCode);
    ASSERT_EQ(write(plc, words(1664, image)), kOk);
    ASSERT_TRUE(plc.modules()[0].accepted());
    plc.failWrite(5);
    const std::vector<uint16_t> before(plc.rMemory().begin(), plc.rMemory().end());

    // Word 7001 is written twice in one transfer, first with 2 and then with 9. Taking back must
    // end at its value before the transfer; restoring the items in the order they were written
    // would leave the 2.
    MemoryAccess items[] = {words(1664 + kEndCodeOffset, {0x1234}), words(7000, {1, 2, 3}),
                            words(7001, {9})};
    SimulatedPlc::Undo undo;
    ASSERT_EQ(plc.transfer(items, true, &undo), kOk);
    ASSERT_FALSE(plc.modules()[0].accepted());
    plc.takeBack(undo);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), plc.rMemory().begin()));
    EXPECT_TRUE(plc.modules()[0].accepted());
    // The transfer counted as one of the five writes before the fault, and taking it back returns
    // that count too.
    EXPECT_EQ(plc.pendingWriteFault(), 5u);

    plc.clearRChanges();
    EXPECT_EQ(plc.rChanges().count, 0u);
    ASSERT_EQ(write(plc, words(9000, {1})), kOk);
    read(plc, 20, 1);  // the module writes its status words
    // The changes are reported as one range that spans everything between them: from the status
    // words at 1664 to the write at 9000, so at least 7337 words.
    const SimulatedPlc::Range changed = plc.rChanges();
    EXPECT_LE(changed.first, 1664u);
    EXPECT_GE(changed.first + changed.count, 9001u);
}

// Nothing writes an end code to the second PLC. It finds the configuration and the end code in the
// restored memory and must start the module from these.
TEST(SimulatedPlc, RestoredMemoryRestartsAModuleThatHadAcceptedItsConfiguration) {
    SimulatedPlc first(link(90, {0}));
    std::vector<uint16_t> image = goodImageHead();
    image.push_back(EndCode);
    ASSERT_EQ(write(first, words(1664, image)), kOk);
    SimulatedPlc second(link(90, {0}));
    second.restoreRMemory(first.rMemory());
    EXPECT_EQ(read(second, 1664, 1)[0] & 0x80, 0x80);
}

TEST(LinkConfigParse, ReadsLinksWithTheirDefaults) {
    // The second argument is the folder that a relative state path is joined to. 0o2000 is octal
    // for 1024, beside two decimal pointers in the same list.
    const ConfigParse parse = parseServerConfig(R"(
# two PLCs
[link Line 1]
type = 85
mode = term-stop
modules = 1, 3
pointers = 0o2000 1920 2048
latency = 40
state = line1.state
slot_table = 00 4A 00 4A 00 00 00 00 00 00

[link Spare]
type = 124
)",
                                                "/srv/ferrum");
    ASSERT_TRUE(parse.config) << parse.error;
    const auto& links = parse.config->links;
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].name, "Line 1");
    EXPECT_EQ(links[0].typeCode, 85);
    EXPECT_EQ(links[0].mode, PlcMode::TermStop);
    EXPECT_EQ(links[0].moduleSlots, (std::vector<int>{1, 3}));
    EXPECT_EQ(links[0].pointers, (std::vector<uint16_t>{1024, 1920, 2048}));
    EXPECT_EQ(links[0].latencyMs, 40u);
    EXPECT_EQ(links[0].stateFile, std::filesystem::path("/srv/ferrum/line1.state").string());
    ASSERT_TRUE(links[0].slotTable);
    EXPECT_EQ((*links[0].slotTable)[3], 0x4A);
    // Type 124 numbers its slots from 0. For type 85 slot 0 is refused, so the default cannot be
    // the same number for all types.
    EXPECT_EQ(links[1].moduleSlots, (std::vector<int>{0})) << "the family's first slot";
    EXPECT_EQ(links[1].mode, PlcMode::Run);
    EXPECT_EQ(links[1].stateFile, "");
}

TEST(LinkConfigParse, NamesTheLineOfTheFirstError) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The texts are fragments, searched for within the message. Errors about a single line are
    // expected with its number, while those that concern a whole link or several links are matched
    // without one. Type 65 shows that a type can be allowed and still take no modules.
    const std::vector<Case> cases = {
        {"", "no [link NAME] section"},
        {"type = 90\n", "line 1: key outside"},
        {"[plc A]\n", "line 1: sections are"},
        {"[link A]\ntype = 300\n", "line 2: type is a byte"},
        {"[link A]\nmode = PAUSE\n", "line 2: mode is"},
        {"[link A]\ntype = 90\nmodules = 3\n", "slot 3 has no pointer word"},
        {"[link A]\ntype = 85\nmodules = 0\n", "slot 0 has no pointer word"},
        {"[link A]\ntype = 65\nmodules = 0\n", "modules need a supported type"},
        {"[link A]\npointers = 1 2\n", "line 2: pointers take three"},
        {"[link A]\ncolour = red\n", "line 2: unknown key"},
        {"[link A]\ntype = 90\ntype = 90\n", "line 3: key \"type\" given twice"},
        {"[link A]\nstate = x\n[link B]\nstate = x\n", "share the state file"},
        {"[link A]\nlatency\n", "line 2: expected key = value"},
    };
    for (const Case& c : cases) {
        const ConfigParse parse = parseServerConfig(c.text, "/tmp");
        EXPECT_FALSE(parse.config) << c.text;
        EXPECT_NE(parse.error.find(c.error), std::string::npos) << c.text << " -> " << parse.error;
    }
}

// Checks the default through a running simulator, not field by field: type 90, main mode 1 for
// Run, a module in slot 0 and the usual pointers of this type.
TEST(LinkConfigParse, BuiltInDefaultIsOneTypeNinetyPlcInRun) {
    const ServerConfig config = builtInConfig("");
    ASSERT_EQ(config.links.size(), 1u);
    SimulatedPlc plc(config.links[0]);
    EXPECT_EQ(readSystem(plc, 15, 1)[0], 90);
    EXPECT_EQ(readSystem(plc, 266, 1)[0], 1);
    EXPECT_EQ(readSystem(plc, 358, 1)[0], 0x4A);
    EXPECT_EQ(read(plc, 3896, 3), (std::vector<uint16_t>{1664, 1792, 1920}));
}

}  // namespace
}  // namespace merix::ferrum
