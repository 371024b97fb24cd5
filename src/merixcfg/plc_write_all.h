// `merixcfg plc write-all PLAN [--jobs N]`: a batch write through the communication server.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "app/text_service.h"
#include "link/link_description.h"
#include "merixcfg/commands.h"

namespace merix::cli {

// At most this many entries run at once, and this many by default.
inline constexpr int kMostJobs = 64;
inline constexpr int kDefaultJobs = 4;

// Writes every entry of the plan (commissioning/plan.h) with `merixcfg plc write --verify`,
// `--jobs` of them at once, each its own process and connection, and prints a summary table.
// Exit status: 0 when every entry was written and verified, 1 when one was not, 2 for a plan
// that cannot be carried out (usage, syntax, a file that does not load, a link that the server
// does not have, a slot named twice): then nothing is written. `links` lists the server's links
// (none: the server cannot be reached); `program` is the merixcfg that writes each entry.
int runWriteAll(CommandContext& context, const TextService& texts,
                const std::function<std::optional<std::vector<link::LinkDescription>>()>& links,
                const QString& program);

}  // namespace merix::cli
