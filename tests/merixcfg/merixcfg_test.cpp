/*
 * Runs the merixcfg commands inside the test process and checks their exact output, exit statuses
 * and the files they leave. The fixture gives each test a temporary folder and a `run` that
 * captures both streams, so most tests save a sample record, run one or two commands on it and
 * compare text. Expected field lines come from the library's own formatter, while tables, write
 * blocks and motion profiles are spelled out in full. Errors follow one contract throughout: a
 * usage or failure status, one line on the error stream and nothing on standard output.
 */
#include "merixcfg/merixcfg.h"
#include "merixcfg/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "config/config_binary.h"
#include "config/config_fields.h"
#include "config/config_file.h"
#include "config_samples.h"
#include "temp_folder.h"
#include "transfer/module_image.h"

namespace merix::cli {
namespace {

namespace fs = std::filesystem;

// Status and both streams of one run, kept apart so that a test can require either stream to be
// empty.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// The folder is a member, so each test starts with an empty one of its own and file names can
// repeat between tests.
class MerixcfgTest : public testing::Test {
  protected:
    std::string path(const std::string& name) const { return (folder_.path() / name).string(); }
    void write(const std::string& name, const std::string& bytes) const {
        folder_.write(name, bytes);
    }
    // Binary mode returns the bytes exactly as stored, which the size and byte-for-byte
    // comparisons rely on.
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Returns void so that ASSERT can be used. The extension of `name` chooses between the text
    // and the binary format.
    void save(ModuleConfig config, const std::string& name) const {
        ASSERT_TRUE(saveConfigFile(config, path(name)));
    }
    // Passes no link commands, so `plc` counts as not built in here; the test that needs one calls
    // runMerixcfg directly.
    static Outcome run(std::vector<std::string> args) {
        std::ostringstream out, err;
        const int status = runMerixcfg(args, out, err);
        return {status, out.str(), err.str()};
    }

