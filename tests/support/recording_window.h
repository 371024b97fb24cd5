// The main window as the procedures see it, for tests: a display and a scheduler that record
// what they were told, in one event log with the prompts shown between.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/remembering_display.h"
#include "ui/scheduler.h"

namespace merix::test {

class RecordingWindow : public RememberingDisplay, public Scheduler {
  public:
    // Display.
    void setText(int controlId, const std::string& text) override {
        RememberingDisplay::setText(controlId, text);
        if (controlId == control::kStatusLine)
            statusHistory.push_back(text);
        events.push_back("text " + std::to_string(controlId) + " " + text);
    }
    void setLabel(int controlId, const std::string& text, Colour background,
                  std::optional<Colour> textColour) override {
        RememberingDisplay::setLabel(controlId, text, background, textColour);
        events.push_back("label " + std::to_string(controlId) + " " + text);
    }
    void setEnabled(int controlId, bool on) override {
        RememberingDisplay::setEnabled(controlId, on);
        events.push_back((on ? "enable " : "disable ") + std::to_string(controlId));
    }
    void setSlotList(const std::vector<std::string>& entries, int selected) override {
        RememberingDisplay::setSlotList(entries, selected);
        events.push_back("slots " + std::to_string(entries.size()));
    }
    void showConfigDifferences(const std::vector<FieldDifference>& list) override {
        lastDifferences = list;
    }

    // Scheduler.
    void startStatusTimer(int periodMs) override {
        timerRunning = true;
        timerPeriod = periodMs;
        events.push_back("timer start");
    }
    void stopStatusTimer() override {
        timerRunning = false;
        events.push_back("timer stop");
    }
    void postStartupConnect() override {
        events.push_back("post startup");
        ++startupPosts;
    }

    // Whether `event` was recorded, and at which position (-1 when not).
    int position(const std::string& event) const {
        const auto it = std::find(events.begin(), events.end(), event);
        return it == events.end() ? -1 : static_cast<int>(it - events.begin());
    }
    // Whether every one of `expected` was recorded, each after the one before it.
    ::testing::AssertionResult inOrder(std::initializer_list<std::string> expected) const {
        auto at = events.begin();
        for (const std::string& event : expected) {
            at = std::find(at, events.end(), event);
            if (at == events.end())
                return ::testing::AssertionFailure() << "\"" << event << "\" missing or too early";
            ++at;
        }
        return ::testing::AssertionSuccess();
    }
    // The last status text, empty when none was shown.
    std::string lastStatus() const { return statusHistory.empty() ? "" : statusHistory.back(); }
    // The last event, empty when there was none.
    std::string lastEvent() const { return events.empty() ? "" : events.back(); }
    void clear() {
        events.clear();
        statusHistory.clear();
    }

    std::vector<std::string> events;
    std::vector<std::string> statusHistory;
    std::vector<FieldDifference> lastDifferences;
    bool timerRunning = false;
    int timerPeriod = 0;
    int startupPosts = 0;
};

}  // namespace merix::test
