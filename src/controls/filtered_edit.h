// The three filtered edit fields over the value logic of edit_values.h:
//   CGEdit    unsigned digit-coded value of up to seven decimal digits
//   CNGTEdit  the same with an optional leading minus sign (bit 31)
//   COctEdit  a plain value typed and shown in octal (slot start addresses)
// and DigitsOnlyEdit, a plain edit that takes decimal digits only (the toolkit's number style).
// Every character the user puts in goes through the field's filter, whether typed, pasted (keys,
// context menu, middle button), dropped or composed by an input method; text set by code is
// taken as it is. Messages go to the Prompts the field was given. Each field emits focusLost
// whenever the focus leaves it for another control of its window (not only after an edit); a
// focus taken by its context menu or by another window (a message box) is no leaving, as it comes
// back to the field. The checks that run then belong to the dialogs.
#pragma once

#include <QLineEdit>
#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

namespace merix {
class Prompts;
}

namespace merix::ui {

class FilteredEdit : public QLineEdit {
    Q_OBJECT
  public:
    // Where the field's messages go; none drops them with a warning.
    void setPrompts(Prompts* prompts) { prompts_ = prompts; }
    Prompts* prompts() const { return prompts_; }

  signals:
    void focusLost();

  protected:
    explicit FilteredEdit(QWidget* parent);

    // Whether `ch` goes in at character `position` of `text` (the text before it goes in).
    virtual bool acceptsChar(const QString& text, char32_t ch, int position) const = 0;
    // What to tell the user once accepted characters went in and the text is `text`.
    virtual std::optional<int> messageAfterInsert(const QString& text, char32_t ch) const;
    void showMessage(int messageId);

    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    class InsertionFilter;
    class UserInput;

    Prompts* prompts_ = nullptr;
    QString lastText_;  // the text before the change the filter is looking at
    int userInputDepth_ = 0;
    std::optional<int> pendingMessage_;  // shown once the user's action is done
};

class CGEdit : public FilteredEdit {
    Q_OBJECT
  public:
    explicit CGEdit(QWidget* parent = nullptr) : FilteredEdit(parent) {}
    uint32_t GetValue() const;
    QString SetValue(uint32_t value);

  protected:
    bool acceptsChar(const QString& text, char32_t ch, int position) const override;
};

class CNGTEdit : public FilteredEdit {
    Q_OBJECT
  public:
    explicit CNGTEdit(QWidget* parent = nullptr) : FilteredEdit(parent) {}
    // Shows "输入数据格式有误！" for a signed text with a non-digit after the sign.
    uint32_t GetValue();
    QString SetValue(uint32_t value);

  protected:
    bool acceptsChar(const QString& text, char32_t ch, int position) const override;
    std::optional<int> messageAfterInsert(const QString& text, char32_t ch) const override;
};

class COctEdit : public FilteredEdit {
    Q_OBJECT
  public:
    explicit COctEdit(QWidget* parent = nullptr) : FilteredEdit(parent) {}
    // None when the digits are worth more than 32 bits: such a text is out of every range.
    std::optional<int32_t> GetValue() const;
    QString SetValue(int32_t value);

  protected:
    bool acceptsChar(const QString& text, char32_t ch, int position) const override;
};

class DigitsOnlyEdit : public FilteredEdit {
    Q_OBJECT
  public:
    explicit DigitsOnlyEdit(QWidget* parent = nullptr) : FilteredEdit(parent) {}

  protected:
    bool acceptsChar(const QString& text, char32_t ch, int position) const override;
};

}  // namespace merix::ui
