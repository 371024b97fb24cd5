// The built-in texts of the configuration program, by message id. The language file may replace
// each of them (see text_service.h); these are what shows without one. The ids are named in
// resources/message_ids.h.
#pragma once

#include <span>
#include <string_view>

namespace merix {

struct BuiltInMessage {
    int id;
    std::string_view text;  // UTF-8
};

// Every built-in message in id order: 101 (the About entry of the system menu) 1000..1139 and
// the program's own texts from 1200 on.
std::span<const BuiltInMessage> builtInMessages();

// The built-in text of `id`; empty where the table has none.
std::string_view builtInMessage(int id);

}  // namespace merix
