// Help command 57670: the user guide that comes with the program, shown in the program's own
// viewer. Qt renders its Markdown, pictures and the documents it links to resolve relative to the
// guide, so help needs no viewer of the desktop's.
#pragma once

#include <QTextBrowser>
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

class QPushButton;

namespace merix {

inline constexpr int kHelpCommand = 57670;

// Where an installed user guide may lie, first match wins: the package's doc/ folder beside the
// program, then the source tree's docs/ seen from a build folder.
std::vector<std::string> userGuideCandidates(const std::string& exeFolder);

// The first candidate that is a file.
std::optional<std::string> findUserGuide(const std::string& exeFolder);

// The viewer: one page at a time, with back, forward and contents (the guide itself). Links to
// other documents open in it; links that leave the guide's files go to the desktop.
class UserGuideViewer : public QWidget {
    Q_OBJECT
  public:
    UserGuideViewer(const QString& guidePath, QWidget* owner);

    QTextBrowser& browser() { return *browser_; }
    void showContents();

  private:
    void updateButtons();

    QUrl guide_;
    QTextBrowser* browser_;
    QPushButton* back_;
    QPushButton* forward_;
};

// Shows the first user guide found in the viewer, one window per owner (raised when it is open
// already); the owner defaults to the modal dialog on top, so that the viewer takes input beside
// it. False when there is no guide.
bool openUserGuide(const std::string& exeFolder, QWidget* owner = nullptr);

}  // namespace merix
