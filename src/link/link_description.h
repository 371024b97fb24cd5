// What the server tells about one of its links: the answer text of request 44 {n, 0} (the n-th
// link), also what the server hands its link chooser. One line of four tab-separated fields:
// type code, mode, cable, name. The name comes last so that it may hold any character but a
// line break.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace merix::link {

// Request 44 {n, 0}: the description of link n (1, 2, ...); result n and the text when the link
// exists, 0 and an empty text when it does not.
inline constexpr uint16_t kDescribeLink = 44;

struct LinkDescription {
    uint8_t typeCode = 0;
    std::string mode;  // "RUN", "TERM RUN", "TERM STOP" or "STOP"
    bool cablePulled = false;
    std::string name;
};

std::string FormatLinkDescription(const LinkDescription& link);
// The description in `text`, or none when the text is not one.
std::optional<LinkDescription> ParseLinkDescription(std::string_view text);

}  // namespace merix::link
