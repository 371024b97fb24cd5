#include "controls/filtered_edit.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QMenu>
#include <QValidator>
#include <string>

#include "app/text_service.h"
#include "config/edit_values.h"
#include "resources/message_ids.h"
#include "ui/prompts.h"

namespace merix::ui {

namespace {

std::string utf8(const QString& text) {
    return text.toStdString();
}

// Character positions count code points, as the value logic does.
int characterCount(QStringView text) {
    return static_cast<int>(text.toUcs4().size());
}

}  // namespace

// Marks the handling of one user action: changes made meanwhile are the user's and are filtered.
// The message a change called for is shown once the outermost action is done, so no box opens
// inside the edit's own change handling.
class FilteredEdit::UserInput {
  public:
    explicit UserInput(FilteredEdit& edit) : edit_(edit) { ++edit_.userInputDepth_; }
    ~UserInput() {
        if (--edit_.userInputDepth_ == 0 && edit_.pendingMessage_) {
            const int message = *edit_.pendingMessage_;
            edit_.pendingMessage_.reset();
            edit_.showMessage(message);
        }
    }
    UserInput(const UserInput&) = delete;
    UserInput& operator=(const UserInput&) = delete;

  private:
    FilteredEdit& edit_;
};

// Sees every change before the edit takes it. For a change the user made it finds the inserted
// characters (between the unchanged head and the unchanged tail after the cursor) and lets each
// through the field's filter in turn, as if it had been typed: the first one is judged on the
// text before the change, selection included, the later ones on the text they go into.
class FilteredEdit::InsertionFilter : public QValidator {
  public:
    explicit InsertionFilter(FilteredEdit& edit) : QValidator(&edit), edit_(edit) {}

    State validate(QString& input, int& pos) const override {
        const QString& before = edit_.lastText_;
        if (edit_.userInputDepth_ == 0 || input == before)
            return Acceptable;
        const int shorter = static_cast<int>(std::min(before.size(), input.size()));
        // The text after the cursor is the unchanged tail; only when it is not (the cursor is
        // not behind the change) does the common end count, as it would also take in a typed
        // character equal to the one before it ("655" from "65" is "65" + "5", not "6" + "5" +
        // "5").
        int tail = std::clamp(static_cast<int>(input.size()) - pos, 0, shorter);
        if (QStringView(input).right(tail) != QStringView(before).right(tail)) {
            tail = 0;
            while (tail < shorter &&
                   input[input.size() - 1 - tail] == before[before.size() - 1 - tail])
                ++tail;
        }
        int head = 0;
        while (head < shorter - tail && input[head] == before[head])
            ++head;
        const QString inserted = input.mid(head, input.size() - head - tail);
        if (inserted.isEmpty())
            return Acceptable;  // only removed characters

        const QString headText = input.left(head);
        const QString tailText = input.right(tail);
        const int headChars = characterCount(headText);
        QString kept;
        std::optional<int> message;
        for (char32_t ch : inserted.toUcs4()) {
            const QString current = kept.isEmpty() ? before : headText + kept + tailText;
            if (!edit_.acceptsChar(current, ch, headChars + characterCount(kept)))
                continue;
            kept += QString::fromUcs4(&ch, 1);
            if (auto shown = edit_.messageAfterInsert(headText + kept + tailText, ch))
                message = shown;
        }
        if (kept.isEmpty())
            return Invalid;  // the edit undoes the change, selection and all
        if (message)
            edit_.pendingMessage_ = message;
        input = headText + kept + tailText;
        pos = static_cast<int>(headText.size() + kept.size());
        return Acceptable;
    }

  private:
    FilteredEdit& edit_;
};

FilteredEdit::FilteredEdit(QWidget* parent) : QLineEdit(parent) {
    setValidator(new InsertionFilter(*this));
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { lastText_ = text; });
}

std::optional<int> FilteredEdit::messageAfterInsert(const QString&, char32_t) const {
    return std::nullopt;
}

void FilteredEdit::showMessage(int messageId) {
    if (prompts_)
        prompts_->messageBox(loadMessage(messageId));
    else
        qWarning("edit %s: no prompts for the message \"%s\"", qPrintable(objectName()),
                 loadMessage(messageId).c_str());
}

bool FilteredEdit::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::Drop:
        case QEvent::MouseButtonRelease: {  // the middle button pastes the selection
            UserInput input(*this);
            return QLineEdit::event(event);
        }
        default:
            return QLineEdit::event(event);
    }
}

// Leaving the field is the focus moving elsewhere in its window. The focus a window takes while
// it is active (a message box, another program) comes back to the field: that is no leaving, or
// a check's own box would run the check again on the text it is about to reset.
void FilteredEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
        emit focusLost();
}

// The standard menu, with the entries that put text in (undo, redo, paste) run as user input.
void FilteredEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    const auto entry = [](const char* source) {
        return QCoreApplication::translate("QLineEdit", source);
    };
    const std::pair<QString, void (QLineEdit::*)()> inserting[] = {
        {entry("&Undo"), &QLineEdit::undo},
        {entry("&Redo"), &QLineEdit::redo},
        {entry("&Paste"), &QLineEdit::paste},
    };
    for (QAction* action : menu->actions()) {
        for (const auto& [label, run] : inserting) {
            if (!action->text().startsWith(label))
                continue;
            disconnect(action, &QAction::triggered, this, nullptr);
            connect(action, &QAction::triggered, this, [this, run = run] {
                UserInput input(*this);
                (this->*run)();
            });
        }
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

// --- CGEdit

uint32_t CGEdit::GetValue() const {
    return digit_edit::getValue(utf8(text()));
}

QString CGEdit::SetValue(uint32_t value) {
    setText(QString::fromStdString(digit_edit::setValue(value)));
    return text();
}

bool CGEdit::acceptsChar(const QString& text, char32_t ch, int) const {
    return digit_edit::acceptsChar(utf8(text), ch);
}

// --- CNGTEdit

uint32_t CNGTEdit::GetValue() {
    const EditValue value = signed_digit_edit::getValue(utf8(text()));
    if (value.messageId)
        showMessage(*value.messageId);
    return value.value;
}

QString CNGTEdit::SetValue(uint32_t value) {
    setText(QString::fromStdString(signed_digit_edit::setValue(value)));
    return text();
}

bool CNGTEdit::acceptsChar(const QString& text, char32_t ch, int position) const {
    return signed_digit_edit::acceptsChar(utf8(text), ch, static_cast<std::size_t>(position));
}

std::optional<int> CNGTEdit::messageAfterInsert(const QString& text, char32_t ch) const {
    return signed_digit_edit::messageAfterInsert(utf8(text), ch);
}

// --- COctEdit

std::optional<int32_t> COctEdit::GetValue() const {
    return octal_edit::getValue(utf8(text()));
}

QString COctEdit::SetValue(int32_t value) {
    setText(QString::fromStdString(octal_edit::setValue(value)));
    return text();
}

bool COctEdit::acceptsChar(const QString& text, char32_t ch, int) const {
    return octal_edit::acceptsChar(utf8(text), ch);
}

// --- DigitsOnlyEdit

bool DigitsOnlyEdit::acceptsChar(const QString&, char32_t ch, int) const {
    return ch >= U'0' && ch <= U'9';
}

}  // namespace merix::ui
