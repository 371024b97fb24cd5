/*
 * Turns configuration fields into the captions and values a user reads. parse splits a field's
 * name into group, indices and member, and that split selects the caption in fieldCaption and the
 * list item in codeMeaning; shownFieldValue falls back to number formats when there is no item.
 * shownDifferences runs both over the fields that differ, and differenceLine or differencesTable
 * lays the results out as text. The wording comes through a FieldTextSource, so nothing here
 * depends on a language. Several lookups add an index to a first id and so need consecutive ids in
 * the resource headers.
 */
#include "ioassign/field_texts.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "app/text_service.h"
#include "config/edit_values.h"
#include "ioassign/mode_lists.h"
#include "resources/dialog_template.h"
#include "resources/ids.h"
#include "resources/message_ids.h"

namespace merix::io {

namespace {

// A field name taken apart: "segSpeed[1][4]" -> group "segSpeed", index 1, second index 4;
// "profile[0].accTime" -> group "profile", index 0, member "accTime".
struct FieldName {
    // This and `member` are views into the parsed name, which must outlive them.
    std::string_view group;
    int index = 0;
    int second = 0;
    std::string_view member;
};

FieldName parse(std::string_view name) {
    FieldName parsed;
    // Without a bracket, `open` is npos and substr takes the whole name as the group; both indices
    // stay 0.
    const std::size_t open = name.find('[');
    parsed.group = name.substr(0, open);
    if (open == std::string_view::npos || open + 1 >= name.size())
        return parsed;
    // An index is read as one digit. For "segSpeed[1][4]" this gives 1, the tail after the first
    // ']' is "[4]", and `second` becomes 4.
    parsed.index = name[open + 1] - '0';
    const std::size_t rest = name.find(']', open);
    if (rest == std::string_view::npos)
        return parsed;
    std::string_view tail = name.substr(rest + 1);
    if (tail.size() >= 3 && tail[0] == '[')
        parsed.second = tail[1] - '0';
    if (!tail.empty() && tail[0] == '.')
        parsed.member = tail.substr(1);
    return parsed;
}

bool isChannelGroup(std::string_view group) {
    return group == "profile" || group == "pulseMode" || group == "segSpeed" ||
           group == "segPosition" || group == "pwmTimeBase" || group == "pwmWidth" ||
           group == "pwmPeriod";
}

// A caption without the colon that ends it ("启动速度：" -> "启动速度", "Width:" -> "Width").
std::string withoutColon(std::string text) {
    // The full-width colon takes three bytes and the ASCII one a single byte, so the size is
    // tested before the subtraction. At most one colon goes.
    for (std::string_view colon : {std::string_view("\xEF\xBC\x9A"), std::string_view(":")}) {
        if (text.size() >= colon.size() &&
            std::string_view(text).substr(text.size() - colon.size()) == colon) {
            text.resize(text.size() - colon.size());
            break;
        }
    }
    // Runs after the colon is gone, so "Width :" also ends as "Width".
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// The control of dialog 138 or 160 that edits a channel field, or a message naming it.
struct Editor {
    int dialogId = 0;
    int controlId = 0;
    // Non-zero means that the caption is this message, and the two ids above are then unused.
    int messageId = 0;  // instead of a control caption
};

// Returns nothing for a group or member it does not know; fieldCaption then shows the input's or
// output's caption alone.
std::optional<Editor> editorOf(const FieldName& f) {
    namespace p = control::pulse;
    namespace w = control::pwm;
    if (f.group == "profile") {
        const std::pair<std::string_view, int> members[] = {
            {"startSpeed", p::kStartSpeedCaption},  {"minSpeed", p::kMinSpeedCaption},
            {"maxSpeed", p::kMaxSpeedCaption},      {"accTime", p::kAccTimeCaption},
            {"decTime", p::kDecTimeCaption},        {"locSpeed", p::kLocSpeedCaption},
            {"locPosition", p::kLocPositionCaption}};
        for (const auto& [member, id] : members)
            if (member == f.member)
                return Editor{dialog_id::kPulse, id};
        return std::nullopt;
    }
    if (f.group == "pulseMode") {
        const std::pair<std::string_view, int> members[] = {{"runMode", p::kRunModeCaption},
                                                            {"dataMode", p::kDataModeCaption},
                                                            {"locMode", p::kLocModeCaption},
                                                            {"segCount", p::kSegCountCaption}};
        for (const auto& [member, id] : members)
            if (member == f.member)
                return Editor{dialog_id::kPulse, id};
        return std::nullopt;
    }
    if (f.group == "segSpeed")
        return Editor{dialog_id::kPulse, p::kSpeedRowCaption};
    if (f.group == "segPosition")
        return Editor{dialog_id::kPulse, p::kPositionRowCaption};
    if (f.group == "pwmTimeBase")
        return Editor{dialog_id::kPwm, w::kTimeBaseCaption};
    if (f.group == "pwmWidth")
        return Editor{dialog_id::kPwm, w::kWidthCaption};
    if (f.group == "pwmPeriod")
        return Editor{dialog_id::kPwm, w::kPeriodCaption};
    // The input panels' captions are messages.
    const std::pair<std::string_view, int> panels[] = {
        {"activeEdge", msg::kActiveEdgeCaption},  {"countRate", msg::kRateCaption},
        {"filterTime", msg::kFilterTimeCaption},  {"countMode", msg::kCountModeCaption},
        {"matchHoldTime", msg::kHoldTimeCaption}, {"presetValue", msg::kPresetCaption}};
    for (const auto& [group, id] : panels)
        if (group == f.group)
            return Editor{0, 0, id};
    return std::nullopt;
}

// The message of item `value` of a list whose items are `first`, `first` + 1, ... (count of
// them); none for a value outside the list.
std::optional<int> itemMessage(uint32_t value, int first, uint32_t count) {
    // The comparison is unsigned and comes before the cast, so a huge stored value cannot overflow
    // the sum. With `first` 100 and `count` 4, value 2 gives 102 and value 4 gives none.
    return value < count ? std::optional<int>(first + int(value)) : std::nullopt;
}

std::optional<int> listItemMessage(ModeList list, uint32_t code) {
    // Searches by code, not by position, and in the full layout, so an item is found whatever
    // layout the dialog has in force.
    for (const ListItem& item : layoutItems(list, Layout::Full))
        if (item.code == code)
            return item.messageId;
    return std::nullopt;
}

}  // namespace

FieldTextSource fieldTextsOf(const TextService& texts) {
    // Both functions hold a reference to `texts`, not a copy.
    return {[&texts](int id) { return texts.loadMessage(id); },
            [&texts](int dialogId, int controlId) {
                if (std::optional<std::string> text = texts.controlText(dialogId, controlId))
                    return *std::move(text);
                if (const ui::DialogTemplate* dialog = ui::findDialogTemplate(dialogId)) {
                    for (const ui::ControlTemplate& c : dialog->controls)
                        if (c.id == controlId)
                            return std::string(c.text);
                }
                // Neither the text service nor a template knows the control: the caption is empty,
                // not an error.
                return std::string();
            }};
}

std::string fieldCaption(const ConfigField& field, const FieldTextSource& texts) {
    // For "segSpeed[1][4]" the owner is kOutputCaption0 + 2, the editor caption is that of the
    // speed row, and kSegments1 + 4 names the segment. For "countRate[1]" the owner is
    // kInputCaption0 + 2.
    const FieldName f = parse(field.name);
    if (f.group == "inputMode")
        return texts.caption(dialog_id::kMain, control::kInputCaption0 + f.index);
    if (f.group == "outputMode")
        return texts.caption(dialog_id::kMain, control::kOutputCaption0 + f.index);
    // A channel's settings belong to the output it drives (OUT0, OUT2); an input's parameters to
    // the input, the counting rate of a pair to its first input.
    const int owner =
        isChannelGroup(f.group)
            ? control::kOutputCaption0 + 2 * f.index
            : control::kInputCaption0 + (f.group == "countRate" ? 2 * f.index : f.index);
    std::string caption = texts.caption(dialog_id::kMain, owner);
    if (const std::optional<Editor> editor = editorOf(f)) {
        caption += ' ';
        caption +=
            withoutColon(editor->messageId ? texts.message(editor->messageId)
                                           : texts.caption(editor->dialogId, editor->controlId));
    }
    // Each segment has its own speed and position under one row caption, so the segment is added
    // to tell them apart.
    if (f.group == "segSpeed" || f.group == "segPosition")
        caption += ' ' + texts.message(msg::kSegments1 + f.second);
    return caption;
}

std::optional<std::string> codeMeaning(const ConfigField& field, const PersistentConfig& config,
                                       const FieldTextSource& texts) {
    const FieldName f = parse(field.name);
    const uint32_t value = field.read(config);
    // Stays empty for number fields and for codes outside their list, which tells shownFieldValue
    // to format the number instead. The item counts below must match the lists: a value at or past
    // the count has no meaning. Values count from 0, so a segCount of 0 reads as the item
    // kSegments1.
    std::optional<int> item;
    if (f.group == "inputMode")
        item = listItemMessage(inputList(f.index), value);
    else if (f.group == "outputMode")
        item = listItemMessage(outputList(f.index), value);
    else if (f.group == "activeEdge")
        item = itemMessage(value, msg::kEdgeRising, 3);
    else if (f.group == "countRate")
        item = itemMessage(value, msg::kRateSingle, 2);
    else if (f.group == "countMode")
        item = itemMessage(value, msg::kCountContinue, 2);
    else if (f.group == "pwmTimeBase")
        item = itemMessage(value, msg::kTimeBase200ns, 2);
    else if (f.member == "runMode")
        item = itemMessage(value, msg::kRunAuto, 4);
    else if (f.member == "dataMode")
        item = itemMessage(value, msg::kDataAbsolute, 2);
    else if (f.member == "locMode")
        item = itemMessage(value, msg::kLocCwCcw, 2);
    else if (f.member == "segCount")
        item = itemMessage(value, msg::kSegments1, 8);
    if (item)
        return texts.message(*item);
    return std::nullopt;
}

std::string shownFieldValue(const ConfigField& field, const PersistentConfig& config,
                            const FieldTextSource& texts) {
    // Comes first so that a mode is shown as its item; the number formats below also serve codes
    // that have none.
    if (std::optional<std::string> meaning = codeMeaning(field, config, texts))
        return *std::move(meaning);
    const FieldName f = parse(field.name);
    const uint32_t value = field.read(config);
    if (f.group == "filterTime")
        return std::to_string(value) + "ms";
    if (field.form == FieldForm::plain)
        return std::to_string(value);
    // The first segment's position keeps the direction in its sign bit; the table shows it in
    // the direction list.
    if (f.group == "segPosition" && f.second == 0 && value != EmptyValue) {
        // The sign bit is cut off before formatting: 0x80000064 is shown as the text of 0x64
        // followed by the reverse message. EmptyValue is kept out of this branch and reaches
        // digit_edit whole, since masking could alter it.
        std::string shown = digit_edit::setValue(value & 0x7FFFFFFFu);
        if (value & 0x80000000u)
            shown += ' ' + texts.message(msg::kReverse);
        return shown;
    }
    // These two can be negative, so their sign is part of the number and not a separate direction
    // as above.
    if (f.member == "locPosition" || f.group == "presetValue")
        return signed_digit_edit::setValue(value);
    return digit_edit::setValue(value);
}

std::vector<ShownDifference> shownDifferences(const PersistentConfig& a, const PersistentConfig& b,
                                              const FieldTextSource& texts) {
    std::vector<ShownDifference> result;
    for (const ConfigField& field : configFields()) {
        // Compares the stored values, not their texts, so texts are built only for fields that
        // differ.
        if (field.read(a) != field.read(b)) {
            result.push_back({fieldCaption(field, texts), shownFieldValue(field, a, texts),
                              shownFieldValue(field, b, texts)});
        }
    }
    return result;
}

std::vector<ShownDifference> startAddressDifferences(const std::array<uint16_t, 4>& a,
                                                     const std::array<uint16_t, 4>& b,
                                                     const FieldTextSource& texts) {
    std::vector<ShownDifference> result;
    const std::string group = texts.caption(dialog_id::kMain, control::kStartAddressGroup);
    for (std::size_t s = 0; s < a.size(); ++s) {
        if (a[s] != b[s]) {
            // Slots are numbered from 0, as the array is: a difference in a[1] reads "Slot1".
            result.push_back({group + " Slot" + std::to_string(s), "R" + octal_edit::setValue(a[s]),
                              "R" + octal_edit::setValue(b[s])});
        }
    }
    return result;
}

std::string withValues(std::string_view format, const std::vector<std::string>& values) {
    std::string text;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char next = i + 1 < format.size() ? format[i + 1] : '\0';
        // Wraps to a huge number when `next` is below '1'; the digit test in the condition keeps
        // such an `n` from being used.
        const std::size_t n = std::size_t(next - '1');
        if (format[i] == '%' && next >= '1' && next <= '9' && n < values.size()) {
            // Inserted values are not scanned again, so a "%2" inside a value stays as text. One
            // digit is read: "%12" is value 1 followed by "2". With two values, "%3" is copied
            // unchanged.
            text += values[n];
            ++i;
        } else {
            text += format[i];
        }
    }
    return text;
}

std::string differenceLine(const ShownDifference& difference, const FieldTextSource& texts) {
    // The message can order the parts freely: %1 is the caption, %2 the first value, %3 the
    // second.
    return withValues(texts.message(msg::kDifferenceLine),
                      {difference.caption, difference.valueA, difference.valueB});
}

namespace {

// The code point at `i` of a UTF-8 text, advancing `i`; a stray byte reads as itself.
char32_t nextCodePoint(std::string_view text, std::size_t& i) {
    // The cast to unsigned matters because char may be signed, and a lead byte such as 0xE5 would
    // then compare as negative.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
    // A sequence cut off by the end of the text yields its lead byte, so no read passes the end.
    // `i` grows by at least 1 on each call, which lets displayWidth's loop finish.
    if (length == 1 || i + std::size_t(length) > text.size()) {
        ++i;
        return lead;
    }
    // The mask keeps the lead's payload bits, 4 of them for length 3. The bytes E5 8D 95 give 5,
    // then 0x14D, then 0x5355.
    char32_t c = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k)
        c = (c << 6) | (byte(i + std::size_t(k)) & 0x3F);
    i += std::size_t(length);
    return c;
}

bool isWide(char32_t c) {
    // U+303F is a half-width character inside a wide range, and the range ending at U+FF60 stops
    // before the half-width katakana.
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

}  // namespace

std::size_t displayWidth(std::string_view utf8) {
    std::size_t width = 0;
    // nextCodePoint advances `i`, so the loop has no step of its own. "IN:1 单" is 8 bytes long and
    // 7 columns wide.
    for (std::size_t i = 0; i < utf8.size();)
        width += isWide(nextCodePoint(utf8, i)) ? 2 : 1;
    return width;
}

std::string formatTable(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths;
    for (const std::vector<std::string>& row : rows) {
        // Rows may differ in length; the list of widths grows to the longest row and keeps what it
        // has measured.
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], displayWidth(row[c]));
    }
    std::string text;
    for (const std::vector<std::string>& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            if (c + 1 < row.size())
                line.append(widths[c] - displayWidth(row[c]) + 2, ' ');
        }
        // Empty cells at the end of a row would otherwise leave the padding of the cells before
        // them.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        text += line + '\n';
    }
    return text;
}

std::string differencesTable(const std::vector<ShownDifference>& differences,
                             const std::string& headingA, const std::string& headingB,
                             const FieldTextSource& texts) {
    // The headings are an ordinary first row, so they count towards the column widths; without
    // differences the table is this row alone.
    std::vector<std::vector<std::string>> rows{
        {texts.message(msg::kDifferencesField), headingA, headingB}};
    for (const ShownDifference& d : differences)
        rows.push_back({d.caption, d.valueA, d.valueB});
    return formatTable(rows);
}

}  // namespace merix::io
