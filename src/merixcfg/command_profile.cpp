// merixcfg profile FILE | --defaults [--channel 1|2]
#include <cstdio>

#include "config/function_codes.h"
#include "merixcfg/commands.h"
#include "merixcfg/merixcfg.h"
#include "pulse/motion_preview.h"

namespace merix::cli {

namespace {

// Indexed by run mode. A further mode needs its name here and a higher bound in runModeName, which
// answers "unknown" outside 0 to 3.
constexpr const char* kRunModeNames[] = {"auto run", "interrupt positioning", "multi-segment",
                                         "speed control"};

std::string runModeName(int runMode) {
    if (runMode >= 0 && runMode < 4)
        return kRunModeNames[runMode];
    return "unknown";
}

// Speeds and pulses: whole numbers as they are, others with one decimal.
std::string amount(double value) {
    char text[32];
    // The round trip through int64_t returns the same number just for whole values, so 2000.0
    // prints as "2000" and 333.33 as "333.3". The value must lie within the range of int64_t.
    if (value == static_cast<double>(static_cast<int64_t>(value)))
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    else
        std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", value);
    return text;
}

// There is no default case, so a compiler that warns about unhandled enumerators will point here
// when a kind is added. Segments count from 0 inside and from 1 in the text.
std::string phaseName(const pulse::MotionPhase& phase) {
    switch (phase.kind) {
        case pulse::PhaseKind::Accelerate:
            return "accelerate";
        case pulse::PhaseKind::UntilInterrupt:
            return "until interrupt";
        case pulse::PhaseKind::Cruise:
            return "cruise";
        case pulse::PhaseKind::Decelerate:
            return "decelerate";
        case pulse::PhaseKind::Segment:
            return "segment " + std::to_string(phase.segment + 1);
    }
    return {};
}

// A text longer than the width is kept whole, which shifts the columns after it but loses nothing.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

// Takes the channel as 0 or 1 and prints it as 1 or 2. The phases come first, then either a total
// or a note that explains why there is none.
std::string describe(const PersistentConfig& config, int ch) {
    const pulse::MotionPreview m = pulse::previewMotion(config, ch);
    std::string text = "channel " + std::to_string(ch + 1) + ": run mode " +
                       std::to_string(m.runMode) + " (" + runModeName(m.runMode) + ")\n";
    // Channel 0 belongs to OUT0 and channel 1 to OUT2, hence the doubling. This is just a note:
    // the preview still follows.
    if (channelOutput(config, ch) != kPulseOutput) {
        text += "  (OUT" + std::to_string(2 * ch) +
                " is not a pulse output: the module does not run this profile)\n";
    }
    if (m.outcome == pulse::MotionOutcome::NotPositioning) {
        text += "  no preview: the speeds are set while running, not by these values\n";
        return text;
    }
    for (const pulse::MotionPhase& phase : m.phases) {
        // The wait for the interrupt has no length known in advance, so no seconds are printed for
        // it.
        const std::string time =
            phase.kind == pulse::PhaseKind::UntilInterrupt ? "open" : seconds(phase.seconds);
        std::string speeds = amount(phase.startSpeed) + " pps";
        // A phase at constant speed shows one figure, a ramp shows both, as in "100 -> 2000 pps".
        if (phase.endSpeed != phase.startSpeed)
            speeds = amount(phase.startSpeed) + " -> " + amount(phase.endSpeed) + " pps";
        text += "  " + padded(phaseName(phase), 17) + padded(time, 12) + padded(speeds, 20) +
                amount(phase.pulses) + " pulses\n";
    }
    // Both of these outcomes return before the total line, because their motion has no complete
    // total to report. The phases listed so far stay in the text.
    switch (m.outcome) {
        case pulse::MotionOutcome::Stalls:
            text += "  never ends: a speed of 0 with pulses still to travel\n";
            return text;
        case pulse::MotionOutcome::SegmentWithoutValue:
            text += "  incomplete: a used segment or the segment count holds no value\n";
            return text;
        default:
            break;
    }
    // In run mode 1 the time before the interrupt is open, so the total is labelled as counting
    // from the interrupt.
    const bool fromInterrupt = m.runMode == 1;
    text += std::string("  total") + (fromInterrupt ? " from the interrupt " : " ") +
            seconds(m.totalSeconds) + ", peak " + amount(m.peakSpeed) + " pps, travel " +
            amount(m.travel) + " pulses" + (m.reverse ? " reverse" : "") +
            (m.reachesPlateau ? "" : " (too short to reach the speed)") + "\n";
    return text;
}

}  // namespace

int runProfile(CommandContext& context) {
    std::optional<std::string> file;
    std::optional<int> channel;
    for (std::size_t i = 0; i < context.args.size(); ++i) {
        const std::string& arg = context.args[i];
        if (arg == "--channel") {
            if (i + 1 >= context.args.size() ||
                (context.args[i + 1] != "1" && context.args[i + 1] != "2")) {
                return usageError(context, "profile", "--channel takes 1 or 2");
            }
            // Advances past the value so that it is not taken for a file. If the option is
            // repeated, the last one counts.
            channel = context.args[++i] == "1" ? 0 : 1;
        } else if (isOption(arg) && !isDefaults(arg)) {
            return usageError(context, "profile", "unknown option " + arg);
        } else if (file) {
            return usageError(context, "profile", "expects one FILE or --defaults");
        } else {
            file = arg;
        }
    }
    if (!file)
        return usageError(context, "profile", "expects FILE or --defaults");
    const std::optional<ModuleConfig> config =
        isDefaults(*file) ? startRecord() : loadRecord(context, *file);
    if (!config)
        return kExitFailure;

    std::string text;
    for (int ch = 0; ch < 2; ++ch) {
        // Without --channel both channels are described, in order.
        if (!channel || *channel == ch)
            text += describe(*config, ch);
    }
    context.out << text;
    return kExitOk;
}

}  // namespace merix::cli