    test::TempFolder folder_;
};

// The lines `show --raw` must print for a record. The parameter type leaves out the slot
// addresses, so tests on binary files append those lines themselves.
std::string showLines(const PersistentConfig& c) {
    return formatFieldLines(c);
}

TEST_F(MerixcfgTest, HelpListsEveryCommand) {
    const Outcome r = run({"--help"});
    EXPECT_EQ(r.status, kExitOk);
    for (const char* text : {"usage: merixcfg", "show FILE", "convert IN OUT", "image FILE",
                             "--running", "decode IMAGE [--base FILE]"}) {
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
    }
    // The text "usage: merixcfg image " is 22 characters long. It shows that --help after a
    // command gives that command's own usage and not the general list.
    EXPECT_EQ(run({"image", "--help"}).out.substr(0, 22), "usage: merixcfg image ");
}

// `plc` reaches the PLC through the communication server: a build adds it, a build without says
// so instead of failing to link.
TEST_F(MerixcfgTest, PlcRunsOnlyWhereTheBuildRegisteredIt) {
    std::ostringstream out, err;
    // A known command that is not built in is a failure, not a usage error, and its message
    // differs from the one for an unknown command.
    EXPECT_EQ(runMerixcfg({"plc", "status"}, out, err), kExitFailure);
    EXPECT_EQ(err.str(),
              "merixcfg plc: not built (this merixcfg was built without the communication server "
              "link)\n");
    EXPECT_NE(run({"--help"}).out.find("links lists them (not in this build)\n"),
              std::string::npos);

    // Static, so the lambda below can name it without a capture.
    static std::vector<std::string> seen;
    LinkCommands link;
    link.plc = [](CommandContext& context) {
        // The command gets the arguments after its own name: "plc" itself is not among them.
        seen.assign(context.args.begin(), context.args.end());
        // A status none of the other checks expect, which shows that the handler's result is
        // returned unchanged.
        return 7;
    };
    link.report = [](CommandContext&) { return 0; };  // the other command of the link build
    std::ostringstream out2, err2;
    EXPECT_EQ(runMerixcfg({"plc", "read", "x.txt"}, out2, err2, link), 7);
    EXPECT_EQ(seen, (std::vector<std::string>{"read", "x.txt"}));
    EXPECT_EQ(runMerixcfg({"--help"}, out2, err2, link), kExitOk);
    // With the link commands passed in, the help text drops its note.
    EXPECT_EQ(out2.str().find("(not in this build)"), std::string::npos);
}

TEST_F(MerixcfgTest, ShowDefaultsEqualsShowOfASavedStartValueFile) {
    save(ModuleConfig{}, "start.txt");
    // The options stand before the source here and after it in the next run; both orders must give
    // the same result.
    const Outcome defaults = run({"show", "--raw", "--defaults"});
    const Outcome file = run({"show", path("start.txt"), "--raw"});
    EXPECT_EQ(defaults.status, kExitOk);
    EXPECT_EQ(defaults.out, file.out);
    EXPECT_EQ(defaults.out, showLines(PersistentConfig{}));
    // One line per field. A field added to the record changes this count, here and in the readable
    // form below.
    EXPECT_EQ(std::count(defaults.out.begin(), defaults.out.end(), '\n'), 90);
    EXPECT_NE(defaults.out.find("\nprofile[1].locPosition=0x00000000\npulseMode[0].runMode=0\n"),
              std::string::npos);
    // The stored file ties the start values to fixed data, so a changed default shows up even
    // though the comparisons above would still agree with each other.
    EXPECT_EQ(run({"show", "--raw", std::string(MERIX_CONFIG_TEST_DATA) + "/start_values.txt"}).out,
              defaults.out);
    // As a user reads them, the same: the defaults and the saved start values agree.
    const Outcome shown = run({"show", "--defaults"});
    EXPECT_EQ(shown.out, run({"show", path("start.txt")}).out);
    EXPECT_EQ(std::count(shown.out.begin(), shown.out.end(), '\n'), 90);
}

TEST_F(MerixcfgTest, ShowOfABinaryFileAddsTheSlotAddresses) {
    const ModuleConfig sample = samples::fullConfiguration();
    save(sample, "full.cfg");
    const Outcome r = run({"show", "--raw", path("full.cfg")});
    EXPECT_EQ(r.status, kExitOk);
    // Raw output gives the addresses in decimal, after the fields. A text file has none, so these
    // four lines appear for binary files.
    EXPECT_EQ(r.out, showLines(sample) +
                         "slotBase[0]=768\nslotBase[1]=1800\nslotBase[2]=3839\nslotBase[3]=4096\n");
    EXPECT_NE(r.out.find("\ninputMode[2]=2\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nprofile[0].locPosition=0x80000120\n"), std::string::npos);
    EXPECT_TRUE(r.err.empty());
}

// Without --raw each value reads as the windows show it: decimal numbers, codes and modes with
// the item of their list, slot addresses in octal.
TEST_F(MerixcfgTest, ShowPrintsValuesAsAUserReadsThem) {
    ModuleConfig config = samples::fullConfiguration();
    config.inputMode[1] = 1;
    // Digit-coded: 0x1234 reads as 1234, not as its binary value 4660.
    config.profile[0].startSpeed = 0x1234;
    // Bit 31 is the sign and the remaining digits are the amount, so this reads as -120.
    config.profile[0].locPosition = 0x80000120;
    config.pulseMode[1].runMode = 2;
    config.filterTime[3] = 12;
    config.pwmTimeBase[0] = 1;
    config.countMode[2] = 9;  // a code no list offers stays a number
    save(config, "full.txt");
    const Outcome r = run({"show", path("full.txt")});
    EXPECT_EQ(r.status, kExitOk) << r.err;
    EXPECT_TRUE(r.err.empty());
    for (const char* line :
         {"inputMode[1]=1 (单相计数通道2)\n", "profile[0].startSpeed=1234\n",
          "profile[0].locPosition=-120\n", "pulseMode[1].runMode=2 (多段定位)\n",
          "filterTime[3]=12\n", "pwmTimeBase[0]=1 (51.2 μs)\n", "countMode[2]=9\n"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "in\n" << r.out;
    }
    EXPECT_EQ(r.out.find("slotBase"), std::string::npos) << "a text file keeps no addresses";

    save(samples::fullConfiguration(), "full.cfg");
    const Outcome binary = run({"show", path("full.cfg")});
    // Octal again: 768 is 1 * 512 + 4 * 64, shown as R1400, and 1800 is 3 * 512 + 4 * 64 + 1 * 8,
    // shown as R3410.
    EXPECT_NE(binary.out.find("\nslotBase[0]=R1400\nslotBase[1]=R3410\n"), std::string::npos)
        << binary.out;
    // Checked on the text file's output: no value may fall back to its hexadecimal form without
    // --raw.
    EXPECT_EQ(r.out.find("0x"), std::string::npos) << r.out;
}

TEST_F(MerixcfgTest, ConvertRoundTripsBothFormats) {
    const std::string golden = std::string(MERIX_CONFIG_TEST_DATA) + "/start_values.txt";
    ASSERT_EQ(run({"convert", golden, path("start.cfg")}).status, kExitOk);
    ASSERT_EQ(run({"convert", path("start.cfg"), path("back.txt")}).status, kExitOk);
    std::ifstream in(golden, std::ios::binary);
    // The way through binary and back must restore the text byte for byte, so neither format may
    // lose or reorder a field.
    EXPECT_EQ(read("back.txt"), std::string(std::istreambuf_iterator<char>(in), {}));
    const std::string cfg = read("start.cfg");
    // The binary format has a fixed size; the tests below use a file of 383 bytes as one that is
    // too short.
    ASSERT_EQ(cfg.size(), 384u);
    EXPECT_EQ(cfg.substr(0, 7), "Y-MERIX");
    EXPECT_EQ(cfg[15], 6);  // written as this program's version

    save(samples::fullConfiguration(), "full.cfg");
    ASSERT_EQ(run({"convert", path("full.cfg"), path("full.txt")}).status, kExitOk);
    ASSERT_EQ(run({"convert", path("full.txt"), path("again.cfg")}).status, kExitOk);
    // The text carries no slot addresses: the converted file has the start addresses.
    ModuleConfig expected = samples::fullConfiguration();
    expected.slotBase = kSlotBaseStart;
    const ConfigBinary bytes = formatConfigBinary(expected);
    // Compared as whole files, so header, version and addresses are covered along with the fields.
    EXPECT_EQ(read("again.cfg"), std::string(bytes.begin(), bytes.end()));
}

TEST_F(MerixcfgTest, ImageListsTheWriteBlocksInOrder) {
    save(samples::fullConfiguration(), "full.txt");
    // Without --running the list is the one for a stopped PLC, which lacks the end code at offset
    // 112.
    const Outcome stopped = run({"image", path("full.txt")});
    ASSERT_EQ(stopped.status, kExitOk);
    std::istringstream lines(stopped.out);
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);)
        got.push_back(line);
    ASSERT_GE(got.size(), 8u);
    // Each line is a word offset and then the words in hexadecimal. One digit per input, A lowest:
    // read from the right, 1211 gives A = 1, B = 1, C = 2, D = 1.
    EXPECT_EQ(got[0], "4 1211");  // A, B single-phase; C quadrature; D single-phase
    EXPECT_EQ(got[1], "5 3421");
    // Two filter times share a word, the first in the low byte: 10 and 5 become 0x10 and 0x05,
    // together 0510.
    EXPECT_EQ(got[2], "6 0510");  // filter times 10 and 5 ms, digit-coded
    EXPECT_EQ(got[3], "7 0199");
    EXPECT_EQ(got[4], "8 0005 1234 0000 0250");
    EXPECT_EQ(got[5].substr(0, 3), "12 ");
    // No line may write offset 112 here. The trailing space in the search text keeps longer
    // numbers from matching.
    for (const std::string& line : got)
        EXPECT_EQ(line.find("112 "), std::string::npos);

