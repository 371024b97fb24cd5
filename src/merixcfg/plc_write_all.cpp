/*
 * Writes a plan of configuration files to many PLC slots, running the given program once per entry
 * as a separate `plc write --verify` process. runWriteAll reads the arguments and the plan and
 * resolves each entry to a link number; one bad entry stops the whole plan before a writer starts.
 * runJobs then drives the writers from a local event loop, and judge turns each exit status and
 * its messages into the entry's outcome. The batch vector is the state they share, and it must not
 * change size while writers run. The table and the exit code are made from it at the end.
 */
#include "merixcfg/plc_write_all.h"

#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "commissioning/plan.h"
#include "config/config_file.h"
#include "ioassign/field_texts.h"
#include "merixcfg/merixcfg.h"
#include "resources/message_ids.h"

namespace merix::cli {

namespace {

// A plan larger than this is no plan a person wrote.
constexpr std::size_t kPlanLimit = 1 << 20;

enum class Outcome { verified, writeFailed, differs, noConnection };

// One plan entry and what became of it. The outcome starts as writeFailed, so an entry counts as
// verified only after its writer reported success.
struct Job {
    plan::PlanEntry entry;
    uint32_t link = 0;  // the number the entry's link has on the server
    Outcome outcome = Outcome::writeFailed;
    std::string detail;    // the writer's last word when it failed
    std::string readBack;  // the differing fields the read-back found
};

int outcomeMessage(Outcome outcome) {
    switch (outcome) {
        case Outcome::verified:
            return msg::kPlanVerified;
        case Outcome::differs:
            return msg::kPlanDiffers;
        case Outcome::noConnection:
            return msg::kPlanNoConnection;
        case Outcome::writeFailed:
            break;
    }
    return msg::kPlanWriteFailed;
}

// What the writer's exit status and messages say about an entry. Its reason is its last line
// ("merixcfg plc: ..."); the status text before it names the failed step.
void judge(Job& job, int exitCode, const std::string& out, const std::string& err) {
    // Each failure of a session gives the same exit code, so the wording of the last line has to
    // tell the cases apart. "merixcfg plc: 3 field(s) differ in the PLC" gives Outcome::differs
    // with the detail "3 field(s) differ in the PLC".
    job.readBack = out;
    if (exitCode == kExitOk) {
        job.outcome = Outcome::verified;
        return;
    }
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    const std::string reason = lines.empty() ? std::string() : lines.back();
    if (reason.find("no connection") != std::string::npos)
        job.outcome = Outcome::noConnection;
    else if (reason.find("differ in the PLC") != std::string::npos)
        job.outcome = Outcome::differs;
    else
        job.outcome = Outcome::writeFailed;
    // The status text the write stopped with, when the writer printed one before its reason.
    const std::string prefix = "merixcfg plc: ";
    std::string detail = reason.starts_with(prefix) ? reason.substr(prefix.size()) : reason;
    // After a failed write the line before the reason is usually more telling. It is used unless
    // it begins with "merixcfg", as the note about a history that was not kept does.
    if (job.outcome == Outcome::writeFailed && lines.size() >= 2 &&
        !lines[lines.size() - 2].starts_with("merixcfg"))
        detail = lines[lines.size() - 2];
    // A writer that crashed without a message arrives here with code -1 and gets "exit status -1".
    job.detail = detail.empty() ? "exit status " + std::to_string(exitCode) : detail;
}

// Runs every job's writer, at most `jobs` at once, in plan order.
void runJobs(std::vector<Job>& batch, int jobs, const QString& program) {
    QEventLoop loop;
    std::size_t next = 0, running = 0;
    // Owns the processes until the function returns, so no QProcess is deleted inside its own
    // signal handler.
    std::vector<std::unique_ptr<QProcess>> processes(batch.size());
    // Fills the free places and is called again whenever a writer ends. With 3 entries and 2 jobs,
    // entries 0 and 1 start at once, and entry 2 starts when either is done. The handlers run in
    // this thread's event loop, so the counters need no lock.
    std::function<void()> startMore = [&] {
        while (running < std::size_t(jobs) && next < batch.size()) {
            const std::size_t index = next++;
            Job& job = batch[index];
            auto process = std::make_unique<QProcess>();
            QProcess* p = process.get();
            processes[index] = std::move(process);
            ++running;
            QObject::connect(p, &QProcess::finished, &loop,
                             [&, p, index](int code, QProcess::ExitStatus st) {
                                 judge(batch[index], st == QProcess::NormalExit ? code : -1,
                                       p->readAllStandardOutput().toStdString(),
                                       p->readAllStandardError().toStdString());
                                 // The order matters: the count drops first so that startMore sees
                                 // a free place, and the test for 0 comes last so that the loop
                                 // does not quit while entries still wait.
                                 --running;
                                 startMore();
                                 if (running == 0)
                                     loop.quit();
                             });
            // Connected before start(), which can report a failure to start before it returns.
            QObject::connect(p, &QProcess::errorOccurred, &loop,
                             [&, p, index](QProcess::ProcessError e) {
                                 // A crash is also followed by finished(), which does the
                                 // counting; handling it here too would lower `running` twice. A
                                 // process that failed to start sends no finished().
                                 if (e != QProcess::FailedToStart)
                                     return;
                                 batch[index].outcome = Outcome::writeFailed;
                                 batch[index].detail = "cannot start " + p->program().toStdString();
                                 --running;
                                 startMore();
                                 if (running == 0)
                                     loop.quit();
                             });
            // --verify makes exit status 0 mean that the image was read back and compared. The
            // arguments go as a list without a shell, so spaces in a file name need no quoting.
            p->start(program, {"plc", "write", "--verify", "--link", QString::number(job.link),
                               "--slot", QString::number(job.entry.slot),
                               QString::fromStdString(job.entry.file.string())});
        }
    };
    startMore();
    // If every start failed at once, `running` is already 0 and the quit() calls came before
    // exec(), where they have no effect; entering the loop would then wait forever.
    if (running > 0)
        loop.exec();
}

}  // namespace

int runWriteAll(CommandContext& context, const TextService& texts,
                const std::function<std::optional<std::vector<link::LinkDescription>>()>& links,
                const QString& program) {
    // Arguments after "write-all".
    std::optional<std::string> planPath;
    int jobs = kDefaultJobs;
    for (std::size_t i = 1; i < context.args.size(); ++i) {
        const std::string& arg = context.args[i];
        if (arg == "--jobs") {
            // A --jobs at the end of the line yields an empty value, which the digit test below
            // refuses. Two digits at most keep stoi in range.
            const std::string value = i + 1 < context.args.size() ? context.args[++i] : "";
            const bool digits = !value.empty() && value.size() <= 2 &&
                                std::all_of(value.begin(), value.end(),
                                            [](char c) { return c >= '0' && c <= '9'; });
            if (!digits || std::stoi(value) < 1 || std::stoi(value) > kMostJobs) {
                return usageError(
                    context, "plc",
                    "bad --jobs '" + value + "' (1 to " + std::to_string(kMostJobs) + ")");
            }
            jobs = std::stoi(value);
        } else if (isOption(arg)) {
            return usageError(context, "plc", "unknown option '" + arg + "'");
        } else if (!planPath) {
            planPath = arg;
        } else {
            return usageError(context, "plc", "unexpected argument '" + arg + "'");
        }
    }
    if (!planPath)
        return usageError(context, "plc", "missing PLAN file");

    std::string text;
    // Asks for one byte more than the limit: a plan of exactly 1048576 bytes passes, while one of
    // 1048577 or more shows itself as too large.
    if (const ConfigFileResult read = readFilePrefix(*planPath, kPlanLimit + 1, text); !read) {
        fileError(context, *planPath, read.reason());
        return kExitUsage;
    }
    if (text.size() > kPlanLimit) {
        fileError(context, *planPath, "larger than 1 MiB");
        return kExitUsage;
    }
    // A plan named without a folder has an empty parent path, so "." stands in: "plans/a.txt"
    // gives "plans", "a.txt" gives ".".
    const std::filesystem::path folder = std::filesystem::path(*planPath).parent_path();
    auto parsed = plan::parsePlan(text, folder.empty() ? "." : folder);
    if (const auto* error = std::get_if<plan::PlanError>(&parsed)) {
        context.err << "merixcfg plc: " << *planPath << ": line " << error->line << ": "
                    << error->message << '\n';
        return kExitUsage;
    }

    // Everything is checked before anything is written: the files load, every link exists,
    // no slot is named twice.
    const std::optional<std::vector<link::LinkDescription>> known = links();
    if (!known) {
        context.err << "merixcfg plc: the communication server cannot be reached\n";
        return kExitUsage;
    }
    std::vector<Job> batch;
    std::set<std::pair<uint32_t, int>> taken;
    bool fine = true;
    // Notes the problem and lets the loop go on, so one run reports the faults of all entries.
    const auto refuse = [&](const plan::PlanEntry& entry, const std::string& why) {
        context.err << "merixcfg plc: " << *planPath << ": line " << entry.line << ": " << why
                    << '\n';
        fine = false;
    };
    for (const plan::PlanEntry& entry : std::get<std::vector<plan::PlanEntry>>(parsed)) {
        Job job;
        job.entry = entry;
        // A linkNumber of 0 means that the plan gave the link by name.
        if (entry.linkNumber != 0) {
            if (entry.linkNumber > known->size())
                refuse(entry, "the server has no link " + entry.link);
            job.link = entry.linkNumber;
        } else {
            const auto named = std::find_if(known->begin(), known->end(),
                                            [&](const auto& l) { return l.name == entry.link; });
            if (named == known->end())
                refuse(entry, "the server has no link named \"" + entry.link + "\"");
            // Links count from 1, so the first element becomes link 1. With several links of the
            // same name the first one wins. An unknown name gets the number after the last link,
            // which is never used because the plan has been refused.
            job.link = uint32_t(named - known->begin()) + 1;
        }
        // Compares resolved numbers, so an entry that names a link and another that gives its
        // number still collide: if link 2 is called "A", both become {2, slot}.
        if (!taken.insert({job.link, entry.slot}).second)
            refuse(entry, "link " + std::to_string(job.link) + " slot " +
                              std::to_string(entry.slot) + " is named twice");
        // This record only proves that the file loads and is then dropped; the writer process
        // loads the file again.
        ModuleConfig config = startRecord();
        if (const ConfigFileResult loaded = loadConfigFile(config, entry.file); !loaded)
            refuse(entry, entry.file.string() + ": " + loaded.reason());
        batch.push_back(std::move(job));
    }
    if (!fine)
        return kExitUsage;

    runJobs(batch, jobs, program);

    const io::FieldTextSource source = io::fieldTextsOf(texts);
    std::vector<std::vector<std::string>> rows{
        {source.message(msg::kHistoryLink), source.message(msg::kHistorySlot),
         source.message(msg::kPlanFile), source.message(msg::kHistoryResult)}};
    std::size_t verified = 0;
    for (const Job& job : batch) {
        std::string linkText = std::to_string(job.link);
        if (job.link <= known->size())
            linkText += " \"" + (*known)[job.link - 1].name + "\"";
        std::string result = source.message(outcomeMessage(job.outcome));
        if (!job.detail.empty() && job.outcome != Outcome::verified)
            result += ": " + job.detail;
        rows.push_back({linkText, std::to_string(job.entry.slot), job.entry.file.string(), result});
        // Adds 1 for a verified entry and 0 for any other.
        verified += job.outcome == Outcome::verified;
    }
    std::string out = io::formatTable(rows);
    for (const Job& job : batch) {
        // The fields that differ follow the table, under the plan's own line number, since they
        // would not fit in a row.
        if (job.outcome == Outcome::differs && !job.readBack.empty()) {
            out += "line " + std::to_string(job.entry.line) + ":\n";
            std::istringstream lines(job.readBack);
            for (std::string line; std::getline(lines, line);)
                out += "    " + line + '\n';
        }
    }
    out += io::withValues(source.message(msg::kPlanSummary),
                          {std::to_string(batch.size()), std::to_string(verified)}) +
           '\n';
    context.out << out;
    // One entry that is not verified makes the whole command fail, although the others have been
    // written.
    return verified == batch.size() ? kExitOk : kExitFailure;
}

}  // namespace merix::cli
