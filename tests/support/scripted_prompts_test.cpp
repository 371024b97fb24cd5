// The scripted Prompts double: answers in script order, and every way a test can be wrong about
// the prompts fails it.
#include "support/scripted_prompts.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace merix::test {
namespace {

// Save dialogs are compared with this request field by field; a test that needs a mismatch copies
// it and changes one member.
const FileDialogRequest kSaveText{"配置文件", "*.txt", {{"文本文件 (*.txt)", "*.txt"}}, true};

TEST(ScriptedPrompts, AnswersEachPromptInScriptOrder) {
    ScriptedPrompts prompts;
    std::vector<std::string> log;
    // Set before the first prompt, so the callback has to deliver the same entries in the same
    // order as `shown`.
    prompts.onShown = [&](const std::string& entry) { log.push_back(entry); };
    prompts.expectBox("一")
        .expectQuestion("保存当前配置吗？", true)
        .expectQuestion("again?", false)
        .expectRunMode(RunMode::reconnect)
        .expectOpenFile("/tmp/a.cfg")
        .expectSaveFile(std::nullopt, kSaveText)
        .expectPause(2000);

    prompts.messageBox("一");
    EXPECT_TRUE(prompts.askYesNo("保存当前配置吗？"));
    EXPECT_FALSE(prompts.askYesNo("again?"));
    EXPECT_EQ(prompts.chooseRunMode(), RunMode::reconnect);
    EXPECT_EQ(prompts.openFile({}), "/tmp/a.cfg");
    // The scripted std::nullopt is itself an answer and must come back unchanged, not count as a
    // missing one.
    EXPECT_EQ(prompts.saveFile(kSaveText), std::nullopt);
    prompts.pause(2000);

    EXPECT_TRUE(prompts.done());
    const std::vector<std::string> expected{
        "box 一", "ask 保存当前配置吗？", "ask again?", "run-mode", "open", "save", "pause 2000"};
    EXPECT_EQ(prompts.shown, expected);
    EXPECT_EQ(log, expected);
}

TEST(ScriptedPrompts, FailsOnAPromptNobodyScripted) {
    // Each check uses a temporary with an empty script that also dies inside the checked
    // statement. The macro wants exactly one failure, so the destructor must not add a second one.
    EXPECT_NONFATAL_FAILURE(ScriptedPrompts().messageBox("Slot0起始地址输入有误！"),
                            "unexpected box \"Slot0起始地址输入有误！\"");
    EXPECT_NONFATAL_FAILURE(ScriptedPrompts().askYesNo("q"), "unexpected question \"q\"");
    EXPECT_NONFATAL_FAILURE(ScriptedPrompts().chooseRunMode(), "unexpected run-mode choice");
    EXPECT_NONFATAL_FAILURE(ScriptedPrompts().openFile({}), "unexpected open-file dialog");
    // The macro looks for a substring, so the text can stop after the name and leave the rest of
    // the description open.
    EXPECT_NONFATAL_FAILURE(ScriptedPrompts().saveFile(kSaveText),
                            "unexpected save-file dialog (name \"配置文件\"");
    EXPECT_NONFATAL_FAILURE(ScriptedPrompts().pause(2000), "unexpected pause of 2000 ms");
}

TEST(ScriptedPrompts, AnUnscriptedQuestionIsAnsweredNo) {
    // Starts as true, so that false can only come from the call.
    bool answer = true;
    EXPECT_NONFATAL_FAILURE(answer = ScriptedPrompts().askYesNo("q"), "unexpected question");
    EXPECT_FALSE(answer);
}

// A comparison before a write that nobody scripted is a failure and a cancel (nothing written);
// one with other differences than scripted fails but keeps the scripted answer.
TEST(ScriptedPrompts, WriteConfirmationsAreMatchedAndUnscriptedOnesCancel) {
    const WriteComparison comparison{{}, {}, {{"presetValue[0]", "0x00000077", "0x00000000"}}};
    bool answer = true;
    EXPECT_NONFATAL_FAILURE(answer = ScriptedPrompts().confirmWrite(comparison),
                            "unexpected write confirmation");
    EXPECT_FALSE(answer);

    ScriptedPrompts prompts;
    prompts.expectWriteConfirmation(true, comparison.differences)
        .expectWriteConfirmation(true, std::vector<FieldDifference>{});
    EXPECT_TRUE(prompts.confirmWrite(comparison));
    EXPECT_NONFATAL_FAILURE(answer = prompts.confirmWrite(comparison),
                            "write confirmation with the differences presetValue[0]");
    EXPECT_TRUE(answer);
    EXPECT_EQ(prompts.shown, (std::vector<std::string>{"confirm-write 1", "confirm-write 1"}));
}

TEST(ScriptedPrompts, FailsWhenTheDoubleGoesWithAnAnswerNeverUsed) {
    // The inner block makes the double die while the macro is still collecting failures; after it,
    // the destructor's report would fail this test.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedPrompts prompts;
            prompts.expectQuestion("所以配置恢复到初始值吗？", true);
        },
        "scripted prompt never shown: question \"所以配置恢复到初始值吗？\"");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedPrompts prompts;
            prompts.expectRunMode(RunMode::offline).expectPause(2000);
            prompts.chooseRunMode();
        },
        "never shown: pause of 2000 ms");
}

