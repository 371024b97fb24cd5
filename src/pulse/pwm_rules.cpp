/*
 * Holds the PWM dialog's logic without any widgets: field texts are parsed into a PwmForm, its
 * members are range-checked, and the result is returned as texts and notices or stored in the
 * config. Reading and range checking are separate steps, so a member can hold an out-of-range
 * number between them. A failed range check repairs the member at once, and texts built from the
 * form afterwards show the repaired value.
 */
#include "pulse/pwm_rules.h"

#include <algorithm>
#include <climits>

#include "resources/message_ids.h"

namespace merix::pulse {

namespace {

// The order must match kTimeBase200ns (0) and kTimeBase51us (1), since the list position is used
// as the time base.
constexpr int kTimeBaseTexts[] = {msg::kTimeBase200ns, msg::kTimeBase51us};

constexpr int32_t kLargest = 65535;
constexpr int32_t kLeastPeriod51us = 2;
constexpr int32_t kLeastPeriod200ns = 100;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// The least period of a time base; none without a selection.
std::optional<int32_t> leastPeriod(int timeBase) {
    if (timeBase == kTimeBase51us)
        return kLeastPeriod51us;
    if (timeBase == kTimeBase200ns)
        return kLeastPeriod200ns;
    return std::nullopt;
}

}  // namespace

std::optional<int> editedPwmChannel(const ModuleConfig& config) {
    if (config.pwmChanEnabled[0] != 0)
        return 0;
    if (config.pwmChanEnabled[1] != 0)
        return 1;
    return std::nullopt;
}

void clearPwmChannelFlags(ModuleConfig& config) {
    config.pwmChanEnabled = {0, 0};
}

std::span<const int> timeBaseItems() {
    return kTimeBaseTexts;
}

PwmForm openingPwmForm(const PersistentConfig& config, int ch) {
    PwmForm form;
    form.width = config.pwmWidth[ch];
    form.period = config.pwmPeriod[ch];
    // The 0xFF that confirmPwm stores for no selection comes back as -1 here.
    form.timeBase = config.pwmTimeBase[ch] <= 1 ? config.pwmTimeBase[ch] : -1;
    return form;
}

// Examples: " -12 " gives -12 and "+5" gives 5, while "", "-", "12a" and "1 2" give none.
std::optional<int32_t> toolkitInteger(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::size_t firstDigit = i;
    int64_t magnitude = 0;
    // Capping after each digit at 2147483648 keeps the next multiplication by ten well inside 64
    // bits, however long the text is. The cap is one above INT32_MAX so that INT32_MIN can still
    // be reached with a minus sign.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        magnitude = std::min<int64_t>(magnitude * 10 + (text[i] - '0'), int64_t{INT32_MAX} + 1);
    if (i == firstDigit)
        return std::nullopt;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i != text.size())
        return std::nullopt;
    if (negative)
        return static_cast<int32_t>(-magnitude);
    // Without a minus sign the cap drops by one to fit: "99999999999" gives 2147483647, which the
    // width check then rejects.
    return static_cast<int32_t>(std::min<int64_t>(magnitude, INT32_MAX));
}

PwmStep showMembers(const PwmForm& form) {
    return {{}, std::to_string(form.width), std::to_string(form.period)};
}

bool readFields(PwmForm& form, std::string_view widthText, std::string_view periodText,
                std::vector<Notice>& notices) {
    // Members are written as they are read, so a failure can leave the form half updated: with
    // "300" and "x" the width becomes 300 and the period keeps its value.
    for (auto [text, member] : {std::pair{widthText, &form.width}, {periodText, &form.period}}) {
        const std::optional<int32_t> value = toolkitInteger(text);
        if (!value) {
            notices.push_back({msg::kEnterAnInteger});
            return false;
        }
        *member = *value;
    }
    return true;
}

namespace {

// The range checks of the two members: a member out of range is reset, with its message.
bool checkWidth(PwmForm& form, std::vector<Notice>& notices) {
    if (form.width >= 0 && form.width <= kLargest)
        return true;
    notices.push_back({msg::kWidthRange});
    form.width = 0;
    return false;
}

bool checkPeriod(PwmForm& form, std::vector<Notice>& notices) {
    const std::optional<int32_t> least = leastPeriod(form.timeBase);
    // Without a time base there is no lower limit to compare with, so the period passes unchecked.
    // Past this line least holds a value, and the time base is one of the two known ones.
    if (!least || (form.period >= *least && form.period <= kLargest))
        return true;
    notices.push_back(
        {form.timeBase == kTimeBase51us ? msg::kPeriodRange51us : msg::kPeriodRange200ns});
    form.period = *least;
    return false;
}

PwmStep shownAfter(const PwmForm& form, std::vector<Notice> notices) {
    PwmStep step = showMembers(form);
    step.notices = std::move(notices);
    return step;
}

}  // namespace

PwmStep leaveWidth(PwmForm& form, std::string_view widthText, std::string_view periodText) {
    std::vector<Notice> notices;
    // The result is ignored on purpose of the flow below: the range check runs even after a failed
    // read. With "70000" and "x" the integer message comes first, then the range message, and the
    // width becomes 0.
    readFields(form, widthText, periodText, notices);
    checkWidth(form, notices);
    return shownAfter(form, std::move(notices));
}

PwmStep leavePeriod(PwmForm& form, std::string_view widthText, std::string_view periodText) {
    std::vector<Notice> notices;
    readFields(form, widthText, periodText, notices);
    checkPeriod(form, notices);
    return shownAfter(form, std::move(notices));
}

PwmStep timeBaseChanged(PwmForm& form, int timeBase) {
    form.timeBase = timeBase;
    // Works on the period last read, not on the field's text. A period of 50 is valid at 51.2 μs
    // but becomes 100 on a change to 200 ns; 40000 fits both and stays.
    if (const std::optional<int32_t> least = leastPeriod(timeBase);
        least && (form.period < *least || form.period > kLargest)) {
        form.period = *least;
    }
    return showMembers(form);
}

PwmClose confirmPwm(ModuleConfig& config, PwmForm& form, std::string_view widthText,
                    std::string_view periodText, std::vector<Notice>& notices) {
    const std::optional<int> channel = editedPwmChannel(config);
    if (!channel)
        return PwmClose::WithoutCommit;
    if (!readFields(form, widthText, periodText, notices))
        return PwmClose::StaysOpen;
    // A field that still has the focus was never left: it is checked here, as leaving it would.
    const bool widthPasses = checkWidth(form, notices);
    // The width check has already run on its own line, so a bad width cannot short-circuit the
    // period check: both members are reset and both messages collected in one pass.
    if (!checkPeriod(form, notices) || !widthPasses)
        return PwmClose::StaysOpen;
    const int ch = *channel;
    config.pwmTimeBase[ch] =
        form.timeBase < 0 ? uint8_t{0xFF} : static_cast<uint8_t>(form.timeBase);
    config.pwmPeriod[ch] = static_cast<uint16_t>(form.period);
    config.pwmWidth[ch] = static_cast<uint16_t>(form.width);
    return PwmClose::Committed;
}

PwmClose enterInPwm(PwmForm& form, std::string_view widthText, std::string_view periodText,
                    std::vector<Notice>& notices) {
    // No range check is needed to close, as nothing is stored in the config; the numbers read do
    // stay in the form.
    return readFields(form, widthText, periodText, notices) ? PwmClose::WithoutCommit
                                                            : PwmClose::StaysOpen;
}

}  // namespace merix::pulse
