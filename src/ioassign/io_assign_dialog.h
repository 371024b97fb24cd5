// CIOConfig, the I/O assignment dialog (template 129): the eight function lists, the input panels
// created at run time beside them, and the slot status line. An input's panel of each kind is
// made the first time its function needs it, as one group of controls, and kept hidden (no
// look-up finds its controls) while the input has another function: a pick shows and hides
// panels instead of building them. A
// thin binding of the widgets to the rules of mode_lists.h, assignment.h, input_panels.h and
// io_dialog.h: every user pick or edit calls its rule and shows what the rule reports. Picking a
// pulse or PWM output opens that channel's editor through ChannelEditors. While on-line, every list
// and panel field whose value differs from the PLC's copy is marked (background tint, and the
// accessible description says so).
#pragma once

#include <QDialog>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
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
class ControlGroup;
class ListBox;
}  // namespace merix::ui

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
    // Another opening of the same dialog: the opening steps again from the record as it is now,
    // as a new dialog would take them (the language file read again, every list and panel shown
    // from the record, "取消" returning to it), while the controls already made are kept.
    void reopen(bool online);
    ModuleConfig& config() const { return config_; }

    // The commands as the buttons and the close box run them.
    void okCommand();
    void cancelCommand();

    // The controls now marked as differing from the PLC's copy, by id.
    const std::set<int>& differingControlIds() const { return differing_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

  private:
    struct PanelWidgets {
        ui::ControlGroup* group = nullptr;  // holds the controls, in the panel font
        std::array<QWidget*, 4> values{};
        std::array<QWidget*, 4> captions{};
    };

    // The opening steps that follow the build: localization, lists and panels, status line.
    void initOpening();
    void localize();
    void initSlotCaption();
    void listPicked(ModeList list, int position);
    void applyEffects(const PickEffects& effects);
    void showList(ModeList list);
    void hidePanel(int input);
    void showPanel(int input);
    PanelWidgets buildPanel(int input, const std::vector<PanelRowView>& rows);
    void refreshPanel(int input, PanelWidgets& panel, const std::vector<PanelRowView>& rows);
    QWidget* createValueControl(int input, const PanelRowView& row, ui::ControlGroup& group);
    QWidget* createCaption(const PanelRowView& row, ui::ControlGroup& group);
    void showCheck(int input, PanelRow row, const PanelCheck& check);
    // Runs the hold-time check on the text input's row 3 shows (none: nothing).
    void checkHoldTime(int input);
    // Renews the markers; off-line nothing is marked.
    void markDifferences();
    void setMarked(QWidget& control, int id, const std::vector<std::string>* fields);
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
    std::array<PanelWidgets, 4> panels_{};  // the panel each input shows now
    // Every panel made so far, by input and kind (the message id of its first caption).
    std::array<std::map<int, PanelWidgets>, 4> keptPanels_{};
    // What each list and panel value shows when nothing differs, and whether it is tinted now.
    struct Marker {
        QString baseDescription;
        bool tinted = false;
    };
    std::unordered_map<const QWidget*, Marker> markers_;
    std::set<int> differing_;
    bool editorsPrepared_ = false;
};

}  // namespace merix::io
