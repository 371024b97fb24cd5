// CIOConfig, the I/O assignment dialog (template 129): the eight function lists, the input panels
// created and destroyed at run time beside them, and the slot status line. A thin binding of the
// widgets to the rules of mode_lists.h, assignment.h, input_panels.h and io_dialog.h: every user
// pick or edit calls its rule and shows what the rule reports. Picking a pulse or PWM output opens
// that channel's editor through ChannelEditors. While on-line, every list and panel field whose
// value differs from the PLC's copy is marked (background tint, and the accessible description
// says so).
#pragma once

#include <QDialog>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "config/module_config.h"
#include "ioassign/assignment.h"
#include "ioassign/input_panels.h"
#include "ioassign/io_dialog.h"

class QComboBox;
class QLineEdit;

namespace merix {
class Prompts;
class TextService;
}  // namespace merix

namespace merix::ui {
class ListBox;
}

namespace merix::io {

class ChannelEditors;

// The tint of a control whose field differs from the PLC's copy.
inline constexpr Colour kDifferingTint = Colour::rgb(255, 215, 215);

class CIOConfig : public QDialog {
    Q_OBJECT
  public:
    struct Services {
        ModuleConfig& config;
        Prompts& prompts;
        const TextService& texts;
        ChannelEditors* editors = nullptr;  // none: a pulse or PWM pick opens nothing
        bool online = false;                // mark the fields that differ from transferredCopy
    };

    // Builds, localizes and initialises the dialog from the record (the opening steps in order).
    explicit CIOConfig(Services services, QWidget* parent = nullptr);
    ~CIOConfig() override;

    // The commands as the buttons and the close box run them.
    void okCommand();
    void cancelCommand();

    // The controls now marked as differing from the PLC's copy, by id.
    const std::set<int>& differingControlIds() const { return differing_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    struct PanelWidgets {
        std::vector<QWidget*> controls;  // every control of the panel, captions included
        std::array<QWidget*, 4> values{};
        std::array<QWidget*, 4> captions{};
    };

    void initSlotCaption();
    void listPicked(ModeList list, int position);
    void applyEffects(const PickEffects& effects);
    void showList(ModeList list);
    void tearDownPanel(int input);
    void buildPanel(int input);
    QWidget* createValueControl(int input, const PanelRowView& row);
    QWidget* createCaption(const PanelRowView& row);
    void placePanelControl(QWidget& control, const PanelControl& placed, int height);
    void showCheck(int input, PanelRow row, const PanelCheck& check);
    // Runs the hold-time check on the text input's row 3 shows (none: nothing).
    void checkHoldTime(int input);
    // Renews the markers; off-line nothing is marked.
    void markDifferences();
    void setMarked(QWidget& control, const std::vector<std::string>* fields);
    QString text(const ShownText& shown) const;
    QString message(int id) const;

    ModuleConfig& config_;
    Prompts& prompts_;
    const TextService& texts_;
    ChannelEditors* editors_;
    bool online_;
    IoDialogSession session_;
    QFont panelFont_;
    std::array<ui::ListBox*, 8> lists_{};
    std::array<PanelWidgets, 4> panels_{};
    std::set<int> differing_;
    mutable std::map<int, QString> messages_;  // texts read during this opening, by message id
};

}  // namespace merix::io
