// The comparison before a write: what "写入PLC" is about to change in the module, by caption and
// shown value, with a button that writes and one that cancels. And the user's option that turns
// the comparison on, kept beside the user's settings file.
#pragma once

#include <QDialog>

#include "ioassign/field_texts.h"
#include "ui/prompts.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace merix {

// Object name for automation and tests.
inline constexpr const char* kWriteCheckDialogName = "writeCheckDialog";
// The user's options, beside the user's settings file; off until the user turns it on.
inline constexpr const char* kOptionsFile = "options.ini";
inline constexpr const char* kCompareBeforeWriteKey = "Write/CompareFirst";

bool compareBeforeWriteOption();
void setCompareBeforeWriteOption(bool on);

class WriteCheckDialog : public QDialog {
    Q_OBJECT
  public:
    WriteCheckDialog(const WriteComparison& comparison, const io::FieldTextSource& texts,
                     QWidget* parent = nullptr);

    // What the write changes, or that it changes nothing.
    QLabel* summary() const { return summary_; }
    // The changed parameters: caption, the record's value, the PLC's; none when nothing changes.
    QTableWidget* table() const { return table_; }
    QPushButton* writeButton() const { return write_; }
    QPushButton* cancelButton() const { return cancel_; }

  private:
    QLabel* summary_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* write_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace merix
