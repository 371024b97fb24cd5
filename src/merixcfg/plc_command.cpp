// merixcfg plc status [--slot N] [--link N]
// merixcfg plc read [--slot N] [--link N] OUT
// merixcfg plc write [--slot N] [--link N] [--verify] IN
// merixcfg plc links
//
// Each connects through the communication server exactly as the program's start-up does, prints
// every status text the program would show, and closes the connection again. --link N opens the
// server's n-th link without asking; `links` lists the links with their numbers.
#include "merixcfg/plc_command.h"

#include <algorithm>
#include <optional>
#include <string>
#include <variant>

#include "commissioning/history_recorder.h"
#include "config/config_file.h"
#include "config/edit_values.h"
#include "ioassign/field_texts.h"
#include "merixcfg/merixcfg.h"
#include "merixcfg/plc_console_host.h"
#include "procedures/procedures.h"
#include "resources/dialog_template.h"
#include "resources/ids.h"

namespace merix::cli {

namespace {

// `slot` and `link` stay empty when the option is absent, so "not chosen" differs from slot 0.
// `file` is OUT for read and IN for write, and stays empty for status and links.
struct PlcArguments {
    std::string action;
    std::optional<int> slot;
    std::optional<uint32_t> link;
    bool verify = false;
    std::string file;
};

// The arguments, or the message of a usage error.
std::variant<PlcArguments, std::string> parseArguments(std::span<const std::string> args) {
    if (args.empty())
        return std::string("missing action (status, read, write or links)");
    PlcArguments parsed;
    parsed.action = args[0];
    // `links` returns before the option loop, so even `links --slot 1` is answered as an
    // unexpected argument.
    if (parsed.action == "links") {
        if (args.size() > 1)
            return "unexpected argument '" + args[1] + "'";
        return parsed;
    }
    if (parsed.action != "status" && parsed.action != "read" && parsed.action != "write") {
        return "unknown action '" + parsed.action + "'";
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--slot") {
            if (i + 1 >= args.size())
                return std::string("--slot needs a slot number 0 to 3");
            const std::string& value = args[++i];
            // The value must be exactly one character, so "12" and "-1" are refused before the
            // subtraction below turns '2' into 2.
            if (value.size() != 1 || value[0] < '0' || value[0] > '3') {
                return "bad slot '" + value + "' (0 to 3)";
            }
            parsed.slot = value[0] - '0';
        } else if (arg == "--link") {
            if (i + 1 >= args.size())
                return std::string("--link needs a link number 1, 2, ...");
            const std::string& value = args[++i];
            // Nine digits at most keep the number within uint32_t (999999999 is below 4294967295),
            // so stoul cannot overflow. Refusing a leading zero also refuses "0", which selectLink
            // would take as "let the server choose".
            const bool digits = !value.empty() && value.size() <= 9 && value[0] != '0' &&
                                std::all_of(value.begin(), value.end(),
                                            [](char c) { return c >= '0' && c <= '9'; });
            if (!digits)
                return "bad link '" + value + "' (1, 2, ... as `merixcfg plc links` numbers them)";
            parsed.link = uint32_t(std::stoul(value));
        } else if (arg == "--verify" && parsed.action == "write") {
            parsed.verify = true;
        } else if (isOption(arg)) {
            return "unknown option '" + arg + "'";
        } else if (parsed.file.empty() && parsed.action != "status") {
            parsed.file = arg;
        } else {
            return "unexpected argument '" + arg + "'";
        }
    }
    if (parsed.action != "status" && parsed.file.empty()) {
        return std::string(parsed.action == "read" ? "missing OUT file" : "missing IN file");
    }
    return parsed;
}

// A value as formatFieldValue writes it: decimal, or "0x" and hexadecimal digits.
uint32_t formattedValue(const std::string& text) {
    // Base 0 makes stoul go by the prefix: "31" and "0x1F" both give 31. A decimal text with a
    // leading zero would be taken as octal ("010" gives 8), and text without a number throws.
    return uint32_t(std::stoul(text, nullptr, 0));
}

// A caption of the main window: the language file's, else the template's.
std::string caption(const TextService& texts, int controlId) {
    return io::fieldTextsOf(texts).caption(dialog_id::kMain, controlId);
}

// One connection for the whole command, closed on every way out.
class PlcSession {
  public:
    // host_ is handed to procedures_ three times because one object serves as display, prompts and
    // scheduler.
    PlcSession(CommandContext& context, PlcAccess& plc, const TextService& texts,
               const std::optional<std::filesystem::path>& historyFile,
               std::optional<uint32_t> link)
        : context_(context),
          plc_(plc),
          texts_(texts),
          config_(startRecord()),
          // Progress and the program's status texts go to stderr; results to stdout.
          host_(context.err, [&texts](int id) { return texts.loadMessage(id); }),
          procedures_(config_, plc, host_, host_, host_,
                      [&texts](int id) { return texts.loadMessage(id); }) {
        // The recorder's callback holds `this` and procedures_ gets the recorder's address, so a
        // session has to stay where it was built: it must not be copied or moved.
        if (historyFile) {
            recorder_.emplace(
                *historyFile, io::fieldTextsOf(texts),
                [this, link] {
                    // A lost connection shows "..." as its name by the time a failed write
                    // ends: the name is the one the session connected with.
                    const std::string shown = host_.text(control::kConnectionName);
                    if (!shown.empty() && shown != "...")
                        connectionName_ = shown;
                    // Without --link the place carries an empty link text, because the number the
                    // server chose is not known here; with --link 3 it is "3".
                    return history::TransferPlace{link ? std::to_string(*link) : std::string(),
                                                  connectionName_};
                },
                [&context](const std::string& why) {
                    context.err << "merixcfg plc: the history was not kept: " << why << '\n';
                });
            procedures_.addTransferObserver(&*recorder_);
        }
    }

