// The window as the procedures and the window commands see it, without Qt: a recording host that
// is also Display, Prompts and Scheduler, and answers the file dialogs from a script. A box, a
// question or a file dialog the test did not expect fails it, and so does an answer never used.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "../procedures/recording_host.h"
#include "procedures/display.h"
#include "procedures/prompts.h"
#include "procedures/scheduler.h"

namespace merix::test {

class WindowDouble : public RecordingHost, public Display, public Prompts, public Scheduler {
  public:
    ~WindowDouble() override {
        EXPECT_TRUE(fileAnswers.empty()) << "file dialog answer never used";
        EXPECT_TRUE(boxes.empty())
            << "message box not checked: " << (boxes.empty() ? "" : boxes[0]);
    }

    void setText(int id, const std::string& text) override { RecordingHost::setText(id, text); }
    void setLabel(int id, const std::string& text, Colour background,
                  std::optional<Colour> textColour = std::nullopt) override {
        RecordingHost::setLabel(id, text, background, textColour);
    }
    void setEnabled(int id, bool on) override { RecordingHost::setEnabled(id, on); }
    std::string editText(int id) override { return RecordingHost::editText(id); }
    void setSlotList(const std::vector<std::string>& entries, int selected) override {
        RecordingHost::setSlotList(entries, selected);
    }
    void showConfigDifferences(const std::vector<FieldDifference>& list) override {
        RecordingHost::showConfigDifferences(list);
    }
    void messageBox(const std::string& text) override { RecordingHost::messageBox(text); }
    bool askYesNo(const std::string& text) override { return RecordingHost::askYesNo(text); }
    RunMode chooseRunMode() override { return RecordingHost::chooseRunMode(); }
    void postStartupConnect() override { RecordingHost::postStartupConnect(); }
    void startStatusTimer(int ms) override { RecordingHost::startStatusTimer(ms); }
    void stopStatusTimer() override { RecordingHost::stopStatusTimer(); }
    void pause(int ms) override {
        RecordingHost::pause(ms);
        if (onPause)
            onPause(ms);
    }

    std::optional<std::string> openFile(const FileDialogRequest& request) override {
        return fileDialog("open", request);
    }
    std::optional<std::string> saveFile(const FileDialogRequest& request) override {
        return fileDialog("save", request);
    }

    // The next file dialog's answer: a path, or none for Cancel.
    std::deque<std::optional<std::string>> fileAnswers;
    std::vector<FileDialogRequest> fileRequests;
    // Runs inside each pause, to see what the window shows meanwhile.
    std::function<void(int ms)> onPause;

  private:
    std::optional<std::string> fileDialog(const std::string& kind,
                                          const FileDialogRequest& request) {
        events.push_back(kind + " file dialog");
        fileRequests.push_back(request);
        if (fileAnswers.empty()) {
            ADD_FAILURE() << "unexpected " << kind << " file dialog";
            return std::nullopt;
        }
        std::optional<std::string> answer = fileAnswers.front();
        fileAnswers.pop_front();
        return answer;
    }
};

}  // namespace merix::test
