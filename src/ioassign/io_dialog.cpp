/*
 * Picks the status text for a slot and, on cancel only, puts back the settings copied when the
 * session was constructed.
 */
#include "ioassign/io_dialog.h"

#include "resources/message_ids.h"

namespace merix::io {

namespace {
constexpr std::string_view kNoSlotCaption = "------";
}  // namespace

ShownText slotCaption(int32_t curSlot) {
    if (curSlot >= 0 && curSlot <= 3)
        return {msg::kSlotCaption0 + curSlot, {}};
    return {0, std::string(kNoSlotCaption)};
}

void IoDialogSession::close(ModuleConfig& config, IoDialogClose how) const {
    if (how != IoDialogClose::Cancel)
        return;
    // Overwrites the whole persistent part, including changes made outside the lists.
    config.persistent() = atOpening_;
}

}  // namespace merix::io
