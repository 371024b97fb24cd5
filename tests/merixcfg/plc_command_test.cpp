// `merixcfg plc` on the in-memory PLC: arguments, what it prints, files, and the verify step.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "config/config_fields.h"
#include "config/config_file.h"
#include "merixcfg/plc_command.h"
#include "support/fake_plc.h"

namespace merix::test {
namespace {

namespace fs = std::filesystem;

// Fixture that runs the command against an in-memory PLC and catches both streams, so one test can
// check the exit code, the printed text and the recorded PLC calls together.
class PlcCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test name in the path keeps tests of this fixture from sharing files.
        dir = fs::temp_directory_path() /
              ("plc_command_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        // A type-90 PLC in RUN with modules in slots 1 and 2.
        plc.setPlc(90, true, {1, 2});
        // Word 3896 + slot holds the start address of that slot's module: slot 1 reads 3897 and
        // gets 1792, which is octal 3400 and is printed as R3400.
        plc.setWord(3896, 1664);
        plc.setWord(3897, 1792);
        plc.setWord(3898, 1920);
        // The high byte is the version and the low byte carries the mode: 0x0280 prints as V 2 and
        // Run, while 0x0500 in a later test prints as V 5 and Stop.
        plc.setWord(1792, 0x0280);
        plc.setWord(1794, 150);
        plc.setWord(1795, 310);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Returns the exit code. The streams are emptied on each call, but the PLC keeps its words and
    // call list, which lets a test write in one run and read back in the next.
    int run(std::vector<std::string> args) {
        out.str("");
        err.str("");
        cli::CommandContext context{args, out, err};
        return cli::runPlcOn(context, plc, texts);
    }

    fs::path dir;
    FakePlc plc;
    TextService texts;
    std::ostringstream out, err;
};

TEST_F(PlcCommandTest, UsageErrors) {
    const std::vector<std::vector<std::string>> cases{
        {},
        {"bogus"},
        {"read"},
        {"write"},
        {"status", "--slot", "4"},
        {"status", "--slot"},
        {"status", "extra"},
        {"read", "--verify", "out.txt"},
        {"write", "a.txt", "b.txt"},
        {"status", "--fast"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(testing::PrintToString(args));
        EXPECT_EQ(run(args), 2);
        EXPECT_NE(err.str().find("merixcfg plc:"), std::string::npos);
        // Bad arguments must be refused before any PLC call. The call list is shared by all cases,
        // so one stray call also fails the cases after it.
        EXPECT_TRUE(plc.calls.empty());
    }
}

TEST_F(PlcCommandTest, StatusPrintsPlcSlotsAndModule) {
    ASSERT_EQ(run({"status"}), 0) << err.str();
    // Progress on stderr, the result on stdout, so that a script reads only the result.
    const std::string progress = err.str(), text = out.str();
    for (const char* line : {"读取中……\n", "从PLC读取成功!\n", "--待操作--\n"}) {
        EXPECT_NE(progress.find(line), std::string::npos) << line << "in\n" << progress;
        EXPECT_EQ(text.find(line), std::string::npos) << line << "in\n" << text;
    }
    // Without --slot the module lines describe slot 1, the first of the two occupied slots.
    for (const char* line :
         {"PLC类型: PA系列\n", "连接名称: PLC-1\n", "PLC状态: RUN\n", "装入模块: Slot1 Slot2\n",
          "Slot 1:   R3400\n", "Module Mode: - Run -\n", "Version: V 2\n", "Scan Time: 150 us\n",
          "Max Scan: 310 us\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
    }
    // The connection handle is closed first and the link is released last.
    EXPECT_EQ(plc.calls.back(), "release");
    EXPECT_EQ(plc.calls[plc.calls.size() - 2], "close 7");
}

TEST_F(PlcCommandTest, StatusOfAnotherSlotReadsIt) {
    plc.setWord(1920, 0x0500);
    ASSERT_EQ(run({"status", "--slot", "2"}), 0) << err.str();
    EXPECT_NE(out.str().find("Module Mode: - Stop -\n"), std::string::npos);
    EXPECT_NE(out.str().find("Version: V 5\n"), std::string::npos);
    // Shows that the values came from a transfer at slot 2's own start address.
    EXPECT_TRUE(std::any_of(plc.log.begin(), plc.log.end(), [](const FakePlc::Transfer& t) {
        return t.address == 1920 && t.count == 128;
    }));
}

// Slot 0 is a valid argument, so this is exit 1 and not the usage code 2. The empty slot is found
// after connecting, hence the check that the link is still released.
TEST_F(PlcCommandTest, SlotWithoutModuleFails) {
    EXPECT_EQ(run({"status", "--slot", "0"}), 1);
    EXPECT_NE(err.str().find("slot 0 holds no MERIX module"), std::string::npos);
    EXPECT_EQ(plc.calls.back(), "release");
}

TEST_F(PlcCommandTest, UnreachableServerPrintsConnectionError) {
    plc.serverReachable = false;
    EXPECT_EQ(run({"status"}), 1);
    EXPECT_NE(err.str().find("连接错误...\n"), std::string::npos);
}

TEST_F(PlcCommandTest, FailedStepPrintsItsMessageAndWorksOffline) {
    // Address 1088 is the SPD 440 write made during detection. Matching the three messages as one
    // string also fixes their order.
    plc.failWhen = [](const FakePlc::Transfer& t, std::size_t) { return t.address == 1088; };
    EXPECT_EQ(run({"status"}), 1);
    EXPECT_NE(err.str().find("写入SPD地址440错误!\n连接错误...\n离线模式\n"), std::string::npos)
        << err.str();
}

TEST_F(PlcCommandTest, WriteVerifyThenReadRoundTrips) {
    ModuleConfig written;
    written.inputMode = {2, 0, 1, 4};
    written.countMode[2] = 1;
    written.matchHoldTime[2] = 1234;
    // A value above 16 bits checks that both halves survive the round trip.
    written.presetValue[0] = 0x80001234;
    written.filterTime = {1, 22, 33, 99};
    written.outputMode = {1, 0, 4, 3};
    written.pulseMode[0] = {2, 1, 1, 5};
    written.segPosition[0][3] = 0x456;
    written.pwmWidth[1] = 5000;
    const fs::path in = dir / "in.txt";
    ASSERT_TRUE(saveConfigFile(written, in));

    ASSERT_EQ(run({"write", "--slot", "2", "--verify", in.string()}), 0) << err.str() << out.str();
    EXPECT_NE(err.str().find("下载成功!\n"), std::string::npos);
    EXPECT_EQ(out.str(), "");  // nothing differs

    const fs::path back = dir / "back.cfg";
    ASSERT_EQ(run({"read", "--slot", "2", back.string()}), 0) << err.str();
    // The file is loaded over the command's own start record, then compared field by field with
    // what was written.
    ModuleConfig read = cli::startRecord();
    ASSERT_TRUE(loadConfigFile(read, back));
    EXPECT_EQ(differences(written, read), std::vector<FieldDifference>{});
}

TEST_F(PlcCommandTest, VerifyReportsWhatThePlcChanged) {
    ModuleConfig written;
    written.inputMode = {1, 0, 0, 0};
    written.presetValue[0] = 0x1111;
    const fs::path in = dir / "in.txt";
    ASSERT_TRUE(saveConfigFile(written, in));
    // Changes word 9, the low half of the preset value, once its block at offset 8 has gone out.
    // The verify read then finds 2222 where 1111 was sent.
    plc.afterWrite = [](FakePlc& p, const FakePlc::Transfer& t) {
        if (t.address == 1792 + 8)
            p.setWord(1792 + 9, 0x2222);
    };
    EXPECT_EQ(run({"write", "--slot", "1", "--verify", in.string()}), 1);
    // The differences as the window shows them: caption, the value written, the value read.
    EXPECT_EQ(out.str(), "IN:0 计数器预设值 1111 ≠ 2222\n");
    EXPECT_NE(err.str().find("1 field(s) differ"), std::string::npos);
}

TEST_F(PlcCommandTest, WriteOfMissingFileFailsBeforeConnecting) {
    EXPECT_EQ(run({"write", (dir / "none.txt").string()}), 1);
    EXPECT_TRUE(plc.calls.empty());
}

// The extension is judged before connecting, so an unusable target costs no PLC access.
TEST_F(PlcCommandTest, ReadToUnknownExtensionFailsBeforeConnecting) {
    EXPECT_EQ(run({"read", (dir / "out.ini").string()}), 1);
    EXPECT_TRUE(plc.calls.empty());
}

TEST_F(PlcCommandTest, FailedWriteExitsOne) {
    const fs::path in = dir / "in.txt";
    ModuleConfig cfg;
    ASSERT_TRUE(saveConfigFile(cfg, in));
    // The blocks at offsets 4, 5, 6, 7, 8 and 12 go out before the one at 16 fails, which gives 6.
    // The total is 9 because a PLC in RUN gets one block more than the 8 sent in STOP.
    plc.failWhen = [](const FakePlc::Transfer& t, std::size_t) {
        return t.isWrite && t.area == area::kRegister && t.address == 1792 + 16;
    };
    EXPECT_EQ(run({"write", "--slot", "1", in.string()}), 1);
    EXPECT_NE(err.str().find("InputC发送失败! 已写入 6/9 块\n连接错误...\n离线模式\n"),
              std::string::npos)
        << err.str();
}

}  // namespace
}  // namespace merix::test
