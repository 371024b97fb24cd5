// The dialog that asks which link to open: the server's links with name, PLC series, mode and
// cable state, the default link preselected. OK or a double-click (Enter) opens the link in
// focus; Cancel, Escape and the close box answer 0.
#pragma once

#include <QDialog>
#include <cstdint>
#include <vector>

#include "ferrum_chooser/chooser_rows.h"

class QTreeWidget;

namespace merix::chooser {

inline constexpr const char* kChooserTitle = "选择连接";

class LinkChooser : public QDialog {
    Q_OBJECT
  public:
    // `preselected` is the link number (1, 2, ...) offered first.
    LinkChooser(const std::vector<ChooserRow>& rows, uint32_t preselected,
                const ChooserTexts& texts = builtInChooserText, QWidget* parent = nullptr);

    // The chosen link's number once the dialog is closed: 1, 2, ...; 0 when it was cancelled.
    uint32_t choice() const { return result() == QDialog::Accepted ? current() : 0; }

  private:
    uint32_t current() const;

    QTreeWidget* list_;
};

}  // namespace merix::chooser