    const Outcome running = run({"image", "--running", path("full.txt")});
    char endCode[16];
    std::snprintf(endCode, sizeof endCode, "112 %04x\n", static_cast<unsigned>(EndCode));
    // --running changes nothing in the earlier blocks and adds the end code as the last one.
    EXPECT_EQ(running.out, stopped.out + endCode);

    const Outcome defaults = run({"image", "--defaults", "--running"});
    // With no function assigned the plan still clears the mode, filter and preset words, so old
    // settings do not stay in the module.
    EXPECT_EQ(defaults.out,
              "4 0000\n5 0000\n6 0000\n7 0000\n8 0000 0000 0000 0000\n12 0000 0000 0000 0000\n"
              "16 0000 0000 0000 0000\n20 0000 0000 0000 0000\n" +
                  std::string(endCode));
}

TEST_F(MerixcfgTest, DecodePrintsStatusThenTheDecodedRecord) {
    const ModuleConfig sample = samples::fullConfiguration();
    ModuleImage image;
    // Builds the image from the write plan, so the test shows that decoding undoes what a write
    // sends. The status words are not part of the plan and are set by hand below.
    for (const WriteBlock& block : planWriteBlocks(sample, true))
        image.put(block.offset, block.words);
    // The high byte 0x05 is printed as the version, and the set bit in the low byte 0x80 as run=1.
    image.words[0] = 0x0580;  // running, version 5
    image.words[2] = 1234;
    image.words[3] = 5678;
    const auto bytes = image.toBytes();
    write("slot.img", std::string(bytes.begin(), bytes.end()));

    const Outcome r = run({"decode", path("slot.img")});
    ASSERT_EQ(r.status, kExitOk) << r.err;
    // Four status lines come first, then the fields. No slot addresses follow, because an image
    // does not hold them.
    EXPECT_EQ(r.out, "run=1\nversion=5\nscanTime=1234\nmaxScanTime=5678\n" + showLines(sample));

    ModuleConfig base;
    base.slotBase = {100, 200, 300, 400};
    base.outputMode[2] = 1;               // the base file carries channel 2's pulse block
    base.profile[1].locPosition = 0x777;  // the image makes it a PWM output: kept from the base
    save(base, "base.cfg");
    // --base supplies what the image cannot: parameters of functions that are not in use, and the
    // slot addresses of a binary file.
    const Outcome withBase = run({"decode", "--base", path("base.cfg"), path("slot.img")});
    ASSERT_EQ(withBase.status, kExitOk) << withBase.err;
    EXPECT_NE(withBase.out.find("\nprofile[1].locPosition=0x00000777\n"), std::string::npos);
    EXPECT_NE(withBase.out.find("\nslotBase[3]=400\n"), std::string::npos);
}

// One bad command line, the status it must give and a piece of text its message must contain.
struct ErrorCase {
    std::vector<std::string> args;
    int status;
    const char* mentions;  // in the one error line
};

TEST_F(MerixcfgTest, BadInputGetsOneLineAndAnExitCode) {
    // One byte short of the 384 a binary configuration has. The images below miss their 256 bytes
    // once from each side.
    write("short.cfg", std::string(383, '\0'));
    write("odd.img", std::string(255, '\0'));
    write("big.img", std::string(300, '\0'));
    // Extensions are compared with case, so .TXT is not accepted as .txt.
    write("notes.TXT", "text");
    // A folder whose name has a valid extension, so the extension check cannot be what rejects it.
    fs::create_directory(path("folder.txt"));
    const std::string missing = path("missing.txt");
    const ErrorCase cases[] = {
        {{}, kExitUsage, "no command"},
        {{"frobnicate"}, kExitUsage, "unknown command 'frobnicate'"},
        {{"show"}, kExitUsage, "show"},
        {{"show", "a.txt", "b.txt"}, kExitUsage, "show"},
        {{"show", "--bogus"}, kExitUsage, "--bogus"},
        {{"show", "--raw"}, kExitUsage, "show"},
        {{"convert", "a.txt"}, kExitUsage, "convert"},
        {{"image"}, kExitUsage, "image"},
        {{"image", "--defaults", "--fast"}, kExitUsage, "--fast"},
        {{"decode"}, kExitUsage, "decode"},
        {{"decode", path("odd.img"), "--base"}, kExitUsage, "--base"},
        {{"show", missing}, kExitFailure, "missing.txt: no such file"},
        {{"show", path("folder.txt")}, kExitFailure, "folder.txt: not a regular file"},
        {{"show", path("notes.TXT")}, kExitFailure, "notes.TXT: unknown extension"},
        {{"show", path("short.cfg")}, kExitFailure, "short.cfg: not a valid configuration file"},
        {{"image", path("short.cfg")}, kExitFailure, "short.cfg"},
        {{"decode", path("odd.img")}, kExitFailure, "odd.img: wrong size: 255 bytes"},
        {{"decode", path("big.img")}, kExitFailure, "big.img: wrong size: 300 bytes"},
        {{"decode", missing}, kExitFailure, "missing.txt: no such file"},
        {{"decode", path("big.img")}, kExitFailure, "256"},
    };
    // The message must be exactly one line and standard output empty, whichever stage fails:
    // arguments, opening or contents.
    for (const ErrorCase& c : cases) {
        const Outcome r = run(c.args);
        const std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.status, c.status) << what << " " << r.err;
        EXPECT_TRUE(r.out.empty()) << what;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    }
    // This image has the right size, so the failure has to come from the base file. Nothing may be
    // printed even though the image alone could be decoded.
    write("ok.img", std::string(256, '\0'));
    const Outcome badBase = run({"decode", path("ok.img"), "--base", missing});
    EXPECT_EQ(badBase.status, kExitFailure);
    EXPECT_TRUE(badBase.out.empty());
}

