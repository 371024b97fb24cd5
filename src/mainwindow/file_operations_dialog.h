// The file operation dialog (template 163): load a configuration file into the record, save the
// record, or compare it with a file, with a status line telling the outcome of the last command.
// One object for the whole run, whose controls are made when it first opens; the rules live in
// WindowCommands.
#pragma once

#include <QDialog>

namespace merix {

class WindowCommands;

// The list of the differences between the record and a file (object name, for automation).
inline constexpr const char* kFileDifferencesDialogName = "fileDifferencesDialog";

class CFileOperate : public QDialog {
    Q_OBJECT
  public:
    explicit CFileOperate(QWidget* parent = nullptr);

    // Runs the dialog modally over `owner` with the commands of that window.
    void open(QWidget* owner, WindowCommands& commands);

    // The status line's text.
    QString statusText() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // The controls are made at the first opening (or the first look at the status line).
    void build();
    void loadConfigFile();
    void saveConfigFile();
    // The fields in which the file chosen differs from the record, by caption and shown value,
    // in a list of their own; the status line says whether there are any.
    void compareWithFile();
    void showStatus(const std::optional<std::string>& text);

    WindowCommands* commands_ = nullptr;
    QString templateStatus_;
    bool built_ = false;
};

}  // namespace merix
