// A drop-down as a screen reader on Linux expects it: named by its caption, its value its text.
#pragma once

namespace merix::ui {

// Makes every drop-down list made from now on answer the accessibility bus with its accessible
// name (the caption the builder gives it) or its buddy label as name, and its chosen or typed
// text as value, with its list and edit as children. Without either it is named by its text.
void useCaptionNamedDropDowns();

}  // namespace merix::ui
