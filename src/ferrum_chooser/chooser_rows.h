// What the link chooser lists: one row per link of the server, as the user reads it. Standard
// C++ only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/link_description.h"

namespace merix::chooser {

struct ChooserRow {
    std::string number;  // what the server's option for this link is: "1", "2", ...
    std::string name;
    std::string series;  // the PLC series, or the bare type code of an unknown type
    std::string mode;
    std::string cable;
};

// The links the server writes to the chooser's input, one description a line (an empty last
// line allowed); none when a line is not a description.
std::optional<std::vector<link::LinkDescription>> parseLinks(std::string_view input);

// The chooser's texts by message id (resources/message_ids.h): the language file's, else built in.
using ChooserTexts = std::function<std::string(int messageId)>;
// The built-in texts.
std::string builtInChooserText(int messageId);

std::vector<ChooserRow> chooserRows(const std::vector<link::LinkDescription>& links,
                                    const ChooserTexts& texts = builtInChooserText);

}  // namespace merix::chooser
