/*
 * Checks the translation between a ModuleConfig record and the 16-bit words of a module image, in
 * both directions. The encoders are tested block by block, then planWriteBlocks(), which arranges
 * their blocks in sending order with offsets. For decoding, imageOf() puts such a plan into an
 * image and decodeImage() reads it into a second record, whose start values show which fields were
 * left alone. Other decoding tests set image words by hand, to reach codes that the encoders do
 * not send.
 */
#include "transfer/module_image.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace merix {
namespace {

using ::testing::ElementsAreArray;

// As a vector, a block can be compared with ElementsAreArray, which also fails when the number of
// words differs.
std::vector<uint16_t> words(const WordBlock& block) {
    return {block.begin(), block.end()};
}

// A record that uses every block: A single-phase, B single-phase, C quadrature, D single-phase,
// all resetting at coincidence; OUT0 pulse output with a multi-segment profile, OUT2 PWM.
ModuleConfig fullConfig() {
    ModuleConfig cfg;
    cfg.inputMode = {1, 1, 2, 1};
    cfg.outputMode = {1, 2, 4, 3};
    cfg.activeEdge = {2, 1, 0, 0};
    cfg.countRate = {0, 1};
    cfg.filterTime = {10, 5, 99, 0};
    cfg.countMode = {1, 1, 1, 0};
    cfg.matchHoldTime = {250, 9999, 1, 0};
    // Presets go into the image without conversion, low word first: 0x80000120 is sent as 0x0120,
    // 0x8000.
    cfg.presetValue = {0x1234, 0x80000120, 0x8388607, 0};
    cfg.profile[0] = {0x2000, 0x1, 0x50000, 0x6550, 0x100, 0x12345, 0x80000042};
    cfg.pulseMode[0] = {2, 1, 1, 3};
    cfg.pwmTimeBase = {0, 1};
    cfg.pwmWidth = {0, 300};
    cfg.pwmPeriod = {100, 65535};
    for (int i = 0; i < 8; ++i) {
        // toBcd() turns decimal digits into hex digits, so the first position is 0x1000 and the
        // first speed 0x500. Segments 4 to 7 hold EmptyValue, which is sent as 0xFFFF in both
        // words.
        cfg.segPosition[0][i] = i < 4 ? toBcd(1000 * (i + 1)) : EmptyValue;
        cfg.segSpeed[0][i] = i < 4 ? toBcd(500 * (i + 1)) : EmptyValue;
    }
    // The top bit must survive beside the digits: the first position is sent as 0x1000, 0x8000.
    cfg.segPosition[0][0] |= 0x80000000;
    return cfg;
}

// Plays the whole write plan into an image that starts as zeros, as if a module had just been
// written. Words that no block covers stay zero.
ModuleImage imageOf(const PersistentConfig& cfg) {
    ModuleImage image;
    for (const WriteBlock& block : planWriteBlocks(cfg, true))
        image.put(block.offset, block.words);
    return image;
}

TEST(ModuleImageBytes, LowByteFirstAndShortBuffersZeroFilled) {
    std::vector<uint8_t> bytes(kImageBytes);
    // Byte i holds the value i, so word 0 is made of bytes 0 and 1 and reads 0x0100, and word 127
    // is made of bytes 254 and 255 and reads 0xFFFE.
    for (int i = 0; i < kImageBytes; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    const ModuleImage image(bytes);
    EXPECT_EQ(image.words[0], 0x0100);
    EXPECT_EQ(image.words[127], 0xFFFE);
    // A long takes two words, the lower one first: words 1 and 2 are 0x0302 and 0x0504.
    EXPECT_EQ(image.longAt(1), 0x05040302u);
    EXPECT_THAT(image.toBytes(), ElementsAreArray(bytes));

    // An odd length on purpose: the third byte is the low half of word 1, and its missing high
    // half counts as zero.
    const std::vector<uint8_t> shortBuffer{0x34, 0x12, 0x56};
    const ModuleImage partial(shortBuffer);
    EXPECT_EQ(partial.words[0], 0x1234);
    EXPECT_EQ(partial.words[1], 0x0056);
    EXPECT_EQ(partial.words[2], 0);
}

TEST(FunctionWords, InputCodesOutsideEachInputsSetAreSentAsZero) {
    struct Case {
        std::array<uint32_t, 4> modes;
        uint16_t word;
    };
    // Each input owns one hex digit of the word, A the lowest and D the highest, so the modes 1,
    // 4, 2, 0 give 0x0241. A code that an input does not take clears its own digit and leaves the
    // others.
    for (const Case& c : std::vector<Case>{
             {{1, 4, 2, 0}, 0x0241},
             {{3, 3, 3, 3}, 0x3333},
             {{0, 1, 1, 5}, 0x5110},
             {{4, 2, 4, 2}, 0x0000},  // A and C stop at 3; B and D cannot count quadrature
             {{2, 5, 0, 4}, 0x4002},  // B has no reset input code
             {{99, 0, 6, 0xFFFFFFFF}, 0x0000}}) {
        ModuleConfig cfg;
        cfg.inputMode = c.modes;
        EXPECT_THAT(words(encodeInputModes(cfg)), ElementsAreArray({c.word}))
            << c.modes[0] << c.modes[1] << c.modes[2] << c.modes[3];
    }
}

TEST(FunctionWords, OutputCodesOutsideEachOutputsSetAreSentAsZero) {
    struct Case {
        std::array<uint32_t, 4> modes;
        uint16_t word;
    };
    // The digits run as for the inputs, with OUT0 lowest. In the last case 1 and 4 are sent as
    // zero because they stand at OUT1 and OUT3; OUT0 and OUT2 do take them.
    for (const Case& c : std::vector<Case>{{{1, 0, 2, 3}, 0x3201},
                                           {{4, 2, 4, 3}, 0x3424},
                                           {{3, 3, 0, 2}, 0x2033},
                                           {{5, 1, 9, 4}, 0x0000}}) {
        ModuleConfig cfg;
        cfg.outputMode = c.modes;
        EXPECT_THAT(words(encodeOutputModes(cfg)), ElementsAreArray({c.word}));
    }
}

TEST(FilterWords, DigitCodedAndCutToOneByte) {
    ModuleConfig cfg;
    // Two times share a word, the first in the low byte: 10 and 5 become 0x10 and 0x05, together
    // 0x0510.
    cfg.filterTime = {10, 5, 99, 0};
    EXPECT_THAT(words(encodeFilterWords(cfg, 0)), ElementsAreArray({0x0510}));
    EXPECT_THAT(words(encodeFilterWords(cfg, 1)), ElementsAreArray({0x0099}));
    cfg.filterTime = {100, 123, 0, 0};  // 0x100 and 0x123 lose their third digit
    EXPECT_THAT(words(encodeFilterWords(cfg, 0)), ElementsAreArray({0x2300}));
}

TEST(CounterBlock, CodesPresetAndHoldTime) {
    struct Case {
        const char* what;
        int k;
        uint32_t inputMode;
        uint16_t edge, rate, countMode, hold;
        uint32_t preset;
        std::vector<uint16_t> expected;
    };
    // The expected words are the code, the preset's low and high word, and the hold time. Bit 0 of
    // the code is the count mode; single phase adds the edge from bit 1 up, quadrature adds the
    // rate at bit 3. Count mode 1 with edge 2 gives 1 + 4 = 0x0005, and in quadrature with rate 1
    // it gives 1 + 8 = 0x0009. The hold time is sent, digit-coded, only with count mode 1.
    const std::vector<Case> cases{
        {"single phase, both edges, resets",
         0,
         1,
         2,
         0,
         1,
         250,
         0x1234,
         {0x0005, 0x1234, 0x0000, 0x0250}},
        {"single phase, falling, continues: no hold time",
         1,
         1,
         1,
         0,
         0,
         250,
         0x99,
         {0x0002, 0x0099, 0, 0}},
        {"quadrature fourfold, continues", 0, 2, 0, 1, 0, 250, 0, {0x0008, 0, 0, 0}},
        {"quadrature fourfold, resets",
         2,
         2,
         2,
         1,
         1,
         9999,
         0x80000120,
         {0x0009, 0x0120, 0x8000, 0x9999}},
        {"edge out of range counts as rising", 2, 1, 5, 0, 1, 1, 0, {0x0001, 0, 0, 0x0001}},
        {"rate out of range counts as single", 0, 2, 0, 3, 1, 7, 0, {0x0001, 0, 0, 0x0007}},
        {"count mode out of range: code 0, no hold",
         3,
         1,
         2,
         0,
         2,
         250,
         0x55,
         {0x0000, 0x0055, 0, 0}},
        {"interrupt input sends zeros", 1, 4, 2, 0, 1, 250, 0x1234, {0, 0, 0, 0}},
        {"B cannot count quadrature", 1, 2, 0, 1, 1, 250, 0x1234, {0, 0, 0, 0}},
        {"unassigned input sends zeros", 2, 0, 0, 0, 1, 250, 0x1, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        ModuleConfig cfg;
        cfg.inputMode[c.k] = c.inputMode;
        cfg.activeEdge[c.k] = c.edge;
        // A rate belongs to a pair of inputs: 0 and 1 use the first entry, 2 and 3 the second.
        cfg.countRate[c.k / 2] = c.rate;
        cfg.countMode[c.k] = c.countMode;
        cfg.matchHoldTime[c.k] = c.hold;
        cfg.presetValue[c.k] = c.preset;
        EXPECT_THAT(words(encodeCounterBlock(cfg, c.k)), ElementsAreArray(c.expected)) << c.what;
    }
}

TEST(PulseBlock, ModeByteSegmentsAndProfile) {
    ModuleConfig cfg = fullConfig();
    // After the mode word the profile follows in an order of its own, not that of the members.
    // Values of two words go low word first: 0x80000042 as 0x0042, 0x8000 and 0x50000 as 0x0000,
    // 0x0005. The first member, 0x2000, comes last.
    EXPECT_THAT(words(encodePulseBlock(cfg, 0)),
                ElementsAreArray({0x0433, 0x0042, 0x8000, 0x2345, 0x0001, 0x6550, 0x0100, 0x0001,
                                  0x0000, 0x0005, 0x2000}));

    struct Case {
        PulseModeSet mode;
        uint16_t word0;
    };
    // The high byte is the last member plus 1, the upper nibble of the low byte is the first
    // member plus 1, and the two middle members supply bits 1 and 0. So {3, 1, 0, 7} gives 0x08
    // and 0x42. A first member of 4 or a last one of 8 leaves zero in its place.
    for (const Case& c : std::vector<Case>{{{0, 0, 0, 0}, 0x0110},
                                           {{3, 1, 0, 7}, 0x0842},
                                           {{4, 2, 1, 8}, 0x0001},  // run and segments unknown
                                           {{1, 0, 0x1FF, 0}, 0x01FF}}) {
        cfg.pulseMode[0] = c.mode;
        EXPECT_EQ(encodePulseBlock(cfg, 0)[0], c.word0) << std::hex << c.word0;
    }
}

TEST(PulseBlock, ZeroUnlessTheChannelIsAPulseOutput) {
    ModuleConfig cfg = fullConfig();
    // Channel 1 belongs to OUT2, which fullConfig() makes a PWM output, so its pulse block is all
    // zeros but keeps its full length.
    EXPECT_EQ(words(encodePulseBlock(cfg, 1)), std::vector<uint16_t>(kPulseBlockWords, 0));
    cfg.outputMode[2] = 1;
    cfg.profile[1] = cfg.profile[0];
    cfg.pulseMode[1] = cfg.pulseMode[0];
    // With the same settings both channels must encode alike, so nothing in the block depends on
    // the channel number.
    EXPECT_EQ(encodePulseBlock(cfg, 1), encodePulseBlock(cfg, 0));
}

TEST(PwmBlocks, TimeBaseAndTimingOnlyForPwmOutputs) {
    ModuleConfig cfg = fullConfig();
    EXPECT_THAT(words(encodePwmTimeBase(cfg, 1)), ElementsAreArray({1}));
    EXPECT_THAT(words(encodePwmTiming(cfg, 1)), ElementsAreArray({300, 65535}));
    // Channel 0 is a pulse output. Its record holds a PWM period of 100, and still zero is sent.
    EXPECT_THAT(words(encodePwmTimeBase(cfg, 0)), ElementsAreArray({0}));
    EXPECT_THAT(words(encodePwmTiming(cfg, 0)), ElementsAreArray({0, 0}));
}

TEST(SegmentTable, PositionThenSpeedPerSegmentAlwaysFilled) {
    ModuleConfig cfg = fullConfig();
    // Unassigned on purpose: the encoder fills the table whatever the output does, and it is the
    // write plan that decides whether to send it.
    cfg.outputMode[0] = 0;
    const WordBlock table = encodeSegmentTable(cfg, 0);
    ASSERT_EQ(table.size(), 32u);
    // Eight segments of two longs make 32 words. Segment 0 takes words 0 to 3, its position
    // 0x80001000 and then its speed 0x500, each low word first.
    EXPECT_THAT(std::vector<uint16_t>(table.begin(), table.begin() + 8),
                ElementsAreArray({0x1000, 0x8000, 0x0500, 0x0000, 0x2000, 0x0000, 0x1000, 0}));
    // Word 28 is 7 * 4, the start of the last segment, which is unused.
    EXPECT_THAT(std::vector<uint16_t>(table.begin() + 28, table.end()),
                ElementsAreArray({0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}));
}

TEST(WritePlan, BlockOrderOffsetsSizesAndContents) {
    using enum BlockContent;
    struct Expected {
        uint16_t offset;
        std::size_t size;
        BlockContent content;
        int index = 0;
    };
    // These blocks open the plan in all the cases below, even with nothing assigned, and cover
    // words 4 to 23 without a gap.
    const std::vector<Expected> fixed{{4, 1, inputModes},       {5, 1, outputModes},
                                      {6, 1, filterWord, 0},    {7, 1, filterWord, 1},
                                      {8, 4, counterBlock, 0},  {12, 4, counterBlock, 1},
                                      {16, 4, counterBlock, 2}, {20, 4, counterBlock, 3}};
    auto with = [&](std::vector<Expected> tail) {
        std::vector<Expected> all = fixed;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    // OUT0 drives channel 0 and OUT2 channel 1, hence the output indexes 0 and 2 beside the pulse
    // indexes 0 and 1.
    auto pulse = [](int ch0, int ch2, uint16_t run0, uint16_t run1) {
        ModuleConfig cfg;
        cfg.outputMode[0] = static_cast<uint32_t>(ch0);
        cfg.outputMode[2] = static_cast<uint32_t>(ch2);
        cfg.pulseMode[0].runMode = run0;
        cfg.pulseMode[1].runMode = run1;
        return cfg;
    };
    struct Case {
        const char* what;
        ModuleConfig cfg;
        bool running;
        std::vector<Expected> expected;
    };
    // A channel's blocks start at word 24 + 12 * channel, with the PWM timing 3 words further on,
    // and its segment table at 48 + 32 * channel. The table goes out only for a pulse output with
    // run mode 2, and after the blocks of both channels. Running adds the end code at word 112 as
    // the last block.
    const std::vector<Case> cases{
        {"unassigned, running", ModuleConfig{}, true, with({{112, 1, endCode}})},
        {"unassigned, stopped", ModuleConfig{}, false, fixed},
        {"OUT0 multi-segment pulse, OUT2 PWM", pulse(1, 4, 2, 0), false,
         with({{24, 11, pulseBlock, 0},
               {36, 1, pwmTimeBase, 1},
               {39, 2, pwmTiming, 1},
               {48, 32, segmentTable, 0}})},
        {"OUT0 PWM, OUT2 multi-segment pulse, running", pulse(4, 1, 2, 2), true,
         with({{24, 1, pwmTimeBase, 0},
               {27, 2, pwmTiming, 0},
               {36, 11, pulseBlock, 1},
               {80, 32, segmentTable, 1},
               {112, 1, endCode}})},
        {"both pulse, multi-segment", pulse(1, 1, 2, 2), false,
         with({{24, 11, pulseBlock, 0},
               {36, 11, pulseBlock, 1},
               {48, 32, segmentTable, 0},
               {80, 32, segmentTable, 1}})},
        {"pulse without multi-segment sends no table", pulse(1, 1, 0, 3), false,
         with({{24, 11, pulseBlock, 0}, {36, 11, pulseBlock, 1}})},
        {"match and plain outputs send nothing extra", pulse(2, 3, 2, 2), false, fixed},
    };
    for (const Case& c : cases) {
        const auto plan = planWriteBlocks(c.cfg, c.running);
        // Has to stop the test on a difference, since the loop below indexes both lists by the
        // plan's size.
        ASSERT_EQ(plan.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < plan.size(); ++i) {
            EXPECT_EQ(plan[i].offset, c.expected[i].offset) << c.what << " #" << i;
            EXPECT_EQ(plan[i].words.size(), c.expected[i].size) << c.what << " #" << i;
            EXPECT_EQ(plan[i].content, c.expected[i].content) << c.what << " #" << i;
            EXPECT_EQ(plan[i].index, c.expected[i].index) << c.what << " #" << i;
        }
    }
}

TEST(WritePlan, CarriesTheEncodedWordsAndLeavesTheRecordAlone) {
    const ModuleConfig cfg = fullConfig();
    const ModuleConfig before = cfg;
    const auto plan = planWriteBlocks(cfg, true);
    EXPECT_EQ(plan.front().words, encodeInputModes(cfg));
    // Four blocks of one word come first, so the first counter block is number 4.
    EXPECT_EQ(plan[4].words, encodeCounterBlock(cfg, 0));
    EXPECT_THAT(words(plan.back().words), ElementsAreArray({EndCode}));
    EXPECT_EQ(cfg.persistent(), before.persistent());
    // A second plan sends the same words: no time was converted in place.
    EXPECT_EQ(planWriteBlocks(cfg, true), plan);
}

TEST(Decode, RoundTripOfEveryCarriedField) {
    const ModuleConfig cfg = fullConfig();
    ModuleConfig read;  // start values; fields the image does not carry stay as they are
    decodeImage(imageOf(cfg), read);
    ModuleConfig expected = cfg;
    expected.activeEdge[2] = read.activeEdge[2];        // C counts quadrature: no edge in the image
    expected.matchHoldTime[3] = read.matchHoldTime[3];  // D continues: no hold time
    EXPECT_EQ(read.persistent(), expected.persistent());
}

TEST(Decode, ConvertsOnlyTheHoldTimesItRead) {
    ModuleConfig cfg;
    cfg.inputMode = {1, 3, 2, 1};  // B is a plain input
    cfg.countMode = {1, 0, 0, 1};
    cfg.matchHoldTime = {42, 0, 0, 250};
    const ModuleImage image = imageOf(cfg);

    ModuleConfig read;
    // A and D start with values unlike the image, 7 against 42 and 1 against 250, so a hold time
    // that was not read would show.
    read.matchHoldTime = {7, 250, 250, 1};
    decodeImage(image, read);
    // A and D were read from the image; B (no counter) and C (count mode 0) keep their plain
    // values, which a blanket conversion would have turned from 250 into 160.
    EXPECT_THAT(read.matchHoldTime, ElementsAreArray({42, 250, 250, 250}));
}

TEST(Decode, FieldsFirstThenConversion) {
    ModuleConfig cfg;
    cfg.inputMode[0] = 1;
    cfg.countMode[0] = 1;
    cfg.matchHoldTime[0] = 1234;
    cfg.filterTime = {25, 1, 2, 3};
    ModuleConfig read;
    // Between the two steps the times are still digit-coded, and the result tells which hold times
    // came from the image. The conversion needs it, because a value that was not read is a plain
    // number already.
    const DecodeResult result = decodeImageFields(imageOf(cfg), read);
    EXPECT_THAT(result.holdTimeRead, ElementsAreArray({true, false, false, false}));
    EXPECT_EQ(read.matchHoldTime[0], 0x1234);
    EXPECT_EQ(read.filterTime[0], 0x25);
    convertDecodedTimes(read, result);
    EXPECT_EQ(read.matchHoldTime[0], 1234);
    EXPECT_THAT(read.filterTime, ElementsAreArray({25, 1, 2, 3}));
}

TEST(Decode, FilterTimesAreAlwaysReadAndGroupsAboveNineKept) {
    ModuleImage image;
    // Each hex digit counts by its place even above nine: 0x1A is 10 + 10 = 20 and 0xFF is 150 +
    // 15 = 165.
    image.words[6] = 0x991A;
    image.words[7] = 0x00FF;
    ModuleConfig read;
    read.filterTime = {1, 2, 3, 4};
    decodeImage(image, read);
    EXPECT_THAT(read.filterTime, ElementsAreArray({20, 99, 165, 0}));
}

TEST(Decode, UnknownCodesLeaveTheirFieldsUnchanged) {
    ModuleConfig read;
    read.inputMode = {3, 4, 3, 5};
    read.outputMode = {3, 3, 2, 2};
    ModuleImage image;
    image.words[4] = 0x2F2F;  // A: F, B: 2, C: F, D: 2 are all unknown
    image.words[5] = 0x1515;  // OUT0/OUT2: 5, OUT1/OUT3: 1 are unknown
    decodeImage(image, read);
    EXPECT_THAT(read.inputMode, ElementsAreArray({3, 4, 3, 5}));
    EXPECT_THAT(read.outputMode, ElementsAreArray({3, 3, 2, 2}));

    // Known codes for B and D stand between zeros for A and C, so digits read in the wrong order
    // would show, and so would a skipped zero.
    image.words[4] = 0x5040;
    image.words[5] = 0x3020;
    decodeImage(image, read);
    EXPECT_THAT(read.inputMode, ElementsAreArray({0, 4, 0, 5}));
    EXPECT_THAT(read.outputMode, ElementsAreArray({0, 2, 0, 3}));

    // 0 is a code of every position: a module with nothing assigned unassigns all eight.
    image.words[4] = 0x0000;
    image.words[5] = 0x0000;
    decodeImage(image, read);
    EXPECT_THAT(read.inputMode, ElementsAreArray({0, 0, 0, 0}));
    EXPECT_THAT(read.outputMode, ElementsAreArray({0, 0, 0, 0}));
}

TEST(Decode, FunctionWordsRoundTripForEveryCodeEachPositionTakes) {
    // One row per position, holding the codes it takes. Only A and C count quadrature, code 2, and
    // only D takes code 5; in the output rows, 1 and 4 belong to OUT0 and OUT2.
    const std::vector<std::vector<uint32_t>> inputCodes{
        {0, 1, 2, 3}, {0, 1, 3, 4}, {0, 1, 2, 3}, {0, 1, 3, 4, 5}};
    const std::vector<std::vector<uint32_t>> outputCodes{
        {0, 1, 2, 3, 4}, {0, 2, 3}, {0, 1, 2, 3, 4}, {0, 2, 3}};
    for (int k = 0; k < 4; ++k) {
        for (uint32_t code : inputCodes[k]) {
            ModuleConfig cfg;
            cfg.inputMode[k] = code;
            ModuleConfig read;
            // 3 is a known code of every position but differs from the zeros in the image, so the
            // other three inputs must be overwritten as well.
            read.inputMode = {3, 3, 3, 3};
            decodeImage(imageOf(cfg), read);
            EXPECT_EQ(read.inputMode, cfg.inputMode) << "input " << k << " code " << code;
        }
        for (uint32_t code : outputCodes[k]) {
            ModuleConfig cfg;
            cfg.outputMode[k] = code;
            ModuleConfig read;
            read.outputMode = {3, 3, 3, 3};
            decodeImage(imageOf(cfg), read);
            EXPECT_EQ(read.outputMode, cfg.outputMode) << "output " << k << " code " << code;
        }
    }
}

TEST(Decode, CounterCodeBits) {
    // The code is read bit by bit: 0x05 is count mode 1 in bit 0 plus edge 2 in the bits above it.
    // 0x07 would be edge 3, which is unknown, so the edge stays at its start value.
    struct Case {
        uint32_t inputMode;
        uint8_t code;
        uint16_t countMode, edge, rate;
    };
    // Start: edge 1, rate 0 for the pair.
    for (const Case& c : std::vector<Case>{{1, 0x00, 0, 0, 0},
                                           {1, 0x05, 1, 2, 0},
                                           {1, 0x07, 1, 1, 0},  // edge bits 6 keep the edge
                                           {1, 0x08, 0, 0, 0},  // rate bit ignored when single
                                           {2, 0x09, 1, 1, 1},
                                           {2, 0x04, 0, 1, 0}}) {  // edge ignored in quadrature
        ModuleConfig read;
        read.activeEdge[0] = 1;
        ModuleImage image;
        // A's function is the lowest digit of word 4, so this assigns A and leaves the other three
        // inputs at 0.
        image.words[4] = static_cast<uint16_t>(c.inputMode);
        image.words[8] = c.code;
        decodeImage(image, read);
        EXPECT_EQ(read.countMode[0], c.countMode) << int(c.code);
        EXPECT_EQ(read.activeEdge[0], c.edge) << int(c.code);
        EXPECT_EQ(read.countRate[0], c.rate) << int(c.code);
    }
}

TEST(Decode, InputsThatAreNoCountersKeepTheirFields) {
    ModuleConfig read;
    read.presetValue = {1, 2, 3, 4};
    read.countMode = {1, 1, 1, 1};
    ModuleImage image;
    image.words[4] = 0x4343;  // A plain, B interrupt, C plain, D interrupt
    // Words 8 to 23 are the four counter blocks. Decoded without a look at the input function,
    // they would turn the presets into 0x11111111.
    for (int w = 8; w < 24; ++w)
        image.words[w] = 0x1111;
    decodeImage(image, read);
    EXPECT_THAT(read.presetValue, ElementsAreArray({1, 2, 3, 4}));
    EXPECT_THAT(read.countMode, ElementsAreArray({1, 1, 1, 1}));
}

TEST(Decode, PulseChannelModeByteAndSegmentTableWhateverTheRunMode) {
    ModuleConfig read;
    read.pulseMode[1] = {3, 1, 1, 5};
    ModuleImage image;
    image.words[5] = 0x0100;   // OUT2 pulse output
    // Only the lowest nibble, 2, is usable: bit 1 set and bit 0 clear make the middle members 1
    // and 0, while the first and last keep 3 and 5.
    image.words[36] = 0x0052;  // run nibble 5 and segment nibble 0 are unknown
    // Word 46 is 36 + 10, the last word of channel 1's pulse block.
    image.words[46] = 0x0040;
    image.words[80] = 0x0007;
    // Word 83 is the high word of the first segment's speed, hence 0x00010000. The table is read
    // although the run mode stays at 3, with which no table would be sent.
    image.words[83] = 0x0001;
    decodeImage(image, read);
    EXPECT_EQ(read.pulseMode[1], (PulseModeSet{3, 1, 0, 5}));
    EXPECT_EQ(read.profile[1].startSpeed, 0x40u);
    EXPECT_EQ(read.segPosition[1][0], 7u);
    EXPECT_EQ(read.segSpeed[1][0], 0x00010000u);

    // Both nibbles are one above the value they stand for: segment 8 is stored as 7 and run nibble
    // 2 as 1.
    image.words[36] = 0x1821;  // segment nibble 8 (the high nibble is ignored), run 1
    decodeImage(image, read);
    EXPECT_EQ(read.pulseMode[1], (PulseModeSet{1, 0, 1, 7}));
}

TEST(Decode, PwmChannelTakesBitZeroOfTheTimeBase) {
    ModuleConfig read;
    ModuleImage image;
    image.words[5] = 0x0004;
    // All the bits around bit 0 are noise here; taken whole, the word would not give 1.
    image.words[24] = 0xFF03;
    image.words[27] = 500;
    image.words[28] = 2;
    decodeImage(image, read);
    EXPECT_EQ(read.pwmTimeBase[0], 1);
    EXPECT_EQ(read.pwmWidth[0], 500);
    EXPECT_EQ(read.pwmPeriod[0], 2);
    // Channel 1 is no PWM output in this image, so its period keeps the start value.
    EXPECT_EQ(read.pwmPeriod[1], 100);
}

TEST(StatusWords, RunFlagVersionAndScanTimes) {
    struct Case {
        uint16_t word0, word2, word3;
        StatusWords expected;
    };
    // In word 0 the run flag is bit 7 and the version is the high byte without its top bit. So
    // 0x0380 is running with version 3, 0xFF7F is stopped with version 127, and 0x80FF is running
    // with version 0.
    for (const Case& c : std::vector<Case>{{0x0000, 0, 0, {false, 0, 0, 0}},
                                           {0x0380, 120, 350, {true, 3, 120, 350}},
                                           {0xFF7F, 1, 2, {false, 127, 1, 2}},
                                           {0x80FF, 65535, 0, {true, 0, 65535, 0}}}) {
        ModuleImage image;
        image.words[0] = c.word0;
        image.words[2] = c.word2;
        image.words[3] = c.word3;
        EXPECT_EQ(readStatusWords(image), c.expected) << std::hex << c.word0;
    }
}

}  // namespace
}  // namespace merix