    // The body runs while the members still exist, so the session's connection id can be read. The
    // connection is closed only if one was opened and the link to the server still stands;
    // release() follows in either case, also after open() failed.
    ~PlcSession() {
        if (procedures_.session().connectionId != 0 && plc_.hasLink()) {
            plc_.closeConnection(procedures_.session().connectionId);
        }
        plc_.release();
    }

    // Connects and reads the chosen slot (the first with a module when none is chosen).
    bool open(std::optional<int> slot, bool fromStartValues) {
        // startupConnect also chooses a slot and reads its image, so a second read is needed only
        // when another slot was asked for. If modules sit in slots 0 and 2 and it chose 0, --slot
        // 0 reads nothing more, --slot 2 reads again and --slot 1 is refused. judge() in
        // plc_write_all.cpp looks for the words "no connection" in this message.
        if (!procedures_.startupConnect())
            return fail("no connection to a PLC with a MERIX module");
        const std::vector<int>& slots = procedures_.session().slotList;
        if (slot && *slot != config_.curSlot) {
            if (std::find(slots.begin(), slots.end(), *slot) == slots.end()) {
                return fail("slot " + std::to_string(*slot) + " holds no MERIX module");
            }
            config_.curSlot = *slot;
            // The first slot's image has already been read into the record. Going back to the
            // start values keeps anything it left there out of the file or snapshot made from the
            // second slot. A write replaces the persistent part anyway.
            if (fromStartValues)
                config_.persistent() = startRecord().persistent();
            procedures_.readModule();
        }
        if (!procedures_.session().imageRead)
            return fail("the module image could not be read");
        return true;
    }

