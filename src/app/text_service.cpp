/*
 * Turns message, dialog and control ids into profile keys and looks them up in the language file.
 * Single lookups go through one private method that opens the file each time, while the
 * dialogTexts overloads parse the [String] section once and draw the title and control texts from
 * it. Dialog and control ids are checked against the built-in templates before the file is read.
 * One process-wide service object stands behind the free functions.
 */
#include "app/text_service.h"

#include <algorithm>

#include "app/profile.h"
#include "resources/dialog_template.h"
#include "resources/message_ids.h"

namespace merix {

namespace {

constexpr std::string_view kMessageSection = "Msg";
constexpr std::string_view kStringSection = "String";

// Created on first use, so no other static object has to be initialised before it.
TextService& processService() {
    static TextService service;
    return service;
}

// Dialog 102 gives "IDD102_Title".
std::string titleKey(int dialogId) {
    return "IDD" + std::to_string(dialogId) + "_Title";
}

// Dialog 102 with control 5 gives "IDD102_5"; with -1 it gives "IDD102_-1".
std::string controlKey(int dialogId, int controlId) {
    return "IDD" + std::to_string(dialogId) + "_" + std::to_string(controlId);
}

// The [String] section of the language file, read once; empty without a file.
ProfileSection readStrings(const std::string& languagePath) {
    if (languagePath.empty())
        return {};
    const auto text = readProfileFile(languagePath);
    if (!text)
        return {};
    return ProfileSection(text->utf8, text->source, kStringSection);
}

// The ids of the template's controls, each once, in template order (kNoId once for all of them).
std::vector<int> templateControlIds(const ui::DialogTemplate& dialog) {
    std::vector<int> ids;
    for (const ui::ControlTemplate& c : dialog.controls) {
        // Ids 1, -1, -1, 2 become 1, -1, 2, so a shared key is looked up once.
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
        // A missing or empty text adds no entry, so a control absent from the map keeps its own
        // text. A repeated id does no harm, as emplace keeps the first entry.
        if (auto text = strings.value(controlKey(dialogId, id)))
            texts.controls.emplace(id, *std::move(text));
    }
    return texts;
}

}  // namespace

std::optional<std::string> TextService::lookup(std::string_view section,
                                               const std::string& key) const {
    if (languagePath_.empty())
        return std::nullopt;
    return readProfileString(languagePath_, section, key);
}

std::string TextService::loadMessage(int id) const {
    // Answered before the file is opened, so a translation of this entry has no effect.
    if (id == msg::kAboutMenuEntry)
        return std::string(builtInMessage(id));
    if (auto text = lookup(kMessageSection, "MSG" + std::to_string(id)))
        return *std::move(text);
    return std::string(builtInMessage(id));
}

std::optional<std::string> TextService::dialogTitle(int dialogId) const {
    // An unknown dialog returns here without a file read.
    if (ui::findDialogTemplate(dialogId) == nullptr)
        return std::nullopt;
    return lookup(kStringSection, titleKey(dialogId));
}

std::optional<std::string> TextService::controlText(int dialogId, int controlId) const {
    const ui::DialogTemplate* dialog = ui::findDialogTemplate(dialogId);
    if (dialog == nullptr || ui::findControl(*dialog, controlId) == nullptr)
        return std::nullopt;
    return lookup(kStringSection, controlKey(dialogId, controlId));
}

TextService::DialogTexts TextService::dialogTexts(int dialogId) const {
    const ui::DialogTemplate* dialog = ui::findDialogTemplate(dialogId);
    if (dialog == nullptr)
        return {};
    return textsOf(readStrings(languagePath_), dialogId, templateControlIds(*dialog));
}

TextService::DialogTexts TextService::dialogTexts(int dialogId,
                                                  const std::vector<int>& controlIds) const {
    const ui::DialogTemplate* dialog = ui::findDialogTemplate(dialogId);
    if (dialog == nullptr)
        return {};
    // Keeps the caller's order and drops ids the template lacks, so a key for such a control is
    // not even looked up.
    std::vector<int> ids;
    for (int id : controlIds) {
        if (ui::findControl(*dialog, id) != nullptr)
            ids.push_back(id);
    }
    return textsOf(readStrings(languagePath_), dialogId, ids);
}

void setLanguagePath(std::string languagePath) {
    // Assigns into the existing object, so references handed out by textService() stay valid and
    // see the new path.
    processService() = TextService(std::move(languagePath));
}

const TextService& textService() {
    return processService();
}

std::string loadMessage(int id) {
    return textService().loadMessage(id);
}

}  // namespace merix
