// `merixcfg plc` as a process against ferrum: random valid configurations written with --verify
// and read back come back field for field.
#include <gtest/gtest.h>

#include <random>

#include "config/config_fields.h"
#include "config/config_file.h"
#include "ferrum_harness.h"
#include "transfer/module_image.h"

#ifndef MERIX_MERIXCFG_PATH
#error "MERIX_MERIXCFG_PATH names the merixcfg executable"
#endif

namespace merix::test {
namespace {

// Starts the built executable as a process of its own, so argument parsing, the link to the server
// and the exit code are exercised together.
ToolRun merixcfg(const QStringList& args) {
    return runTool(MERIX_MERIXCFG_PATH, args);
}

// A digit-coded number of `digits` decimal digits.
uint32_t bcd(std::mt19937& rng, int digits) {
    uint32_t value = 0;
    // Each decimal digit gets its own four bits, lowest first: drawing 1, 2, 3 gives 0x321. A
    // 32-bit value has room for eight digits.
    for (int i = 0; i < digits; ++i)
        value |= uint32_t(rng() % 10) << (4 * i);
    return value;
}

// Functions and parameters the editors allow, with the values the image does not carry left at
// their start values.
PersistentConfig randomConfig(std::mt19937& rng) {
    // Takes one of the listed values at random. A value a terminal cannot have is kept out by
    // leaving it off the list.
    auto pick = [&](std::initializer_list<uint32_t> values) {
        return *(values.begin() + rng() % values.size());
    };
    PersistentConfig c;
    c.inputMode = {pick({0, 1, 2, 3}), pick({0, 1, 3, 4}), pick({0, 1, 2, 3}),
                   pick({0, 1, 3, 4, 5})};
    // Mode 2 on the first input of a pair also uses the second, which must then be unassigned. The
    // same holds for inputs 2 and 3 below.
    if (c.inputMode[0] == 2)
        c.inputMode[1] = 0;
    if (c.inputMode[2] == 2)
        c.inputMode[3] = 0;
    c.outputMode = {pick({0, 1, 2, 3, 4}), pick({0, 2, 3}), pick({0, 1, 2, 3, 4}), pick({0, 2, 3})};
    // Output mode 1 likewise takes both outputs of its pair, so the second one goes back to 0.
    if (c.outputMode[0] == 1)
        c.outputMode[1] = 0;
    if (c.outputMode[2] == 1)
        c.outputMode[3] = 0;
    for (auto& f : c.filterTime)
        f = uint16_t(rng() % 100);
    for (int k = 0; k < 4; ++k) {
        const bool pairFirst = k % 2 == 0;
        const uint32_t mode = c.inputMode[k];
        // Counter parameters are drawn for mode 1, and for mode 2 on the first input of a pair.
        // Any other input keeps its start values, or the check on `carried` in the test would
        // fail.
        if (mode != 1 && !(pairFirst && mode == 2))
            continue;
        c.countMode[k] = uint16_t(rng() % 2);
        if (mode == 1)
            c.activeEdge[k] = uint16_t(rng() % 3);
        // The count rate is stored once per pair, so input 2 writes countRate[1].
        if (mode == 2)
            c.countRate[k / 2] = uint16_t(rng() % 2);
        if (c.countMode[k])
            c.matchHoldTime[k] = uint16_t(rng() % 10000);
        // Seven digits fill bits 0 to 27, which leaves bit 31 free for the sign: 0x80000120 stands
        // for -120.
        c.presetValue[k] = bcd(rng, 7) | (rng() % 2 ? 0x80000000u : 0);
    }
    for (int ch = 0; ch < 2; ++ch) {
        // Outputs 0 and 2 decide the function of channels 0 and 1; the pulse and PWM parameters
        // are indexed by channel, not by output.
        const uint32_t mode = c.outputMode[2 * ch];
        if (mode == 1) {
            PulseModeSet& m = c.pulseMode[ch];
            m = {uint16_t(rng() % 4), uint16_t(rng() % 2), uint16_t(rng() % 2),
                 uint16_t(rng() % 8)};
            PulseProfile& p = c.profile[ch];
            p.startSpeed = bcd(rng, 4);
            p.minSpeed = bcd(rng, 4);
            p.maxSpeed = bcd(rng, 5);
            p.accTime = bcd(rng, 4);
            p.decTime = bcd(rng, 4);
            p.locSpeed = bcd(rng, 5);
            p.locPosition = bcd(rng, 7) | (rng() % 2 ? 0x80000000u : 0);
            // Segment tables belong to run mode 2 alone and otherwise keep their start values.
            if (m.runMode == 2) {
                for (int i = 0; i < 8; ++i) {
                    c.segSpeed[ch][i] = bcd(rng, 5);
                    c.segPosition[ch][i] = bcd(rng, 7);
                }
            }
        } else if (mode == 4) {
            c.pwmTimeBase[ch] = uint8_t(rng() % 2);
            c.pwmWidth[ch] = uint16_t(rng());
            // The largest result is 100 + 64999 = 65099, which still fits 16 bits.
            c.pwmPeriod[ch] = uint16_t(100 + rng() % 65000);
        }
    }
    return c;
}

TEST(MerixcfgPlcFerrum, WriteVerifyThenReadRoundTripsRandomConfigurations) {
    Ferrum server("[link PLC1]\ntype = 87\nmode = RUN\nmodules = 2 3\n");
    ASSERT_TRUE(server.up());
    QTemporaryDir dir;
    const uint16_t base = 1920;  // slot 2's start value on this family
    // The slot's contents before the first write, needed because a write does not cover all 128
    // words.
    std::vector<uint16_t> plcImage = server.words(base, 128);
    ASSERT_EQ(plcImage.size(), 128u);

    // The fixed seed repeats the same configurations on each run, so a failing round can be
    // reproduced.
    std::mt19937 rng(20261218);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        const PersistentConfig raw = randomConfig(rng);
        // What the slot will hold: the words this write sends over those it leaves alone (a
        // segment table of a channel that is not multi-segment is not sent, but is read).
        ModuleImage image;
        std::copy(plcImage.begin(), plcImage.end(), image.words.begin());
        for (const WriteBlock& block : planWriteBlocks(raw, true))
            image.put(block.offset, block.words);
        ModuleConfig written;
        written.appVersion = kProgramVersion;
        decodeImage(image, written);
        // `raw` adjusted for segment tables that are not sent. If one round writes a table and the
        // next picks another run mode, the old table is still in the slot and is read back, so the
        // expectation takes it from the decoded image.
        PersistentConfig carried = raw;
        for (int ch = 0; ch < 2; ++ch) {
            if (raw.outputMode[2 * ch] == 1 && raw.pulseMode[ch].runMode != 2) {
                carried.segSpeed[ch] = written.segSpeed[ch];
                carried.segPosition[ch] = written.segPosition[ch];
            }
        }
        // Checks the test's own input before any process runs, so that a later mismatch points at
        // the transfer and not at the generator.
        ASSERT_EQ(differences(carried, written), std::vector<FieldDifference>{})
            << "the generator set a field the image does not carry";

        const QString in = dir.filePath(QString("in%1.txt").arg(round));
        const QString out = dir.filePath(QString("out%1.cfg").arg(round));
        // `written` is saved and not `raw`, because it also holds the leftover segment tables that
        // the read will return. The input is a text file and the output a binary one, so both
        // formats take part.
        ASSERT_TRUE(saveConfigFile(written, in.toStdString()));
        const ToolRun write = merixcfg({"plc", "write", "--slot", "2", "--verify", in});
        ASSERT_EQ(write.exitCode, 0) << write.out;
        EXPECT_NE(write.out.find("下载成功!"), std::string::npos) << write.out;
        const ToolRun read = merixcfg({"plc", "read", "--slot", "2", out});
        ASSERT_EQ(read.exitCode, 0) << read.out;

        ModuleConfig back;
        back.appVersion = kProgramVersion;
        ASSERT_TRUE(loadConfigFile(back, out.toStdString()));
        EXPECT_EQ(differences(written, back), std::vector<FieldDifference>{});
        // The next round builds its expectation on what this round really left in the slot.
        plcImage = server.words(base, 128);
    }
}

TEST(MerixcfgPlcFerrum, StatusStartsTheServerWhenAbsent) {
    ensureApplication();
    // No server listens on a fresh endpoint name, so the command has to start one. The name goes
    // into the environment, which child processes inherit.
    const QString endpoint = test::uniqueEndpoint("merix-proc-absent");
    qputenv("FERRUM_ENDPOINT", endpoint.toUtf8());
    const ToolRun status = merixcfg({"plc", "status"});
    EXPECT_EQ(status.exitCode, 0) << status.out;
    EXPECT_NE(status.out.find("PLC类型: PA系列"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("装入模块: Slot0"), std::string::npos) << status.out;
    // Stop the server the command started.
    QProcess control;
    // Finds the same server through FERRUM_ENDPOINT, which is still set. Without this step the
    // server would outlive the test.
    control.start(MERIX_FERRUM_PATH, {"ctl", "shutdown"});
    control.waitForFinished(Ferrum::kWaitMs);
}

TEST(MerixcfgPlcFerrum, FailedBlockExitsOneWithItsMessage) {
    Ferrum server("[link PLC1]\ntype = 90\nmode = RUN\nmodules = 0\n");
    ASSERT_TRUE(server.up());
    QTemporaryDir dir;
    const QString in = dir.filePath("in.txt");
    ModuleConfig config;
    ASSERT_TRUE(saveConfigFile(config, in.toStdString()));
    // The start-up writes the SPD byte first; then input modes, output modes, filter A/B.
    ASSERT_EQ(server.ctl({"fail-write", "4"}).first, 0);
    const ToolRun write = merixcfg({"plc", "write", "--verify", in});
    EXPECT_EQ(write.exitCode, 1);
    EXPECT_NE(write.out.find("AB滤波时间发送失败! 已写入 2/9 块\n连接错误...\n离线模式\n"),
              std::string::npos)
        << write.out;
}

}  // namespace
}  // namespace merix::test
