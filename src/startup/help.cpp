/*
 * Finds the user guide on disk and shows it in a browser window with its own history.
 * openUserGuide takes the first candidate path that exists, then reuses the viewer already open
 * under the same owner or makes a new one. The viewer loads the guide as it is constructed, and
 * the browser's history signal keeps the back and forward buttons up to date.
 */
#include "startup/help.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QUrl>
#include <QVBoxLayout>

#include "app/text_service.h"
#include "resources/message_ids.h"

namespace merix {

namespace {

QString text(int id) {
    return QString::fromStdString(loadMessage(id));
}

}  // namespace

// The names are appended directly, so exeFolder must end with a separator.
std::vector<std::string> userGuideCandidates(const std::string& exeFolder) {
    return {
        exeFolder + "doc/user-guide.md", exeFolder + "../docs/user-guide.md",
        exeFolder + "../../../docs/user-guide.md",  // build/<preset>/bin of a source tree
    };
}

std::optional<std::string> findUserGuide(const std::string& exeFolder) {
    for (const std::string& candidate : userGuideCandidates(exeFolder)) {
        const QFileInfo file(QString::fromStdString(candidate));
        // The canonical path has no ".." or symbolic links left, so the guide's relative links
        // resolve from the folder it really lies in.
        if (file.isFile())
            return file.canonicalFilePath().toStdString();
    }
    return std::nullopt;
}

UserGuideViewer::UserGuideViewer(const QString& guidePath, QWidget* owner)
    : QWidget(owner, Qt::Window),
      guide_(QUrl::fromLocalFile(guidePath)),
      browser_(new QTextBrowser(this)),
      back_(new QPushButton(text(msg::kHelpBack), this)),
      forward_(new QPushButton(text(msg::kHelpForward), this)) {
    // Closing frees the viewer and takes it out of its owner's children, so the next help command
    // builds a new one that starts at the guide.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(text(msg::kHelpCaption));
    browser_->setAccessibleName(text(msg::kHelpCaption));
    // Relative links (other documents, pictures) resolve against the page shown; a link outside
    // the local files goes to the desktop's handler.
    browser_->setOpenExternalLinks(true);
    auto* contents = new QPushButton(text(msg::kHelpContents), this);
    auto* close = new QPushButton(text(msg::kHelpClose), this);
    connect(back_, &QPushButton::clicked, browser_, &QTextBrowser::backward);
    connect(forward_, &QPushButton::clicked, browser_, &QTextBrowser::forward);
    connect(contents, &QPushButton::clicked, this, &UserGuideViewer::showContents);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(browser_, &QTextBrowser::historyChanged, this, &UserGuideViewer::updateButtons);
    for (const auto& [key, slot] :
         {std::pair{QKeySequence(QKeySequence::Back), &QTextBrowser::backward},
          std::pair{QKeySequence(QKeySequence::Forward), &QTextBrowser::forward}}) {
        connect(new QShortcut(key, this), &QShortcut::activated, browser_, slot);
    }
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back_);
    buttons->addWidget(forward_);
    buttons->addWidget(contents);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser_);
    resize(900, 700);
    showContents();
}

void UserGuideViewer::showContents() {
    // The type is given explicitly, so the page is read as Markdown without relying on the file
    // name.
    browser_->setSource(guide_, QTextDocument::MarkdownResource);
    // Sets the buttons even when loading emits no historyChanged.
    updateButtons();
}

void UserGuideViewer::updateButtons() {
    back_->setEnabled(browser_->isBackwardAvailable());
    forward_->setEnabled(browser_->isForwardAvailable());
}

bool openUserGuide(const std::string& exeFolder, QWidget* owner) {
    const std::optional<std::string> guide = findUserGuide(exeFolder);
    if (!guide)
        return false;
    if (!owner)
        owner = QApplication::activeModalWidget();
    // Searches direct children only, so a viewer that belongs to a nested dialog is not taken for
    // this owner's. Without an owner there is nothing to search, and each call opens a new window.
    UserGuideViewer* viewer =
        owner ? owner->findChild<UserGuideViewer*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!viewer)
        viewer = new UserGuideViewer(QString::fromStdString(*guide), owner);
    // Show, raise and activate serve both cases: a new viewer appears, and one already open comes
    // to the front with its current page kept.
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return true;
}

}  // namespace merix
