/*
 * Answers text lookups from a parsed copy of the language file, held in a cache that copies of a
 * service share. A lookup builds its key, takes a snapshot of the sections and reads the value
 * from it. Outside a batch the snapshot comes from the file check made under the cache's mutex;
 * inside one, a thread-local list returns what the first lookup found. Snapshots are immutable and
 * shared, so replacing the cached one leaves readers of the old one undisturbed.
 */
#include "app/text_service.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "app/platform.h"
#include "app/profile.h"
#include "resources/dialog_template.h"
#include "resources/message_ids.h"

namespace merix {

struct TextService::Sections {
    ProfileSection messages;  // [Msg]
    ProfileSection strings;   // [String]
};

struct TextService::Cache {
    std::mutex mutex;
    bool filled = false;
    bool settled = false;  // the stamps were older than the settle time when the file was read
    std::optional<FileStamp> stamp;  // none: the file was missing
    std::shared_ptr<const Sections> sections;
};

namespace {

// Atomic because it is process-wide while each cache locks only its own mutex.
std::atomic<int64_t> settleNs{2'000'000'000};

// One shared empty object stands for a missing, oversized or unset file, so callers can
// dereference the result without a null check.
const std::shared_ptr<const TextService::Sections>& noSections() {
    static const auto none = std::make_shared<const TextService::Sections>();
    return none;
}

constexpr std::string_view kMessageSection = "Msg";
constexpr std::string_view kStringSection = "String";

// The batch open on this thread: how deep, and what it found of each file it looked up.
struct OpenBatch {
    int depth = 0;
    std::vector<std::pair<std::shared_ptr<TextService::Cache>,
                          std::shared_ptr<const TextService::Sections>>>
        found;
};
thread_local OpenBatch openBatch;

TextService& processService() {
    static TextService service;
    return service;
}

std::string titleKey(int dialogId) {
    return "IDD" + std::to_string(dialogId) + "_Title";
}

std::string controlKey(int dialogId, int controlId) {
    return "IDD" + std::to_string(dialogId) + "_" + std::to_string(controlId);
}

// The ids of the template's controls, each once, in template order (kNoId once for all of them).
std::vector<int> templateControlIds(const ui::DialogTemplate& dialog) {
    std::vector<int> ids;
    for (const ui::ControlTemplate& c : dialog.controls) {
        if (std::ranges::find(ids, c.id) == ids.end())
            ids.push_back(c.id);
    }
    return ids;
}

TextService::DialogTexts textsOf(const ProfileSection& strings, int dialogId,
                                 const std::vector<int>& controlIds) {
    TextService::DialogTexts texts;
    texts.title = strings.value(titleKey(dialogId));
    for (int id : controlIds) {
        if (auto text = strings.value(controlKey(dialogId, id)))
            texts.controls.emplace(id, *std::move(text));
    }
    return texts;
}

}  // namespace

// A default-constructed service has no cache at all, which is why sections tests cache_ as well as
// the path.
TextService::TextService(std::string languagePath)
    : languagePath_(std::move(languagePath)), cache_(std::make_shared<Cache>()) {}

void TextService::setSettleTime(std::chrono::nanoseconds settle) {
    settleNs = settle.count();
}

TextBatch::TextBatch() {
    ++openBatch.depth;
}

TextBatch::~TextBatch() {
    if (--openBatch.depth == 0)
        openBatch.found.clear();
}

void TextBatch::recheck() {
    // The depth stays as it is, so an open batch goes on and its next lookup fills the list anew.
    openBatch.found.clear();
}

std::shared_ptr<const TextService::Sections> TextService::sections() const {
    if (languagePath_.empty() || !cache_)
        return noSections();
    if (openBatch.depth == 0)
        return checkedSections();
    for (const auto& [cache, sections] : openBatch.found) {
        if (cache == cache_)
            return sections;
    }
    // Holding the cache keeps its address from naming another file's within the batch.
    return openBatch.found.emplace_back(cache_, checkedSections()).second;
}

std::shared_ptr<const TextService::Sections> TextService::checkedSections() const {
    Cache& cache = *cache_;
    const std::lock_guard lock(cache.mutex);
    const std::optional<FileStamp> stamp = fileStamp(languagePath_);
    // Two absent stamps compare equal, so a file that stays missing is answered from the cache;
    // its entry counts as settled.
    if (cache.filled && cache.settled && stamp == cache.stamp)
        return cache.sections;
    // Stamped before reading: a write during the read changes the stamp, so the next lookup
    // reads again.
    const int64_t readAt = fileClockNowNs();
    std::shared_ptr<const Sections> sections = noSections();
    // When the read throws, the cache fields below are still untouched and the next lookup tries
    // again.
    if (stamp && stamp->size <= kProfileFileMaxBytes) {
        if (const auto text = readProfileFile(languagePath_))
            sections = std::make_shared<const Sections>(
                Sections{ProfileSection(text->utf8, text->source, kMessageSection),
                         ProfileSection(text->utf8, text->source, kStringSection)});
    }
    cache.filled = true;
    cache.stamp = stamp;
    // With the 2 s settle time, a file last changed at 10.0 s and read at 11.5 s stays unsettled
    // (12.0 > 11.5) and is read again at the next lookup; a read at 12.0 s settles it. The later
    // of the two stamps counts.
    cache.settled = !stamp || std::max(stamp->modifiedNs, stamp->changedNs) + settleNs <= readAt;
    cache.sections = sections;
    return sections;
}

std::optional<std::string> TextService::lookup(bool messages, const std::string& key) const {
    if (languagePath_.empty())
        return std::nullopt;
    // The local pointer keeps this snapshot alive while its value is read, even if another thread
    // refills the cache.
    const std::shared_ptr<const Sections> found = sections();
    return (messages ? found->messages : found->strings).value(key);
}

std::string TextService::loadMessage(int id) const {
    if (id == msg::kAboutMenuEntry)
        return std::string(builtInMessage(id));
    if (auto text = lookup(true, "MSG" + std::to_string(id)))
        return *std::move(text);
    return std::string(builtInMessage(id));
}

std::optional<std::string> TextService::dialogTitle(int dialogId) const {
    if (ui::findDialogTemplate(dialogId) == nullptr)
        return std::nullopt;
    return lookup(false, titleKey(dialogId));
}

std::optional<std::string> TextService::controlText(int dialogId, int controlId) const {
    const ui::DialogTemplate* dialog = ui::findDialogTemplate(dialogId);
    if (dialog == nullptr || ui::findControl(*dialog, controlId) == nullptr)
        return std::nullopt;
    return lookup(false, controlKey(dialogId, controlId));
}

TextService::DialogTexts TextService::dialogTexts(int dialogId) const {
    const ui::DialogTemplate* dialog = ui::findDialogTemplate(dialogId);
    if (dialog == nullptr)
        return {};
    // Title and control texts come from one snapshot, so a file rewritten meanwhile cannot mix old
    // and new texts in one result.
    return textsOf(sections()->strings, dialogId, templateControlIds(*dialog));
}

TextService::DialogTexts TextService::dialogTexts(int dialogId,
                                                  const std::vector<int>& controlIds) const {
    const ui::DialogTemplate* dialog = ui::findDialogTemplate(dialogId);
    if (dialog == nullptr)
        return {};
    std::vector<int> ids;
    for (int id : controlIds) {
        if (ui::findControl(*dialog, id) != nullptr)
            ids.push_back(id);
    }
    return textsOf(sections()->strings, dialogId, ids);
}

void setLanguagePath(std::string languagePath) {
    // The assignment brings a fresh cache, so nothing read from the earlier path is reused, and
    // references from textService stay valid because the object itself remains.
    processService() = TextService(std::move(languagePath));
}

const TextService& textService() {
    return processService();
}

std::string loadMessage(int id) {
    return textService().loadMessage(id);
}

}  // namespace merix
