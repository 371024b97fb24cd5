/*
 * Turns what the PLC procedures show and ask into lines on the command's output stream. Texts and
 * labels go to the remembering base display first, and then only the status line and the
 * connection state are printed; a question is printed together with the answer it was given.
 */
#include "merixcfg/plc_console_host.h"

namespace merix::cli {

void PlcConsoleHost::setText(int controlId, const std::string& text) {
    RememberingDisplay::setText(controlId, text);
    if (controlId == control::kStatusLine)
        print(text);
}

void PlcConsoleHost::setLabel(int controlId, const std::string& text, Colour background,
                              std::optional<Colour> textColour) {
    RememberingDisplay::setLabel(controlId, text, background, textColour);
    // The connection state is the one message of a failed connection that is no status text.
    if (controlId == control::kConnectionState && text != "...")
        print(text);
}

bool PlcConsoleHost::askYesNo(const std::string& text) {
    print(text + (answerYes_ ? " Yes" : " No"));
    return answerYes_;
}

RunMode PlcConsoleHost::chooseRunMode() {
    print(messages_(msg::kOfflineMode));
    return RunMode::offline;
}

void PlcConsoleHost::print(const std::string& text) {
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Drops only the CR of a CR LF pair: "a\r\nb" prints as two lines, while a lone CR stays.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        line += text[i];
    }
    out_ << line << '\n';
}

}  // namespace merix::cli
