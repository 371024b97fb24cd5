// `merixcfg plc`: the PLC procedures of the configuration program on the command line.
#pragma once

#include "app/text_service.h"
#include "merixcfg/commands.h"
#include "procedures/plc_access.h"

namespace merix::cli {

// Runs `plc status|read|write` through `plc`, with the texts of `texts`.
int runPlcOn(CommandContext& context, PlcAccess& plc, const TextService& texts);

}  // namespace merix::cli
