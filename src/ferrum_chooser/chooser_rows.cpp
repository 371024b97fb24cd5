/*
 * Turns the server's text into link descriptions, and those into the rows the dialog shows. main
 * hands the result of parseLinks to chooserRows, together with a lookup for the texts in the
 * user's language.
 */
#include "ferrum_chooser/chooser_rows.h"

#include "app/message_table.h"
#include "ferrum/plc_family.h"
#include "resources/message_ids.h"

namespace merix::chooser {

std::optional<std::vector<link::LinkDescription>> parseLinks(std::string_view input) {
    std::vector<link::LinkDescription> links;
    while (!input.empty()) {
        const size_t end = input.find('\n');
        // The last line may lack its newline: end is then npos and substr takes the rest. Input
        // "A\nB\n" gives two lines, not a third empty one.
        const std::string_view line = input.substr(0, end);
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
        std::optional<link::LinkDescription> link = link::ParseLinkDescription(line);
        if (!link)
            return std::nullopt;
        links.push_back(*std::move(link));
    }
    return links;
}

std::string builtInChooserText(int messageId) {
    return std::string(builtInMessage(messageId));
}

std::vector<ChooserRow> chooserRows(const std::vector<link::LinkDescription>& links,
                                    const ChooserTexts& texts) {
    std::vector<ChooserRow> rows;
    rows.reserve(links.size());
    for (size_t i = 0; i < links.size(); ++i) {
        const link::LinkDescription& link = links[i];
        std::string series = ferrum::seriesName(link.typeCode);
        // An empty series name marks an unknown type code. The first "%1" of the text becomes the
        // code, so "Type %1" with code 7 reads "Type 7".
        if (series.empty()) {
            series = texts(msg::kChooserTypeCode);
            if (const auto at = series.find("%1"); at != std::string::npos)
                series.replace(at, 2, std::to_string(link.typeCode));
        }
        rows.push_back(
            ChooserRow{std::to_string(i + 1), link.name, std::move(series), link.mode,
                       texts(link.cablePulled ? msg::kChooserCablePulled : msg::kChooserCableIn)});
    }
    return rows;
}

}  // namespace merix::chooser
