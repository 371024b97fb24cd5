#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/message_table.h"
#include "app/platform.h"
#include "app/profile.h"
#include "app/text_encoding.h"
#include "app/text_service.h"
#include "temp_folder.h"

namespace merix {
namespace {

TEST(MessageTable, EveryIdOnceAndEveryTextHasAGbkForm) {
    std::vector<int> ids;
    for (const BuiltInMessage& m : builtInMessages()) {
        ids.push_back(m.id);
        EXPECT_FALSE(m.text.empty()) << m.id;
        // The texts are written to GBK files and shown from them: each must survive the trip.
        EXPECT_EQ(gbkToUtf8(utf8ToGbk(m.text)), m.text) << m.id;
        EXPECT_EQ(builtInMessage(m.id), m.text);
    }
    std::vector<int> expected{101};
    for (int id = 1000; id <= 1139; ++id)
        expected.push_back(id);
    for (int id = 1200; id <= 1242; ++id)  // the program's own texts
        expected.push_back(id);
    for (int id = 1250; id <= 1256; ++id)  // wrong-place writes, partial writes, no server
        expected.push_back(id);
    for (int id = 1280; id <= 1285; ++id)  // the guide's viewer, comparison lines
        expected.push_back(id);
    for (int id = 1290; id <= 1319; ++id)  // history, commissioning report, batch write
        expected.push_back(id);
    for (int id = 1320; id <= 1349; ++id)  // toolkit language, failure reasons, accessible texts
        expected.push_back(id);
    for (int id = 1350; id <= 1358; ++id)  // the comparison before a write
        expected.push_back(id);
    for (int id = 1370; id <= 1380; ++id)  // the change journal
        expected.push_back(id);
    for (int id = 1391; id <= 1396; ++id)  // comparison with a file, recent files, progress
        expected.push_back(id);
    for (int id = 1410; id <= 1419; ++id)  // the captions of the pulse profile pictures
        expected.push_back(id);
    EXPECT_EQ(ids, expected);
    for (int id : {0, 100, 102, 999, 1140, 1199, 1243, 1249, 1257, 1279, 1286, 1359, 1369, 1381,
                   1409, 1420, -1})
        EXPECT_EQ(builtInMessage(id), "") << id;
}

TEST(MessageTable, LineBreaksAreRealAndOddTextsExact) {
    EXPECT_EQ(builtInMessage(1025),
              "\xE8\xAF\xBB\xE5\x8F\x96\xE8\xB5\xB7\xE5\xA7\x8B\xE5\x9C\xB0\xE5\x9D\x80"
              "\xE8\x8C\x83\xE5\x9B\xB4\xE6\x9C\x89\xE8\xAF\xAF,\r\n"
              "\xE6\x8C\x89\xE9\xBB\x98\xE8\xAE\xA4\xE5\x9C\xB0\xE5\x9D\x80\xE8\xAF\xBB"
              "\xE5\x8F\x96\xE6\x95\xB0\xE6\x8D\xAE\xEF\xBC\x81");
    // Compares only the part from the line break on, which must be a real carriage return and line
    // feed.
    EXPECT_EQ(builtInMessage(1095).substr(builtInMessage(1095).find('\r')), "\r\n [0 ~ 9999]");
    EXPECT_EQ(builtInMessage(1131).find("\r\n\r\n"), 15u);  // after five CJK characters
    EXPECT_EQ(builtInMessage(1000), "Z4-MERIX V%d.%d.%d.%d");
    EXPECT_EQ(builtInMessage(101), "\xE5\x85\xB3\xE4\xBA\x8EZ4-MERIX(&A)...");
    EXPECT_EQ(builtInMessage(1134), "51.2 \xCE\xBCs");
    EXPECT_EQ(builtInMessage(1080), "\xE5\xAE\x8B\xE4\xBD\x93");
    EXPECT_EQ(builtInMessage(1001), "\xE6\x9C\xAA \xE5\x88\x86 \xE9\x85\x8D");
    // Two ids share one text, so equal texts do not mean that an entry is superfluous.
    EXPECT_EQ(builtInMessage(1100), builtInMessage(1103));
}

// Fixture with a language file that does not exist until a test writes it. The path() and write()
// members name the same file with different separators, so each read also passes through the path
// conversion.
class LanguageFile : public ::testing::Test {
  protected:
    std::string path() const { return folder.path().string() + "\\Z4MERIX\\Z4MERIX_L.en"; }
    void write(std::string_view bytes) const { folder.write("Z4MERIX/Z4MERIX_L.en", bytes); }
    test::TempFolder folder;
};

TEST_F(LanguageFile, MessagesFromTheFileElseBuiltIn) {
    const TextService service(path());
    EXPECT_EQ(service.loadMessage(1094), builtInMessage(1094));  // no file yet

    // The backslashes in MSG1131 are doubled in the source, so the file holds the characters \r\n
    // as plain text; the service returns them unchanged and makes no line break of them.
    write(
        "[Msg]\r\nMSG1094=Filter time out of range\r\nMSG1095=\r\nmsg1080 = Arial\r\n"
        "MSG1131=Out of range!\\r\\n\r\nMSG5=extra\r\n[String]\r\nMSG1002=wrong section\r\n");
    struct Case {
        int id;
        std::string expected;
    };
    // An empty entry (1095) falls back to the built-in text, and so does one placed in the wrong
    // section (1002). An id the table lacks is still served from the file (5); one in neither
    // place gives an empty text (6).
    for (const Case& c : std::vector<Case>{{1094, "Filter time out of range"},
                                           {1095, std::string(builtInMessage(1095))},
                                           {1080, "Arial"},
                                           {1131, "Out of range!\\r\\n"},
                                           {5, "extra"},
                                           {6, ""},
                                           {1002, std::string(builtInMessage(1002))}}) {
        EXPECT_EQ(service.loadMessage(c.id), c.expected) << c.id;
    }
}

TEST_F(LanguageFile, DialogTitlesAndControlTexts) {
    // The byte order mark comes directly before the first section header and must be removed, or
    // [String] would not be recognised.
    write(
        "\xEF\xBB\xBF[String]\r\nIDD129_Title=I/O\r\nIDD129_1003=OK\r\nIDD102_-1=X\r\n"
        "IDD160_Title=\r\n");
    const TextService service(path());
    EXPECT_EQ(service.dialogTitle(129), "I/O");
    EXPECT_EQ(service.controlText(129, 1003), "OK");
    EXPECT_EQ(service.controlText(102, -1), "X");
    // There is no built-in fallback here: an absent key (1004) and an empty one (the title of 160)
    // both give no value, so the caller can keep the text it has.
    EXPECT_EQ(service.controlText(129, 1004), std::nullopt);
    EXPECT_EQ(service.dialogTitle(160), std::nullopt);
    EXPECT_EQ(service.dialogTitle(102), std::nullopt);
    // A service without a path behaves like one whose file is missing.
    EXPECT_EQ(TextService().dialogTitle(129), std::nullopt);
}

TEST_F(LanguageFile, NoCacheAndGbkFiles) {
    const TextService service(path());
    write("[Msg]\nMSG1006=same\n");
    EXPECT_EQ(service.loadMessage(1006), "same");
    // Replaces the UTF-8 compatible file with GBK bytes under the same service, so both the
    // content and its encoding must be determined anew.
    write(utf8ToGbk("[Msg]\nMSG1006=\xE4\xB8\x80\xE6\xA0\xB7\n"));  // 一样 in GBK
    EXPECT_EQ(service.loadMessage(1006), "\xE4\xB8\x80\xE6\xA0\xB7");
}

// The parsed file is kept and checked by its status at each lookup: whatever changes the file,
// the very next lookup (a message or a dialog's texts) shows it; an unchanged file is not read
// again. With settle time 0 the status alone decides; the default settle time also catches a
// second write of the same size within one tick of the file system's clock.
class CachedLanguageFile : public LanguageFile {
  protected:
    ~CachedLanguageFile() override { TextService::setSettleTime(std::chrono::seconds(2)); }
    std::filesystem::path file() const { return folder.path() / "Z4MERIX" / "Z4MERIX_L.en"; }
    static std::string messageFile(std::string_view text) {
        return "[Msg]\r\nMSG1006=" + std::string(text) +
               "\r\n[String]\r\nIDD165_Title=" + std::string(text) + "\r\n";
    }
};

TEST_F(CachedLanguageFile, AnyChangeShowsAtTheNextLookupAndAnUnchangedFileIsReadOnce) {
    TextService::setSettleTime(std::chrono::nanoseconds(0));
    const TextService service(path());
    const TextService copy = service;  // shares the cache, as the process-wide service's users do
    const auto shows = [&](const std::string& expected) {
        EXPECT_EQ(service.loadMessage(1006), expected);
        EXPECT_EQ(copy.dialogTexts(165).title.value_or(builtInMessage(1006).data()), expected);
    };
    namespace fs = std::filesystem;
    const auto replaceKeepingTime = [&](std::string_view text) {  // a save by rename
        const fs::file_time_type time = fs::last_write_time(file());
        test::writeFile(file().string() + ".new", messageFile(text));
        fs::last_write_time(file().string() + ".new", time);
        fs::rename(file().string() + ".new", file());
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        std::string expected;
    };
    const std::vector<Step> steps{
        {"first read", [&] { write(messageFile("one")); }, "one"},
        {"a longer text in place", [&] { write(messageFile("three")); }, "three"},
        {"replaced, same size and time", [&] { replaceKeepingTime("THREE"); }, "THREE"},
        {"removed", [&] { fs::remove(file()); }, std::string(builtInMessage(1006))},
        {"created again", [&] { write(messageFile("back")); }, "back"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        shows(step.expected);
        const std::size_t opens = fileOpenCount();
        for (int i = 0; i < 3; ++i)
            shows(step.expected);
        EXPECT_EQ(fileOpenCount(), opens);  // unchanged: no read, one status query each
    }
}

TEST_F(CachedLanguageFile, ASecondWriteOfTheSameSizeWithinOneClockTickShows) {
    const TextService service(path());
    for (const char* text : {"aaaa", "bbbb", "cccc"}) {
        write(messageFile(text));
        EXPECT_EQ(service.loadMessage(1006), text);
    }
}

// A batch sees each file as its first lookup found it, even a file that changes under it, and
// reads it at most once; the first lookup after the batch (the outer one, where batches nest)
// shows the change. Each file of the batch is its own: another service's file, or the process-wide
// service pointed at another file within the batch, is looked up afresh.
TEST_F(CachedLanguageFile, ABatchChecksEachFileOnceAndTheLookupAfterItSeesAChange) {
    TextService::setSettleTime(std::chrono::nanoseconds(0));
    const test::TempFolder other;
    other.write("Z4MERIX/Z4MERIX_L.en", messageFile("other"));
    const TextService otherService(other.path().string() + "\\Z4MERIX\\Z4MERIX_L.en");
    const TextService service(path());
    write(messageFile("one"));
    {
        const TextBatch batch;
        EXPECT_EQ(service.loadMessage(1006), "one");
        const std::size_t opens = fileOpenCount();
        write(messageFile("two"));  // a longer text: a status of its own
        {
            const TextBatch inner;
            EXPECT_EQ(service.loadMessage(1006), "one");
        }
        EXPECT_EQ(service.loadMessage(1006), "one");
        EXPECT_EQ(service.dialogTexts(165).title, "one");
        EXPECT_EQ(fileOpenCount(), opens);
        EXPECT_EQ(otherService.loadMessage(1006), "other");
        setLanguagePath(path());
        EXPECT_EQ(loadMessage(1006), "two");
        setLanguagePath("");
        EXPECT_EQ(loadMessage(1006), builtInMessage(1006));
    }
    EXPECT_EQ(service.loadMessage(1006), "two");
    const TextBatch next;
    write(messageFile("three"));
    EXPECT_EQ(service.dialogTexts(165).title, "three");
}

// A dialog's localisation walks its template: every control of the template that the file
// names, the id-less ones under -1, and nothing for ids the template does not hold (the I/O
// dialog's run-time panels, controls of other dialogs).
TEST_F(LanguageFile, DialogTextsWalkTheTemplate) {
    // Three entries must be left out of the result: 102 and 1191 are not in the template, and 1005
    // is there with an empty value. 1160 and -1 are kept.
    write(
        "[String]\r\nIDD129_Title=I/O\r\nIDD129_1003=OK\r\nIDD129_1160=slot\r\nIDD129_-1=frame\r\n"
        "IDD129_102=panel\r\nIDD129_1191=other dialog's\r\nIDD129_1005=\r\nIDD999_Title=none\r\n");
    const TextService service(path());
    const TextService::DialogTexts texts = service.dialogTexts(129);
    EXPECT_EQ(texts.title, "I/O");
    EXPECT_EQ(texts.controls,
              (std::map<int, std::string>{{1003, "OK"}, {1160, "slot"}, {-1, "frame"}}));
    EXPECT_EQ(service.controlText(129, 102), std::nullopt);
    EXPECT_EQ(service.controlText(129, 1160), "slot");
    // An explicit id list narrows the walk but cannot widen it: 102 and 1191 are asked for, and
    // still only 1003 is returned.
    EXPECT_EQ(service.dialogTexts(129, {102, 1003, 1191}).controls,
              (std::map<int, std::string>{{1003, "OK"}}));
    EXPECT_EQ(service.dialogTitle(999), std::nullopt);
    // For 999 the file does name a title, but there is no such template, so the title is withheld
    // too.
    EXPECT_EQ(service.dialogTexts(999).title, std::nullopt);
    EXPECT_TRUE(TextService().dialogTexts(129).controls.empty());
}

TEST_F(LanguageFile, ADialogsLocalisationReadsTheFileOnce) {
    write("[String]\r\nIDD138_Title=Pulse\r\nIDD138_1003=OK\r\n");
    const TextService service(path());
    // Only the increase is compared, as the counter may already include files opened earlier in
    // the process.
    const std::size_t before = fileOpenCount();
    const TextService::DialogTexts texts = service.dialogTexts(138);  // a template of 80 controls
    // One open for the title and all controls together; a lookup per control would open the file
    // once for each of them.
    EXPECT_EQ(fileOpenCount() - before, 1u);
    EXPECT_EQ(texts.title, "Pulse");
    EXPECT_EQ(texts.controls.at(1003), "OK");
}

// A file over the limit counts as missing, so every text is built in; one at the limit is read.
TEST_F(LanguageFile, AFileOverTheSizeLimitCountsAsMissing) {
    // The head ends in a semicolon, so the padding that follows is one long comment line and
    // changes no value.
    const std::string head = "[Msg]\r\nMSG1002=idle\r\n[String]\r\nIDD102_Title=Main\r\n;";
    // Pads to exactly kProfileFileMaxBytes. The single "x" added further down is then enough to
    // cross the limit.
    std::string bytes = head + std::string(kProfileFileMaxBytes - head.size(), 'x');
    write(bytes);
    const TextService service(path());
    EXPECT_EQ(service.loadMessage(1002), "idle");
    EXPECT_EQ(service.dialogTexts(102).title, "Main");
    write(bytes + "x");
    EXPECT_EQ(service.loadMessage(1002), builtInMessage(1002));
    EXPECT_EQ(service.dialogTexts(102).title, std::nullopt);
    EXPECT_EQ(service.controlText(102, -1), std::nullopt);
}

// GBK whose bytes are valid UTF-8 as well: 一一 must not come out as һһ.
TEST_F(LanguageFile, GbkThatLooksLikeUtf8ReadsAsGbk) {
    write("[Msg]\r\nMSG1006=\xD2\xBB\xD2\xBB\r\n[String]\r\nIDD165_Title=\xD2\xBB\r\n");
    const TextService service(path());
    EXPECT_EQ(service.loadMessage(1006), "\xE4\xB8\x80\xE4\xB8\x80");
    EXPECT_EQ(service.dialogTexts(165).title, "\xE4\xB8\x80");
}

TEST_F(LanguageFile, AGbkFileWithoutAConverterIsAnError) {
    write("[Msg]\r\nMSG1006=\xD2\xBB\r\n[String]\r\nIDD165_Title=\xD2\xBB\r\n");
    const TextService service(path());
    setGbkConverterName("NO-SUCH-CODESET");
    // The error must reach the caller; returning the built-in text instead would hide that the
    // file could not be read.
    EXPECT_THROW(service.loadMessage(1006), TextConversionError);
    EXPECT_THROW(service.dialogTexts(165), TextConversionError);
    // The converter name applies to the whole process: left as it is, later GBK reads would throw
    // as well.
    setGbkConverterName("GBK");
    EXPECT_EQ(service.loadMessage(1006), "\xE4\xB8\x80");
}

TEST_F(LanguageFile, ProcessWideService) {
    write("[Msg]\nMSG1002=idle\n");
    setLanguagePath(path());
    EXPECT_EQ(textService().languagePath(), path());
    EXPECT_EQ(loadMessage(1002), "idle");
    EXPECT_EQ(loadMessage(1003), builtInMessage(1003));
    // An empty path switches the shared service back to built-in texts, for this test's last check
    // and for the tests that follow.
    setLanguagePath("");
    EXPECT_EQ(loadMessage(1002), builtInMessage(1002));
}

}  // namespace
}  // namespace merix
