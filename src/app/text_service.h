// The localized text service: every run-time text by message id, and the captions and control
// texts that re-label a dialog when it opens. Lookups fall back to the built-in texts when the
// file, the section or the key is missing or the value is empty.
//
// The language file is read once and kept parsed; each lookup asks the system for the file's
// status once (size, time stamps, identity) and reads it again when that changed, so a changed
// file still takes effect at the very next lookup. A file whose time stamps are younger than
// the settle time when it is read is read again at every lookup until it is older: a second
// write within one tick of the file system's clock, of the same size, would otherwise go unseen.
// The lookups of one step the user sees at once (a pick, a dialog's opening, a status tick) run
// in a TextBatch, which asks for the file's status once for all of them.
//
// Language file sections: [Msg] MSG<id>=text; [String] IDD<dialog>_Title=caption and
// IDD<dialog>_<control>=text, where controls without an id share IDD<dialog>_-1. Only controls
// of the dialog's template (resources/dialog_template.h) are re-labelled: a key for a control the
// dialog creates at run time has no effect.
//
// The file: a profile (INI) file of at most 1 MiB (kProfileFileMaxBytes; a larger one counts as
// missing), in GBK, or in UTF-8 with a byte order mark. A file without a byte order mark is GBK
// when its bytes are valid GBK, else UTF-8 when they are valid UTF-8 (decodeText in
// text_encoding.h). A GBK file on a system without a GBK converter is an error: the lookups throw
// TextConversionError rather than show empty or built-in texts in its place.
#pragma once

#include <chrono>
#include <map>
#include <memory>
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
    explicit TextService(std::string languagePath);

    const std::string& languagePath() const { return languagePath_; }

    // [Msg] MSG<id>, else the built-in text of id, else empty. The About entry of the window
    // menu (101) always has its built-in text.
    std::string loadMessage(int id) const;
    // [String] IDD<dialogId>_Title; none keeps the template's caption (also for a dialog
    // without a template).
    std::optional<std::string> dialogTitle(int dialogId) const;
    // [String] IDD<dialogId>_<controlId> (controlId -1 for controls without an id) when the
    // dialog's template has that control; none keeps the control's own text.
    std::optional<std::string> controlText(int dialogId, int controlId) const;

    // Everything a dialog's localisation needs, from one read of the language file: the caption
    // (none keeps the template's) and the text of each control of the dialog's template that
    // the file names, by control id (-1 for the controls without an id).
    struct DialogTexts {
        std::optional<std::string> title;
        std::map<int, std::string> controls;
    };
    DialogTexts dialogTexts(int dialogId) const;
    // The same restricted to `controlIds` (ids that are not in the template get nothing).
    DialogTexts dialogTexts(int dialogId, const std::vector<int>& controlIds) const;

    // How old a file's time stamps must be before an unchanged status is trusted (2 s, which
    // covers the coarsest file system clocks); process-wide. Tests of the cache set 0.
    static void setSettleTime(std::chrono::nanoseconds settle);

    struct Sections;
    struct Cache;

  private:
    // The file's sections as they are now (as the open batch first found them): from the
    // cache, or read again when it changed.
    std::shared_ptr<const Sections> sections() const;
    std::shared_ptr<const Sections> checkedSections() const;
    std::optional<std::string> lookup(bool messages, const std::string& key) const;

    std::string languagePath_;
    std::shared_ptr<Cache> cache_;  // shared by copies, which name the same file
};

// While a batch lives on a thread, every lookup of that thread sees each language file as the
// batch's first lookup of it found it: its status is asked once, and the file read at most once.
// The next lookup after the batch ends checks the file again, so a change shows at the next step
// the user sees. Made on the stack around one such step; a batch made while another lives on
// the thread joins the outer one. A step that may wait for the user within it (a message box)
// calls recheck as it waits: the user may change the file meanwhile (ui::TextStep does it).
class TextBatch {
  public:
    TextBatch();
    ~TextBatch();
    TextBatch(const TextBatch&) = delete;
    TextBatch& operator=(const TextBatch&) = delete;

    // The next lookup of each file in the batch open on this thread checks the file again.
    static void recheck();
};

// The process-wide service, pointed at the language file once at start-up.
void setLanguagePath(std::string languagePath);
const TextService& textService();

// Shorthand for textService().loadMessage(id).
std::string loadMessage(int id);

}  // namespace merix
