// A host that records what the procedures show and answers their questions from a script; a box
// or question the test did not expect fails it, and so does an answer left unused.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "procedures/remembering_host.h"

namespace merix::test {

// The overrides that change remembered display state call the RememberingHost version first, then
// log, so a test can check the state reached in the base class and the order of steps in `events`.
// Prompts are answered from the front of two queues, which the test fills before it calls the
// procedure.
class RecordingHost : public RememberingHost {
  public:
    ~RecordingHost() override {
        // EXPECT does not end the check at the first failure, so leftovers in both queues are
        // reported. It runs when the host is destroyed, after the test's own expectations.
        EXPECT_TRUE(runModeAnswers.empty()) << "run-mode answer never used";
        EXPECT_TRUE(yesNoAnswers.empty()) << "question answer never used";
    }

    void setText(int controlId, const std::string& text) override {
        RememberingHost::setText(controlId, text);
        // Status texts are kept twice: alone in `statusHistory`, for comparing the whole sequence,
        // and in `events`, for their place among the other steps.
        if (controlId == control::kStatusLine)
            statusHistory.push_back(text);
        events.push_back("text " + std::to_string(controlId) + " " + text);
    }
    void setLabel(int controlId, const std::string& text, Colour background,
                  std::optional<Colour> textColour) override {
        RememberingHost::setLabel(controlId, text, background, textColour);
        events.push_back("label " + std::to_string(controlId) + " " + text);
    }
    void setEnabled(int controlId, bool on) override {
        RememberingHost::setEnabled(controlId, on);
        events.push_back((on ? "enable " : "disable ") + std::to_string(controlId));
    }
    void setSlotList(const std::vector<std::string>& entries, int selected) override {
        RememberingHost::setSlotList(entries, selected);
        events.push_back("slots " + std::to_string(entries.size()));
    }
    void messageBox(const std::string& text) override {
        boxes.push_back(text);
        events.push_back("box " + text);
    }
    bool askYesNo(const std::string& text) override {
        events.push_back("ask " + text);
        // The question is logged before this check, so an unexpected one still shows in the event
        // order. The early return is needed because front() on an empty deque is undefined.
        if (yesNoAnswers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text;
            return false;
        }
        const bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }
    RunMode chooseRunMode() override {
        events.push_back("run-mode dialog");
        // Counted before the queue is checked, so a dialog without a scripted answer is included.
        ++runModeDialogs;
        if (runModeAnswers.empty()) {
            ADD_FAILURE() << "unexpected run-mode dialog";
            return RunMode::offline;
        }
        const RunMode answer = runModeAnswers.front();
        runModeAnswers.pop_front();
        return answer;
    }
    void postStartupConnect() override {
        events.push_back("post startup");
        ++startupPosts;
    }
    void startStatusTimer(int periodMs) override {
        RememberingHost::startStatusTimer(periodMs);
        timerPeriod = periodMs;
        events.push_back("timer start");
    }
    void stopStatusTimer() override {
        RememberingHost::stopStatusTimer();
        events.push_back("timer stop");
    }
    void pause(int ms) override { events.push_back("pause " + std::to_string(ms)); }
    void showConfigDifferences(const std::vector<FieldDifference>& list) override {
        lastDifferences = list;
    }

    // The message boxes shown since the last call.
    std::vector<std::string> takeBoxes() {
        std::vector<std::string> out;
        // Swapping with an empty vector empties `boxes`, so a second call in a row returns
        // nothing.
        out.swap(boxes);
        return out;
    }
    // Whether `event` was recorded, and at which position (-1 when not).
    int position(const std::string& event) const {
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (events[i] == event)
                return static_cast<int>(i);
        }
        return -1;
    }
    // Whether every one of `expected` was recorded, each after the one before it.
    ::testing::AssertionResult inOrder(std::initializer_list<std::string> expected) const {
        auto at = events.begin();
        for (const std::string& event : expected) {
            at = std::find(at, events.end(), event);
            if (at == events.end())
                return ::testing::AssertionFailure() << "\"" << event << "\" missing or too early";
            // Stepping past the match keeps one entry from serving twice: {"timer stop", "timer
            // stop"} needs two such entries. Other events may lie between the expected ones.
            ++at;
        }
        return ::testing::AssertionSuccess();
    }
    // Boxes, queued answers, counters and the last differences survive; only the two logs start
    // afresh.
    void clear() {
        events.clear();
        statusHistory.clear();
    }

    // Each entry starts with a fixed word, followed by the control id or other detail where there
    // is one, as in "text 1114 ..." or "pause 2000". Tests match entries whole, so changing a
    // format breaks them.
    std::vector<std::string> events;
    std::vector<std::string> statusHistory;
    std::vector<std::string> boxes;
    std::deque<RunMode> runModeAnswers;
    std::deque<bool> yesNoAnswers;
    std::vector<FieldDifference> lastDifferences;
    int runModeDialogs = 0;
    int startupPosts = 0;
    int timerPeriod = 0;
};

}  // namespace merix::test
