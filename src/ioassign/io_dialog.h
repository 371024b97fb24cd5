// The I/O dialog as a whole: what its status line shows and what each way of closing it does to
// the record. The lists and panels write the record at once, so closing only decides whether
// those changes stay.
#pragma once

#include <cstdint>
#include <string_view>

#include "config/module_config.h"
#include "ioassign/input_panels.h"
#include "ui/colour.h"

namespace merix::io {

// The status line's text colour and its text before the slot is known.
inline constexpr Colour kStatusTextColour = Colour::rgb(8, 101, 181);
inline constexpr std::string_view kStatusStartText = "----";

// The status line for the selected slot: message 1096..1099 for slot 0..3, "------" otherwise.
ShownText slotCaption(int32_t curSlot);

enum class IoDialogClose : uint8_t {
    Ok,        // "确定": the record keeps every change
    Cancel,    // "取消": the changes are undone
    CloseBox,  // the window's close box: the record keeps every change
};

// One opening of the dialog; construct it before initAssignment touches the record.
class IoDialogSession {
  public:
    explicit IoDialogSession(const ModuleConfig& config) : atOpening_(config.persistent()) {}

    // "取消" restores what the record held when the dialog opened, whether or not a transfer
    // happened in the run: the PLC's copy would also undo a file loaded and editor settings kept
    // before this opening. Changes made in the pulse and PWM editors opened from the dialog are
    // undone with it.
    void close(ModuleConfig& config, IoDialogClose how) const;

  private:
    PersistentConfig atOpening_;
};

}  // namespace merix::io
