// The localized text service: every run-time text by message id, and the captions and control
// texts that re-label a dialog when it opens. Each lookup reads the language file afresh (no
// cache) and falls back to the built-in texts when the file, the section or the key is missing
// or the value is empty.
//
// Language file sections: [Msg] MSG<id>=text; [String] IDD<dialog>_Title=caption and
// IDD<dialog>_<control>=text, where controls without an id share IDD<dialog>_-1.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/message_table.h"

namespace merix {

class TextService {
  public:
    TextService() = default;  // no language file: every text built in
    explicit TextService(std::string languagePath) : languagePath_(std::move(languagePath)) {}

    const std::string& languagePath() const { return languagePath_; }

    // [Msg] MSG<id>, else the built-in text of id, else empty.
    std::string loadMessage(int id) const;
    // [String] IDD<dialogId>_Title; none keeps the template's caption.
    std::optional<std::string> dialogTitle(int dialogId) const;
    // [String] IDD<dialogId>_<controlId> (controlId -1 for controls without an id); none keeps
    // the control's own text.
    std::optional<std::string> controlText(int dialogId, int controlId) const;

    // Everything a dialog's localisation needs, from one read of the language file: the caption
    // (none keeps the template's) and the text of each control id in `controlIds` that the file
    // names (-1 for controls without an id).
    struct DialogTexts {
        std::optional<std::string> title;
        std::map<int, std::string> controls;
    };
    DialogTexts dialogTexts(int dialogId, const std::vector<int>& controlIds) const;

  private:
    std::optional<std::string> lookup(std::string_view section, const std::string& key) const;

    std::string languagePath_;
};

// The process-wide service, pointed at the language file once at start-up.
void setLanguagePath(std::string languagePath);
const TextService& textService();

// Shorthand for textService().loadMessage(id).
std::string loadMessage(int id);

}  // namespace merix
