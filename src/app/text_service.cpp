#include "app/text_service.h"

#include "app/profile.h"

namespace merix {

namespace {

constexpr std::string_view kMessageSection = "Msg";
constexpr std::string_view kStringSection = "String";

TextService& processService() {
    static TextService service;
    return service;
}

}  // namespace

std::optional<std::string> TextService::lookup(std::string_view section,
                                               const std::string& key) const {
    if (languagePath_.empty())
        return std::nullopt;
    return readProfileString(languagePath_, section, key);
}

std::string TextService::loadMessage(int id) const {
    if (auto text = lookup(kMessageSection, "MSG" + std::to_string(id)))
        return *std::move(text);
    return std::string(builtInMessage(id));
}

std::optional<std::string> TextService::dialogTitle(int dialogId) const {
    return lookup(kStringSection, "IDD" + std::to_string(dialogId) + "_Title");
}

std::optional<std::string> TextService::controlText(int dialogId, int controlId) const {
    return lookup(kStringSection,
                  "IDD" + std::to_string(dialogId) + "_" + std::to_string(controlId));
}

TextService::DialogTexts TextService::dialogTexts(int dialogId,
                                                 const std::vector<int>& controlIds) const {
    DialogTexts texts;
    texts.title = dialogTitle(dialogId);
    for (int id : controlIds)
        if (auto text = controlText(dialogId, id))
            texts.controls.emplace(id, *std::move(text));
    return texts;
}

void setLanguagePath(std::string languagePath) {
    processService() = TextService(std::move(languagePath));
}

const TextService& textService() {
    return processService();
}

std::string loadMessage(int id) {
    return textService().loadMessage(id);
}

}  // namespace merix
