#include "ioassign/io_dialog.h"

namespace merix::io {

namespace {
constexpr int kSlotCaptionFirst = 1096;  // "----当前插槽为SLOT 0----" .. SLOT 3 (1099)
constexpr std::string_view kNoSlotCaption = "------";
}  // namespace

ShownText slotCaption(int32_t curSlot) {
    if (curSlot >= 0 && curSlot <= 3)
        return {kSlotCaptionFirst + curSlot, {}};
    return {0, std::string(kNoSlotCaption)};
}

void IoDialogSession::close(ModuleConfig& config, IoDialogClose how) const {
    if (how != IoDialogClose::Cancel)
        return;
    config.persistent() = config.transferredCopyTaken ? config.transferredCopy : atOpening_;
}

}  // namespace merix::io