    // Prints the texts the procedures last set on host_, so the PLC mode has to be read before
    // them. If that fails, nothing has gone to stdout yet.
    int status() {
        if (!procedures_.readPlcMode())
            return failure("the PLC mode could not be read");
        std::ostream& out = context_.out;
        out << caption(texts_, control::kSeriesCaption) << ' ' << host_.text(control::kSeries)
            << '\n'
            << caption(texts_, control::kConnectionNameCaption) << ' '
            << host_.text(control::kConnectionName) << '\n'
            << caption(texts_, control::kPlcStateCaption) << ' ' << host_.text(control::kPlcState)
            << '\n'
            << caption(texts_, control::kModulesGroup) << ':';
        for (int slot : procedures_.session().slotList)
            out << ' ' << "Slot" << slot;
        out << '\n';
        const int slot = config_.curSlot;
        // The start address captions have consecutive control ids, one per slot, so slot 2 takes
        // kStartAddressCaption0 + 2. The address itself comes from the record, not from the
        // display.
        out << caption(texts_, control::kStartAddressCaption0 + slot)
            << octal_edit::setValue(config_.slotBase[slot]) << '\n'
            << caption(texts_, control::kModuleModeCaption) << ' '
            << host_.text(control::kModuleMode) << '\n'
            << caption(texts_, control::kVersionCaption) << ' ' << host_.text(control::kVersion)
            << '\n'
            << caption(texts_, control::kScanTimeCaption) << ' ' << host_.text(control::kScanTime)
            << '\n'
            << caption(texts_, control::kMaxScanTimeCaption) << ' '
            << host_.text(control::kMaxScanTime) << '\n';
        return kExitOk;
    }

    // open() has already filled config_ from the PLC, so this only saves it. An output file is
    // therefore not touched when the connection or the read fails.
    int read(const std::string& outFile) {
        const ConfigFileResult saved = saveConfigFile(config_, outFile);
        if (!saved)
            return fileError(context_, outFile, saved.reason());
        return kExitOk;
    }

    // Replaces only the persistent part of the record, so the slot that open() chose stays in
    // force for the write. It must run after open(), whose reading would otherwise overwrite the
    // loaded values.
    int write(const ModuleConfig& loaded, bool verify) {
        config_.persistent() = loaded.persistent();
        if (!procedures_.writeModule())
            return failure("the write did not complete");
        if (!verify)
            return kExitOk;

        // Both copies are taken before readModule, which fills config_ again from the PLC. The
        // running flag belongs to the moment of the write, and the comparison needs it as it was
        // then.
        const PersistentConfig written = config_.persistent();
        const bool running = procedures_.session().plcRunning;
        if (!procedures_.readModule())
            return failure("the module image could not be read back");
        // The comparison works on the raw bytes read back, not on the record decoded from them.
        const std::vector<FieldDifference> differing =
            verifyWrittenImage(written, running, ModuleImage(procedures_.session().readBuffer));
        // The fields as the window names and shows them: the value written, then the one read.
        PersistentConfig expected = written, read = written;
        // Both records start out as the written values, so only the fields listed here can differ.
        // A field written as 5 and read back as 7 has "5" in valueA and "7" in valueB, which go to
        // `expected` and `read`. A name that no field has changes neither record.
        for (const FieldDifference& d : differing) {
            for (const ConfigField& field : configFields()) {
                if (field.name == d.name) {
                    field.write(expected, formattedValue(d.valueA));
                    field.write(read, formattedValue(d.valueB));
                }
            }
        }
        const io::FieldTextSource fieldTexts = io::fieldTextsOf(texts_);
        for (const io::ShownDifference& d : io::shownDifferences(expected, read, fieldTexts))
            context_.out << io::differenceLine(d, fieldTexts) << '\n';
        // The raw differences decide the result, not the lines printed above: a difference that
        // shows no line still fails the command. judge() in plc_write_all.cpp recognises this case
        // by the words "differ in the PLC", so the wording must stay in step with it.
        if (!differing.empty()) {
            return failure(std::to_string(differing.size()) + " field(s) differ in the PLC");
        }
        return kExitOk;
    }

    // Call it only after open() succeeded, since curSlot serves as an index here. The result holds
    // values of its own and outlives the session.
    PlcSnapshot snapshot() {
        PlcSnapshot taken;
        taken.plcTypeCode = config_.plcTypeCode;
        taken.connectionName = host_.text(control::kConnectionName);
        taken.slot = config_.curSlot;
        taken.startAddress = config_.slotBase[std::size_t(config_.curSlot)];
        taken.copy = config_.persistent();
        return taken;
    }

    // The same message as failure(), but returning false for open() where the commands return an
    // exit code.
    bool fail(const std::string& why) {
        failure(why);
        return false;
    }
    // judge() strips this exact prefix from the last line of a writer's stderr, so each reason has
    // to stay on one line that begins with it.
    int failure(const std::string& why) {
        context_.err << "merixcfg plc: " << why << '\n';
        return kExitFailure;
    }

