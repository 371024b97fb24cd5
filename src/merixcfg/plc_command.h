// `merixcfg plc`: the PLC procedures of the configuration program on the command line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/text_service.h"
#include "link/link_description.h"
#include "merixcfg/commands.h"
#include "procedures/plc_access.h"

namespace merix::cli {

// What `merixcfg plc` needs of the server beyond the PLC procedures: which link a connection
// opens, and the list of links.
class PlcServer {
  public:
    virtual ~PlcServer() = default;
    // From now on openConnection opens link `option`: 0 lets the server choose (its default
    // link, or the user's choice when it asks), n >= 1 the n-th link.
    virtual void selectLink(uint32_t option) = 0;
    // The server's links in their order (link n is element n - 1); none when the server cannot
    // be reached.
    virtual std::optional<std::vector<link::LinkDescription>> links() = 0;
};

// What a PLC holds for one slot, read as `plc read` reads it.
struct PlcSnapshot {
    uint16_t plcTypeCode = 0;
    std::string connectionName;
    int slot = -1;
    uint16_t startAddress = 0;
    PersistentConfig copy;
};

// Connects (through `server`'s link `link` when given), reads `slot` (the first slot with a
// module when none is named) and closes again; nothing after saying why on context.err.
std::optional<PlcSnapshot> readPlcSnapshot(
    CommandContext& context, PlcAccess& plc, const TextService& texts, PlcServer* server,
    std::optional<uint32_t> link, std::optional<int> slot,
    const std::optional<std::filesystem::path>& historyFile = std::nullopt);

// Runs `plc status|read|write|links` through `plc`, with the texts of `texts`. Without `server`,
// `--link` and `links` are not available. With `historyFile`, every write and read of the module
// image is added to that history (commissioning/history.h).
int runPlcOn(CommandContext& context, PlcAccess& plc, const TextService& texts,
             PlcServer* server = nullptr,
             const std::optional<std::filesystem::path>& historyFile = std::nullopt);

}  // namespace merix::cli
