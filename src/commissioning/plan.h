// The plan of a batch write: which configuration file goes to which slot of which link.
//
// One entry a line: LINK SLOT FILE, separated by blanks or tabs. LINK is the server's link
// number (1, 2, ... as `merixcfg plc links` numbers them) or its name; SLOT is 0 to 3; FILE a
// .txt or .cfg file, relative to the plan's folder unless absolute. A field holding blanks is
// written in double quotes ("Line A"); inside quotes \" is a quote and \\ a backslash. Blank
// lines and everything from a # outside quotes to the line's end are comments.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace merix::plan {

struct PlanEntry {
    int line = 0;             // in the plan, from 1
    std::string link;         // as written
    uint32_t linkNumber = 0;  // 0: LINK is a name
    int slot = 0;
    std::filesystem::path file;  // resolved against the plan's folder
    bool operator==(const PlanEntry&) const = default;
};

struct PlanError {
    int line = 0;
    std::string message;
    bool operator==(const PlanError&) const = default;
};

// The entries of a plan, or the first line that is none (and why). A plan without entries is an
// error too: nothing to write is no success.
std::variant<std::vector<PlanEntry>, PlanError> parsePlan(std::string_view text,
                                                          const std::filesystem::path& folder);

}  // namespace merix::plan