  private:
    // Members are initialised in the order of declaration: config_ and host_ have to stay before
    // procedures_, which is given both of them in the constructor.
    CommandContext& context_;
    PlcAccess& plc_;
    const TextService& texts_;
    ModuleConfig config_;
    PlcConsoleHost host_;
    Procedures procedures_;
    std::optional<history::HistoryRecorder> recorder_;
    // The last real name the display showed, neither empty nor "..."; empty until the recorder
    // first asks while one is shown.
    std::string connectionName_;
};

// `plc links`: one line per link, "N "NAME" SERIES MODE cable in|pulled".
int listLinks(CommandContext& context, PlcServer& server, const TextService& texts) {
    // No value means the server did not answer, which is a failure. An empty list is a valid
    // answer: it prints nothing and succeeds.
    const std::optional<std::vector<link::LinkDescription>> links = server.links();
    if (!links) {
        context.err << "merixcfg plc: the communication server cannot be reached\n";
        return kExitFailure;
    }
    for (std::size_t i = 0; i < links->size(); ++i) {
        const link::LinkDescription& link = (*links)[i];
        // A type code without a series text is printed as its number, for example "type 77", so
        // that the link still gets its line.
        const std::optional<int> series = seriesMessage(link.typeCode);
        context.out << i + 1 << " \"" << link.name << "\" "
                    << (series ? texts.loadMessage(*series)
                               : "type " + std::to_string(link.typeCode))
                    << ' ' << link.mode << " cable " << (link.cablePulled ? "pulled" : "in")
                    << '\n';
    }
    return kExitOk;
}

}  // namespace

std::optional<PlcSnapshot> readPlcSnapshot(
    CommandContext& context, PlcAccess& plc, const TextService& texts, PlcServer* server,
    std::optional<uint32_t> link, std::optional<int> slot,
    const std::optional<std::filesystem::path>& historyFile) {
    // Must come before the session opens its connection. Passing 0 when no link is given also
    // clears a choice left by an earlier call.
    if (server)
        server->selectLink(link.value_or(0));
    PlcSession session(context, plc, texts, historyFile, link);
    if (!session.open(slot, true))
        return std::nullopt;
    // The snapshot is taken before the session's destructor closes the connection on return.
    return session.snapshot();
}

int runPlcOn(CommandContext& context, PlcAccess& plc, const TextService& texts, PlcServer* server,
             const std::optional<std::filesystem::path>& historyFile) {
    auto parsed = parseArguments(context.args);
    if (auto* message = std::get_if<std::string>(&parsed)) {
        return usageError(context, "plc", *message);
    }
    const PlcArguments& args = std::get<PlcArguments>(parsed);
    // Both need a server object; listLinks below dereferences `server` without a further check.
    if (!server && (args.action == "links" || args.link)) {
        return usageError(
            context, "plc",
            args.link ? "--link is not available here" : "links is not available here");
    }
    if (args.action == "links")
        return listLinks(context, *server, texts);
    if (server)
        server->selectLink(args.link.value_or(0));

    // The file is loaded, or its extension checked, before the session exists, so a bad file ends
    // the command without a connection being made.
    std::optional<ModuleConfig> loaded;
    if (args.action == "write") {
        loaded = loadRecord(context, args.file);
        if (!loaded)
            return kExitFailure;
    } else if (args.action == "read" && !configFileFormat(args.file)) {
        return fileError(context, args.file, "unknown extension (use .txt or .cfg)");
    }

    PlcSession session(context, plc, texts, historyFile, args.link);
    // Only `read` asks for the start values, because only its record ends up in a file.
    if (!session.open(args.slot, args.action == "read"))
        return kExitFailure;
    if (args.action == "status")
        return session.status();
    if (args.action == "read")
        return session.read(args.file);
    // `loaded` holds a value here: only write gets this far, and it returned above when loading
    // failed.
    return session.write(*loaded, args.verify);
}

}  // namespace merix::cli
