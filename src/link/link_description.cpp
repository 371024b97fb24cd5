/*
 * Turns a link description into one line of text and back. The formatter checks nothing, while the
 * parser rejects line breaks, a code outside 0 to 255, an empty mode or name, and other cable
 * words.
 */
#include "link/link_description.h"

#include <charconv>
#include <vector>

namespace merix::link {

std::string FormatLinkDescription(const LinkDescription& link) {
    return std::to_string(link.typeCode) + '\t' + link.mode + '\t' +
           (link.cablePulled ? "pulled" : "in") + '\t' + link.name;
}

std::optional<LinkDescription> ParseLinkDescription(std::string_view text) {
    if (text.find_first_of("\r\n") != std::string_view::npos)
        return std::nullopt;
    std::vector<std::string_view> fields;
    // Splits at the first three tabs only; what is left is the name, further tabs included.
    for (int i = 0; i < 3; ++i) {
        const size_t tab = text.find('\t');
        if (tab == std::string_view::npos)
            return std::nullopt;
        fields.push_back(text.substr(0, tab));
        text.remove_prefix(tab + 1);
    }
    LinkDescription link;
    unsigned code = 0;
    const std::string_view number = fields[0];
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), code);
    // from_chars stops at the first character that is no digit, so "12x" yields 12 but fails the
    // end test.
    if (error != std::errc() || end != number.data() + number.size() || number.empty() ||
        code > 255) {
        return std::nullopt;
    }
    if (fields[2] != "in" && fields[2] != "pulled")
        return std::nullopt;
    if (fields[1].empty() || text.empty())
        return std::nullopt;
    link.typeCode = uint8_t(code);
    link.mode = std::string(fields[1]);
    link.cablePulled = fields[2] == "pulled";
    link.name = std::string(text);
    return link;
}

}  // namespace merix::link
