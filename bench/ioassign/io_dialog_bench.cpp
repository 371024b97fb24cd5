// The I/O dialog offscreen. Opening: the dialog built, localized, initialised from a record with
// every kind of panel, shown and painted (what a click on "配置IO..." waits for), beside an empty
// dialog of the same size shown and painted; opening again: the same dialog object opened anew,
// as the program keeps it. Pick: a click in input C's list that rebuilds C's
// panel and lays out OUT0's and OUT2's lists again, until the dialog has painted again. Each with
// the built-in texts and with a language file (the English one).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QTest>

#include "app/text_service.h"
#include "controls/dialog_builder.h"
#include "controls/list_box.h"
#include "ioassign/io_assign_dialog.h"
#include "ioassign/mode_lists.h"
#include "qt_application.h"
#include "support/scripted_prompts.h"

namespace merix::io {
namespace {

// Counters on A and C, a plain input on B, an interrupt input on D: every panel kind.
ModuleConfig sampleRecord() {
    ModuleConfig config;
    config.inputMode = {1, 3, 1, 4};
    config.outputMode = {3, 2, 4, 0};
    config.curSlot = 0;
    return config;
}

TextService texts(int which) {
    return which == 0 ? TextService() : TextService(MERIX_ENGLISH_TEXTS);
}

void paintNow(QWidget& widget) {
    widget.repaint();  // synchronous: returns once the widget and its children have painted
}

void BM_OpenIoDialogPainted(benchmark::State& state) {
    test::ensureApplication();
    const TextService service = texts(static_cast<int>(state.range(0)));
    test::ScriptedPrompts prompts;
    for (auto _ : state) {
        ModuleConfig config = sampleRecord();
        CIOConfig dialog({config, prompts, service, nullptr, true});
        dialog.show();
        paintNow(dialog);
        dialog.hide();
    }
}
BENCHMARK(BM_OpenIoDialogPainted)
    ->ArgName("languageFile")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// The same dialog opened again, as the program keeps it between openings.
void BM_ReopenIoDialogPainted(benchmark::State& state) {
    test::ensureApplication();
    const TextService service = texts(static_cast<int>(state.range(0)));
    test::ScriptedPrompts prompts;
    ModuleConfig config = sampleRecord();
    CIOConfig dialog({config, prompts, service, nullptr, true});
    for (auto _ : state) {
        config = sampleRecord();
        dialog.reopen(true);
        dialog.show();
        paintNow(dialog);
        dialog.hide();
    }
}
BENCHMARK(BM_ReopenIoDialogPainted)
    ->ArgName("languageFile")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

void BM_OpenEmptyDialogPainted(benchmark::State& state) {
    test::ensureApplication();
    ModuleConfig config = sampleRecord();
    test::ScriptedPrompts prompts;
    const TextService service;
    const QSize size = CIOConfig({config, prompts, service, nullptr, false}).size();
    for (auto _ : state) {
        QDialog dialog;
        dialog.setFixedSize(size);
        dialog.show();
        paintNow(dialog);
        dialog.hide();
    }
}
BENCHMARK(BM_OpenEmptyDialogPainted)->Unit(benchmark::kMillisecond);

void BM_PickUntilListsLaidOut(benchmark::State& state) {
    test::ensureApplication();
    const TextService service = texts(static_cast<int>(state.range(0)));
    test::ScriptedPrompts prompts;
    ModuleConfig config = sampleRecord();
    config.inputMode[2] = 0;
    CIOConfig dialog({config, prompts, service, nullptr, true});
    dialog.show();
    paintNow(dialog);
    auto* inputC = ui::control<ui::ListBox>(dialog, listControlId(ModeList::InputC));
    int row = 1;  // "单相计数通道3", then "未 分 配", and so on
    for (auto _ : state) {
        QTest::mouseClick(inputC->viewport(), Qt::LeftButton, {},
                          inputC->visualItemRect(inputC->item(row)).center());
        paintNow(dialog);
        row = 1 - row;
    }
}
BENCHMARK(BM_PickUntilListsLaidOut)
    ->ArgName("languageFile")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace merix::io