TEST_F(MerixcfgTest, FailedConvertLeavesNoOutputFile) {
    write("short.cfg", std::string(383, '\0'));
    save(ModuleConfig{}, "good.txt");
    // Stands in the way of the last case below: a convert whose input is bad must not touch an
    // output file that already exists.
    write("existing.cfg", "keep me");

    // The input is missing, the input is invalid, the output extension is unknown, the output
    // folder does not exist, and the input is invalid while the output exists.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"convert", path("missing.txt"), path("out.cfg")}, "missing.txt"},
        {{"convert", path("short.cfg"), path("out.txt")}, "short.cfg"},
        {{"convert", path("good.txt"), path("out.json")}, "out.json: unknown extension"},
        {{"convert", path("good.txt"), path("no/folder/out.cfg")}, "out.cfg: cannot write"},
        {{"convert", path("short.cfg"), path("existing.cfg")}, "short.cfg"},
    };
    for (const auto& [args, mentions] : cases) {
        const Outcome r = run(args);
        EXPECT_EQ(r.status, kExitFailure) << r.err;
        EXPECT_NE(r.err.find(mentions), std::string::npos) << r.err;
    }
    // Lists the whole folder, so a leftover temporary file would be noticed as well as an output
    // file.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_.path()))
        names.push_back(e.path().filename());
    // A directory iterator gives no fixed order, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"existing.cfg", "good.txt", "short.cfg"}));
    EXPECT_EQ(read("existing.cfg"), "keep me");
}

