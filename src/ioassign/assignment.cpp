/*
 * Applies a pick in a function list to the record and collects what the dialog has to redraw.
 * pick() turns the position into a code, stores it, and then runs the partner rules, which read
 * the stored code back; storing must therefore come first. The rules change the record and the
 * effects together, so that a partner reset to 0 is also shown again. initAssignment() runs the
 * same rules over the whole record without opening an editor.
 */
#include "ioassign/assignment.h"

namespace merix::io {

namespace {

void refresh(PickEffects& e, ModeList list) {
    e.listRefreshed[static_cast<int>(list)] = true;
}

// A quadrature counter on A (C) takes B (D): the partner's panel goes and its code becomes 0.
// Its list is greyed or usable again by listEnabled, its code otherwise unchanged.
void applyInputPartnerRule(PersistentConfig& c, int input, PickEffects& e) {
    const ModeList partner = inputList(input + 1);
    refresh(e, partner);
    if (effectiveCode(c, inputList(input)) == kQuadratureCounter) {
        e.panelRebuilt[input + 1] = true;
        storeCode(c, partner, 0);
    }
}

// A pulse or PWM channel on OUT0 (OUT2) takes OUT1 (OUT3); only a pulse output greys it.
void applyOutputPartnerRule(PersistentConfig& c, int output, PickEffects& e) {
    const ModeList partner = outputList(output + 1);
    refresh(e, partner);
    const uint32_t code = effectiveCode(c, outputList(output));
    if (code == kPulseOutput || code == kPwmOutput)
        storeCode(c, partner, 0);
}

// Maps OUT0 to channel 0 and OUT2 to channel 1 by halving the output number. A code other than
// pulse or PWM leaves the effects and both channel flags as they are.
void openEditor(ModuleConfig& c, int output, PickEffects& e) {
    const int channel = output / 2;
    const uint32_t code = c.outputMode[output];
    if (code == kPulseOutput) {
        c.pulseChanEnabled[channel] = 1;
        e.open = Editor::PulseProfile;
    } else if (code == kPwmOutput) {
        c.pwmChanEnabled[channel] = 1;
        e.open = Editor::Pwm;
    } else {
        return;
    }
    e.channel = channel;
}

}  // namespace

PickEffects pick(ModuleConfig& c, ModeList list, int position) {
    PickEffects e;
    // The position is looked up in the layout in force before the store, the one the user picked
    // from; storing first could change which layout applies.
    const std::optional<uint32_t> code = codeAtPosition(list, layoutInForce(c, list), position);
    if (!code || !listEnabled(c, list))
        return e;
    refresh(e, list);
    storeCode(c, list, *code);
    // The cross refreshes run both ways: C and OUT0, C and OUT2, D and OUT2 each show the other
    // again. A pick that misses one here would leave a stale list on screen.
    switch (list) {
        case ModeList::InputA:
            e.panelRebuilt[0] = true;
            applyInputPartnerRule(c, 0, e);
            break;
        case ModeList::InputB:
            e.panelRebuilt[1] = true;
            break;
        case ModeList::InputC:
            e.panelRebuilt[2] = true;
            applyInputPartnerRule(c, 2, e);
            refresh(e, ModeList::Out0);
            refresh(e, ModeList::Out2);
            break;
        case ModeList::InputD:
            e.panelRebuilt[3] = true;
            refresh(e, ModeList::Out2);
            break;
        case ModeList::Out0:
            applyOutputPartnerRule(c, 0, e);
            refresh(e, ModeList::InputC);
            openEditor(c, 0, e);
            break;
        case ModeList::Out2:
            applyOutputPartnerRule(c, 2, e);
            refresh(e, ModeList::InputC);
            refresh(e, ModeList::InputD);
            openEditor(c, 2, e);
            break;
        // OUT1 and OUT3 have no partner and no editor, so storing the code and refreshing their
        // own list is enough.
        case ModeList::Out1:
        case ModeList::Out3:
            break;
    }
    return e;
}

PickEffects initAssignment(ModuleConfig& c) {
    PickEffects e;
    applyOutputPartnerRule(c, 0, e);
    applyOutputPartnerRule(c, 2, e);
    applyInputPartnerRule(c, 0, e);
    applyInputPartnerRule(c, 2, e);
    // The fills replace the single marks set by the rules above; of those calls, the changes to
    // the record are what counts here.
    e.panelRebuilt.fill(true);
    e.listRefreshed.fill(true);
    return e;
}

}  // namespace merix::io
