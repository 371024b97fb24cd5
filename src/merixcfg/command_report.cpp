// merixcfg report FILE [--pdf OUT] [--html OUT] [--slot N] [--plc [--link N]]
// The commissioning report of FILE: the facts of the place (with --plc read from the PLC
// through the communication server, the slot's copy compared with FILE), every I/O assignment
// and parameter by caption and shown value, each pulse channel's motion preview, the time and a
// place to sign. Written as PDF (Qt's PDF writer) and/or HTML.
#include <QDateTime>

#include "app/app_paths.h"
#include "app/platform.h"
#include "app/text_service.h"
#include "commissioning/history.h"
#include "commissioning/report.h"
#include "commissioning/report_export.h"
#include "merixcfg/merixcfg.h"
#include "merixcfg/plc_link_command.h"

namespace merix::cli {

namespace {

// The parsed command line. An empty pdf or html means that output was not asked for; link and slot
// stay unset when not given, which differs from slot 0.
struct ReportArguments {
    std::string file;
    std::string pdf, html;
    bool plc = false;
    std::optional<uint32_t> link;
    std::optional<int> slot;
};

// Gives either the arguments or the message for usageError(). Options and FILE may come in any
// order; rules that span several arguments are tested after the loop, when all are known.
std::variant<ReportArguments, std::string> parse(std::span<const std::string> args) {
    ReportArguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the argument after the option and moves i onto it, so the loop does not read it
        // again as FILE. At the end of the line it yields nothing and i stays put.
        const auto value = [&]() -> std::optional<std::string> {
            return i + 1 < args.size() ? std::optional(args[++i]) : std::nullopt;
        };
        if (arg == "--pdf" || arg == "--html") {
            const std::optional<std::string> out = value();
            if (!out || out->empty())
                return arg + " needs an output file";
            (arg == "--pdf" ? parsed.pdf : parsed.html) = *out;
        } else if (arg == "--plc") {
            parsed.plc = true;
        } else if (arg == "--link") {
            const std::optional<std::string> n = value();
            // At most nine digits keeps the number, up to 999999999, within uint32_t and lets
            // std::stoul succeed. Refusing a leading 0 rules out link 0 as well as forms like 07.
            if (!n || n->empty() || n->size() > 9 || (*n)[0] == '0' ||
                !std::all_of(n->begin(), n->end(), [](char c) { return c >= '0' && c <= '9'; }))
                return "bad link '" + n.value_or("") + "' (1, 2, ...)";
            parsed.link = uint32_t(std::stoul(*n));
        } else if (arg == "--slot") {
            const std::optional<std::string> n = value();
            if (!n || n->size() != 1 || (*n)[0] < '0' || (*n)[0] > '3')
                return "bad slot '" + n.value_or("") + "' (0 to 3)";
            parsed.slot = (*n)[0] - '0';
        } else if (isOption(arg) && !isDefaults(arg)) {
            // --defaults looks like an option but stands for FILE, so it passes on to the next
            // branch.
            return "unknown option '" + arg + "'";
        } else if (parsed.file.empty()) {
            parsed.file = arg;
        } else {
            return "unexpected argument '" + arg + "'";
        }
    }
    if (parsed.file.empty())
        return std::string("missing FILE");
    if (parsed.pdf.empty() && parsed.html.empty())
        return std::string("give --pdf OUT or --html OUT");
    // Only --link is tied to --plc: --slot also serves without it, to pick the start address out
    // of a binary file.
    if (parsed.link && !parsed.plc)
        return std::string("--link needs --plc");
    return parsed;
}

// Local time with its distance from UTC, as in "14:30:00+02:00". A plain local QDateTime would
// print no offset in ISO form, hence the conversion to a fixed offset first.
QString reportTime() {
    const QDateTime now = QDateTime::currentDateTime();
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate).replace('T', ' ');
}

}  // namespace

int runReport(CommandContext& context) {
    auto parsed = parse(context.args);
    if (auto* message = std::get_if<std::string>(&parsed))
        return usageError(context, "report", *message);
    const ReportArguments& args = std::get<ReportArguments>(parsed);

    std::optional<ModuleConfig> config =
        isDefaults(args.file) ? startRecord() : loadRecord(context, args.file);
    // loadRecord() has already printed the reason.
    if (!config)
        return kExitFailure;

    const CommandLineApplication app(true);
    const std::string languagePath = resolveAppPaths(runningProgramPath()).languagePath;
    setLanguagePath(languagePath);  // the preview's texts come from the process-wide service
    const TextService& texts = textService();

    report::ReportInput input;
    input.config = config->persistent();
    input.source = args.file;
    input.time = reportTime().toStdString();
    // -1 stands for no slot chosen; the test below keeps it from being used as an index.
    input.slot = args.slot.value_or(-1);
    // Start addresses are taken from the record only when it came from a binary file. The test for
    // --defaults comes first, so that word is not examined as a file name.
    if (input.slot >= 0 && !isDefaults(args.file) &&
        configFileFormat(args.file) == ConfigFileFormat::binary)
        input.startAddress = config->slotBase[std::size_t(input.slot)];
    if (args.plc) {
        CommandLinePlcAccess plc;
        const std::optional<PlcSnapshot> snapshot = readPlcSnapshot(
            context, plc, texts, &plc, args.link, args.slot, history::historyPath());
        if (!snapshot)
            return kExitFailure;
        // What was read from the PLC replaces the slot and start address set above from the
        // arguments and the file.
        input.slot = snapshot->slot;
        input.startAddress = snapshot->startAddress;
        // Without --link the link text stays empty.
        input.plc =
            report::PlcFacts{args.link ? std::to_string(*args.link) : std::string(),
                             snapshot->connectionName, snapshot->plcTypeCode, snapshot->copy};
    }
    // Built once, so PDF and HTML carry the same facts and the same time.
    const report::Report document = report::buildReport(input, io::fieldTextsOf(texts));
    std::string reason;
    // The PDF comes first: if it fails, the HTML is not tried, and if the HTML fails, a PDF
    // already written stays.
    if (!args.pdf.empty() && !report::writeReportPdf(document, input.config, args.pdf, &reason))
        return fileError(context, args.pdf, reason);
    if (!args.html.empty() && !report::writeReportHtml(document, input.config, args.html, &reason))
        return fileError(context, args.html, reason);
    return kExitOk;
}

}  // namespace merix::cli
