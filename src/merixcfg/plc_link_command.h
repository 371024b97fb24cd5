// `merixcfg plc` through the communication server (Qt): only a build with Qt has it.
#pragma once

#include "merixcfg/commands.h"

namespace merix::cli {

// runPlcOn through the communication server, started when it is absent, in the language of the
// program's settings.
int runPlc(CommandContext& context);

}  // namespace merix::cli