// Channel 1 positions 1000000 pulses with the start values' ramps; channel 2 runs three segments.
ModuleConfig profileSample() {
    ModuleConfig c;
    c.outputMode = {1, 0, 1, 0};
    // Digit-coded, so this is 1000000 pulses and not the binary value of the hexadecimal number.
    c.profile[0].locPosition = 0x1000000;
    c.pulseMode[1].runMode = 2;
    // Holds the number of segments less one: 2 means that three segments run.
    c.pulseMode[1].segCount = 2;
    c.segSpeed[1] = {0x1000,     0x2000,     0x500,      EmptyValue,
                     EmptyValue, EmptyValue, EmptyValue, EmptyValue};
    // The first position has the sign bit set and means -500, the second is 3000, and the third is
    // 0 to cover a segment without travel.
    c.segPosition[1] = {0x80000500, 0x3000,     0,          EmptyValue,
                        EmptyValue, EmptyValue, EmptyValue, EmptyValue};
    return c;
}

TEST_F(MerixcfgTest, ProfilePrintsThePhasesAndTotalsOfEachChannel) {
    save(profileSample(), "moves.txt");
    // A ramp covers the mean speed times its duration: (40 + 50000) / 2 * 5 s = 125100 pulses, and
    // the same mean over 2 s gives 50040. Cruising covers the remaining 824860, which takes 16.497
    // s at 50000 pps.
    const std::string channel1 =
        "channel 1: run mode 0 (auto run)\n"
        "  accelerate       5.000 s     40 -> 50000 pps     125100 pulses\n"
        "  cruise           16.497 s    50000 pps           824860 pulses\n"
        "  decelerate       2.000 s     50000 -> 40 pps     50040 pulses\n"
        "  total 23.497 s, peak 50000 pps, travel 1000000 pulses\n";
    // Each segment takes its pulses divided by its speed, so 3000 at 2000 pps lasts 1.5 s. The
    // total adds amounts without sign, 500 + 3000 = 3500, and "reverse" reflects the negative
    // first position.
    const std::string channel2 =
        "channel 2: run mode 2 (multi-segment)\n"
        "  segment 1        0.500 s     1000 pps            500 pulses\n"
        "  segment 2        1.500 s     2000 pps            3000 pulses\n"
        "  segment 3        0.000 s     500 pps             0 pulses\n"
        "  total 2.000 s, peak 2000 pps, travel 3500 pulses reverse\n";
    const Outcome both = run({"profile", path("moves.txt")});
    EXPECT_EQ(both.status, kExitOk);
    EXPECT_EQ(both.out, channel1 + channel2);
    EXPECT_EQ(run({"profile", path("moves.txt"), "--channel", "2"}).out, channel2);

    const Outcome defaults = run({"profile", "--defaults", "--channel", "1"});
    // A channel whose output has another function gets an explanation in place of phases.
    EXPECT_NE(defaults.out.find("OUT0 is not a pulse output"), std::string::npos);
    // Channels are numbered 1 and 2 on the command line, so 3 is a usage error, whereas a missing
    // file is a failure.
    EXPECT_EQ(run({"profile", "--defaults", "--channel", "3"}).status, kExitUsage);
    EXPECT_EQ(run({"profile"}).status, kExitUsage);
    EXPECT_EQ(run({"profile", path("missing.txt")}).status, kExitFailure);
}

}  // namespace
}  // namespace merix::cli