TEST(ScriptedPrompts, VerifyFailsEarlyAndForgetsWhatItReported) {
    ScriptedPrompts prompts;
    prompts.expectBox("x");
    // verify() has to drop what it reports, because the destructor runs outside this macro and a
    // leftover would fail the test itself.
    EXPECT_NONFATAL_FAILURE(prompts.verify(), "never shown: box \"x\"");
    EXPECT_TRUE(prompts.done());  // the destructor does not report it again
}

TEST(ScriptedPrompts, FailsOnAWrongKindOfAnswer) {
    const struct {
        // One function scripts an answer and the other shows a prompt of a different kind, so a
        // single loop can run all the pairs.
        std::function<void(ScriptedPrompts&)> script, show;
        const char* message;
    } cases[] = {
        {[](auto& p) { p.expectQuestion("q", true); }, [](auto& p) { p.messageBox("q"); },
         "answer is for a question \"q\", but the procedure showed a box \"q\""},
        {[](auto& p) { p.expectBox("b"); }, [](auto& p) { p.chooseRunMode(); },
         "answer is for a box \"b\", but the procedure showed a run-mode choice"},
        {[](auto& p) { p.expectOpenFile("/a"); }, [](auto& p) { p.saveFile({}); },
         "answer is for a open-file dialog, but the procedure showed a save-file dialog"},
        {[](auto& p) { p.expectPause(2000); }, [](auto& p) { p.askYesNo("q"); },
         "answer is for a pause of 2000 ms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ScriptedPrompts prompts;
        c.script(prompts);
        EXPECT_NONFATAL_FAILURE(c.show(prompts), c.message);
        EXPECT_TRUE(prompts.done());  // used up: no second failure for the same mistake
    }
}

TEST(ScriptedPrompts, FailsOnAnotherTextOrRequestThanScripted) {
    ScriptedPrompts prompts;
    prompts.expectBox("相同").expectQuestion("a", true).expectSaveFile("/x.txt", kSaveText);
    prompts.expectPause(2000);
    EXPECT_NONFATAL_FAILURE(prompts.messageBox("不同"), "box \"不同\" shown where \"相同\"");
    // Starts as false: a question with the wrong text still gets the scripted yes, unlike an
    // unscripted one, which gets no.
    bool answer = false;
    EXPECT_NONFATAL_FAILURE(answer = prompts.askYesNo("b"), "question \"b\" asked where \"a\"");
    EXPECT_TRUE(answer);
    // A single flag differs, so comparing names and filters alone would miss it.
    FileDialogRequest other = kSaveText;
    other.confirmOverwrite = false;
    EXPECT_NONFATAL_FAILURE(prompts.saveFile(other), "save-file dialog with");
    // Takes the last answer, so the destructor finds nothing left to report.
    EXPECT_NONFATAL_FAILURE(prompts.pause(1000), "pause of 1000 ms where 2000 ms");
}

TEST(ScriptedPrompts, AcceptAnyPauseStillMatchesAScriptedOne) {
    ScriptedPrompts prompts;
    prompts.acceptAnyPause();
    prompts.pause(2000);  // not scripted, accepted
    // The pause of 500 ms comes next once the box is answered, so accepting any pause must not let
    // 2000 ms slip past it.
    prompts.expectBox("b").expectPause(500);
    prompts.messageBox("b");
    EXPECT_NONFATAL_FAILURE(prompts.pause(2000), "pause of 2000 ms where 500 ms");
    // The mismatched pause is recorded too, with the 2000 ms that were asked for and not the
    // scripted 500.
    EXPECT_EQ(prompts.shown, (std::vector<std::string>{"pause 2000", "box b", "pause 2000"}));
}

}  // namespace
}  // namespace merix::test
