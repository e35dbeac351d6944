/*
 * Carries out one dresk-hatch command and turns its result into an exit status. runHatch reads the
 * setup, then either lists echoes or sends. A send first settles the echo's name, builds a plan
 * from the profile's defaults and the options, and gives it to performSend or rehearseSend. The
 * report that comes back is rendered twice: Results makes the lines or JSON for standard output,
 * and tellWhatHappened puts the exceptions on standard error. Echo names are kept in the ANSI code
 * page and converted where they are typed or shown.
 */
#include "cli/HatchRun.h"

#include "base/Io.h"

#include "base/Paths.h"
#include "catalogue/EchoLookup.h"
#include "cli/HatchSetup.h"
#include "cli/TerminalProgress.h"
#include "cli/TextFormats.h"
#include "send/ReportText.h"
#include "send/Send.h"
#include "text/CodePages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dresk {

namespace {

// At most this much of the processor's last output goes into a message, as in the window.
constexpr std::size_t kOutputInMessage = 400;
constexpr std::size_t kSuggestions = 5;

void print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
}

int listEchoes(const HatchOptions& options, const Setup& setup) {
    const EchoLookup lookup(setup.echoes, setup.pages());
    const std::optional<std::string> text = typedAsAnsi(setup, options.listed);
    // No echo name can match such a text, so the list is empty and the command still succeeds.
    if (!text)
        return exitstatus::kSent;
    std::string out;
    for (std::size_t index : lookup.offered(*text))
        out += shown(setup, lookup.list()[index]) + "\n";
    print(out);
    return exitstatus::kSent;
}

// The declared echo options.echo names, in the configuration's spelling; or what the
// configuration has instead, said.
std::optional<std::string> chooseEcho(const HatchOptions& options, const Setup& setup) {
    const EchoLookup lookup(setup.echoes, setup.pages());
    const std::optional<std::string> typed = typedAsAnsi(setup, options.echo);
    // Text that does not convert to the code page gets an empty choice and so ends in the not
    // declared message below, like any unknown name.
    const EchoChoice choice = typed ? lookup.choose(*typed) : EchoChoice{};
    if (choice.index)
        return std::string(lookup.list()[*choice.index]);
    const auto names = [&](const std::vector<std::size_t>& indices) {
        std::string text;
        for (std::size_t index : indices) {
            if (!text.empty())
                text += ", ";
            text += shown(setup, lookup.list()[index]);
        }
        return text;
    };
    // Tested before the not declared message, which would be untrue here: the names exist, but
    // what was typed does not settle which one is meant.
    if (!choice.alike.empty()) {
        say("the echo " + options.echo + " is ambiguous: the configuration declares " +
            names(choice.alike) + ", which differ only in letter case; name one as it is spelt");
        return std::nullopt;
    }
    say("the echo " + options.echo + " is not declared in " + setup.profile.settings().configPath);
    const std::vector<std::size_t> closest =
        typed ? lookup.closest(*typed, kSuggestions) : std::vector<std::size_t>{};
    if (!closest.empty())
        say("echoes by a similar name: " + names(closest));
    else if (lookup.list().empty())
        say("the configuration declares no echo at all");
    else
        say("dresk-hatch --list-echoes shows the echoes it declares");
    return std::nullopt;
}

// utf8 must not be empty, because its first byte is read when it is not exactly one valid
// character; tellWhatHappened tests for that before it calls.
std::string unicodeName(std::string_view utf8) {
    // A character as "€ (U+20AC)", so that it can be told even where it cannot be shown.
    const Utf8Character c = readUtf8(utf8, 0);
    if (!c.valid || c.length != utf8.size()) {
        char byte[8];
        // The cast keeps a byte such as 0xE9 from being widened as a negative char, which would
        // print as 0xFFFFFFE9.
        std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(utf8[0]));
        return std::string("the byte ") + byte;
    }
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c.codePoint));
    return "\"" + std::string(utf8) + "\" (" + code + ")";
}

// Whether file went into the echo before and so kept the whole send from running.
bool heldBack(const FileReport& file, const SendReport& report) {
    // A file without an earlier run can be in the same held back send; it is NotRun too, but it
    // fails the first test and is called not-sent.
    return file.earlier && file.outcome == FileOutcome::NotRun &&
           report.ending == SendEnding::HeldBack;
}

// What to call a file's outcome, in the output and in JSON.
std::string_view outcomeWord(const FileReport& file, const SendReport& report, bool dryRun) {
    switch (file.outcome) {
    case FileOutcome::Sent:
        return "sent";
    case FileOutcome::Failed:
        return "failed";
    case FileOutcome::Cancelled:
        return "cancelled";
    case FileOutcome::Stopped:
        return "stopped";
    case FileOutcome::Refused:
        return "refused";
    case FileOutcome::Skipped:
        return "skipped";
    case FileOutcome::NotRun:
        break;
    }
    // A rehearsal that did not end in Ran does not use this word: its files that did not run are
    // held-back or not-sent, as in a real send.
    if (dryRun && report.ending == SendEnding::Ran)
        return "dry-run";
    if (heldBack(file, report))
        return "held-back";
    return "not-sent";
}

// Renders a finished report for standard output and supplies the reasons for the messages. It
// keeps references to options, setup, plan and report, which must all outlive it.
class Results {
public:
    Results(const HatchOptions& options, const Setup& setup, const SendPlan& plan,
            const SendReport& report, bool quitting)
        : options_(options), setup_(setup), plan_(plan), report_(report), quitting_(quitting) {}

    std::string reason(const FileReport& file) const {
        return fileReason(file, report_, quitting_);
    }

    // Outcome, echo and path, parted by single spaces. The path has its line breaks escaped, so a
    // file name with a line feed in it does not split the record.
    std::string plainLine(const FileReport& file) const {
        return std::string(outcomeWord(file, report_, options_.dryRun)) + " " +
               shown(setup_, plan_.echo) + " " + lineField(file.path) + "\n";
    }

    // One object on one line. The keys from outcome to deleted are always there, except
    // path_base64; earlier, output and argv appear only where they apply.
    std::string jsonLine(const FileReport& file) const {
        std::string line =
            "{\"outcome\":" + jsonString(outcomeWord(file, report_, options_.dryRun));
        line += ",\"echo\":" + jsonString(utf8(plan_.echo));
        line += ",\"path\":" + jsonString(pathText(file.path));
        // The path text above is decoded or repaired in this case and may not lead back to the
        // file, so the exact bytes go beside it.
        if (!isValidUtf8(file.path))
            line += ",\"path_base64\":\"" + base64(file.path) + "\"";
        // Null, not 0, where the sum was not read, so that a reader can tell this from an empty
        // file. The checksum is a string padded to eight digits: 0x1A2B becomes 00001A2B.
        if (file.sumRead) {
            char crc[16];
            std::snprintf(crc, sizeof crc, "%08X", static_cast<unsigned>(file.crc));
            line += ",\"size\":" + std::to_string(file.size) + ",\"crc32\":\"" + crc + "\"";
        } else {
            line += ",\"size\":null,\"crc32\":null";
        }
        line += ",\"description\":" + jsonString(utf8(file.description));
        line += ",\"reason\":" + jsonString(reason(file));
        line += std::string(",\"deleted\":") + (file.deleted ? "true" : "false");
        if (file.earlier) {
            line += ",\"earlier\":" + jsonString(file.earlier->when);
            if (file.earlier->unknown)
                line += ",\"earlier_unknown\":true";
        }
        if (file.ran && !file.run.succeeded())
            line += ",\"output\":" + jsonString(file.run.outputTail);
        if (options_.dryRun && !file.argv.empty()) {
            bool exact = true;
            line += ",\"argv\":[";
            for (std::size_t i = 0; i < file.argv.size(); ++i) {
                if (i > 0)
                    line += ',';
                line += jsonString(file.argv[i]);
                exact = exact && isValidUtf8(file.argv[i]);
            }
            line += "]";
            // One word that is not UTF-8 is enough to add the whole list again in base64, so that
            // both arrays have the same length and a word is found at the same index in each.
            if (!exact) {
                line += ",\"argv_base64\":[";
                for (std::size_t i = 0; i < file.argv.size(); ++i) {
                    if (i > 0)
                        line += ',';
                    line += '"' + base64(file.argv[i]) + '"';
                }
                line += "]";
            }
        }
        return line + "}\n";
    }

    // What goes to standard output: a line or a JSON object for every file, or for a
    // rehearsal without --json the command of every file that would run.
    std::string output() const {
        std::string out;
        // JSON is tested first, so it gives an object for every file in a rehearsal too. Without
        // it a rehearsal that was refused or held back prints no command, and neither does a file
        // with an empty argv.
        for (const FileReport& file : report_.files) {
            if (options_.json)
                out += jsonLine(file);
            else if (!options_.dryRun)
                out += plainLine(file);
            else if (report_.ending == SendEnding::Ran && !file.argv.empty())
                out += shellLine(file.argv) + "\n";
        }
        return out;
    }

private:
    // Bytes that do not convert are passed on as they are; jsonString then replaces what is not
    // UTF-8, so the line still parses.
    std::string utf8(std::string_view ansi) const {
        return setup_.pages().ansiToUtf8(ansi).value_or(std::string(ansi));
    }
    // A path as text: decoded from the file system's code set where that is not UTF-8.
    std::string pathText(const std::string& path) const {
        if (isValidUtf8(path))
            return path;
        return convertCodePage(path, setup_.pages().fileSystemName(), "UTF-8").value_or(path);
    }

    const HatchOptions& options_;
    const Setup& setup_;
    const SendPlan& plan_;
    const SendReport& report_;
    bool quitting_;
};

// The last lines of a processor's output, indented, for a message.
std::string outputForMessage(const std::string& tail) {
    std::string_view text = tail;
    // Done before the length is measured, so that blank lines at the end do not use up the room,
    // and output of nothing but blanks gives no lines.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.remove_suffix(1);
    if (text.size() > kOutputInMessage) {
        // The cut may fall inside a line, so what stands before the first line feed is dropped as
        // well. Of 1000 bytes the last 400 are taken; with a line feed at position 30 of these,
        // 369 remain. Without a line feed all 400 stay.
        text = text.substr(text.size() - kOutputInMessage);
        if (const std::size_t lineEnd = text.find('\n'); lineEnd != std::string_view::npos)
            text.remove_prefix(lineEnd + 1);
    }
    std::string out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        out += "    " + std::string(text.substr(0, end)) + "\n";
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return out;
}

// Says on standard error what became of the files that did not simply go.
void tellWhatHappened(const HatchOptions& options, const Setup& setup, const SendPlan& plan,
                      const SendReport& report, const Results& results) {
    const std::string echo = shown(setup, plan.echo);
    if (report.ending == SendEnding::Refused) {
        const SendRefusal& refusal = *report.refusal;
        switch (refusal.kind) {
        case SendRefusal::Kind::DescriptionNotInCodePage: {
            say("the description cannot be written in the code page " + refusal.codePage +
                (refusal.character.empty() ? std::string()
                                           : ": it has no " + unicodeName(refusal.character)) +
                "; nothing was sent");
            break;
        }
        case SendRefusal::Kind::PathNotInCodePage:
            say("the path " + refusal.path + " cannot be written in the code page " +
                refusal.codePage + ", in which the processor is given it; nothing was sent");
            break;
        case SendRefusal::Kind::NotARegularFile:
            say(refusal.path +
                (refusal.error != 0 ? ": " + errorText(refusal.error)
                                    : std::string(" is not a regular file")) +
                "; nothing was sent");
            break;
        }
    }
    std::size_t held = 0;
    for (const FileReport& file : report.files) {
        if (file.earlier) {
            // Holds how the sentence ends and also decides whether it is said. It stays empty
            // when, say, the send was cancelled before an unskipped file ran; such a file gets no
            // message here.
            std::string then;
            if (heldBack(file, report))
                ++held;
            else if (file.outcome == FileOutcome::Skipped)
                then = "; left out";
            else if (report.ending == SendEnding::Ran)
                then = options.dryRun ? "; it would go again" : "; it went again";
            if (heldBack(file, report) || !then.empty()) {
                std::string from;
                if (file.earlier->path != file.path)
                    from = " (from " + file.earlier->path + ")";
                if (file.earlier->unknown)
                    say("a run of " + file.path + " into " + echo + " started on " +
                        file.earlier->when + from +
                        " and the journal has no outcome of it (dresk was stopped during "
                        "it); it may have been sent" +
                        then);
                else
                    say(file.path + " went into " + echo + " on " + file.earlier->when + from +
                        then);
            }
        }
        if (file.ran && !file.run.succeeded()) {
            // Written in one piece, not through say, because the indented output follows on lines
            // of its own that already end in a line feed.
            std::string text = "dresk-hatch: " + file.path + ": " + results.reason(file) + "\n";
            text += outputForMessage(file.run.outputTail);
            std::fwrite(text.data(), 1, text.size(), stderr);
        }
        if (file.deleteError != 0)
            say(file.path + " was sent, but could not be deleted: " + errorText(file.deleteError));
    }
    if (held > 0)
        say(std::string(options.dryRun ? "nothing would be sent: " : "nothing was sent: ") +
            std::to_string(held) + " of the files went into " + echo +
            " before; --again sends them anyway, --skip-sent sends the others");
    if (report.journalError != 0)
        say("the journal " + plan.journalPath +
            " could not be written: " + errorText(report.journalError));
}

int send(const HatchOptions& options, const Setup& setup, SendControl& control) {
    const std::optional<std::string> echo = chooseEcho(options, setup);
    if (!echo)
        return exitstatus::kUsage;

    SendPlan plan = basePlan(setup);
    plan.echo = *echo;
    if (options.description) {
        const std::optional<std::string> typed =
            convertCodePage(*options.description, setup.terminalCodeSet, "UTF-8");
        // Converted or not (a UTF-8 terminal), what goes on must be text.
        if (!typed || !isValidUtf8(*typed)) {
            say("the description is not text in the terminal's code set " + setup.terminalCodeSet +
                "; nothing was sent");
            return exitstatus::kUsage;
        }
        plan.typedDescription = *typed;
    }
    // Full paths, as the window gives them: for the journal, and for the processor, which
    // runs in the same directory anyway. The names' own bytes stay as they are.
    for (const std::string& file : options.files)
        plan.files.push_back(absolutePath(file));
    plan.deleteAfterSend = options.deleteAfterSend;
    plan.ownDescriptions = options.ownDescriptions;
    // The guard is always asked here: the options are its answer.
    plan.guard = true;

    FixedAnswer answer(options.earlierSends);
    SendReport report;
    {
        // Lives in a block of its own so that its destructor takes the progress line off the
        // terminal before results and messages are written; otherwise they would run on from it.
        TerminalProgress progress(kStandardError);
        report = options.dryRun ? rehearseSend(plan, answer, progress, control)
                                : performSend(plan, answer, progress, control);
    }
    // Read once, after the send, so that the JSON and the messages give the same reason even if a
    // signal comes while they are written.
    const bool quitting = control.stoppingNow();
    const Results results(options, setup, plan, report, quitting);
    print(results.output());
    // Standard output may be buffered while standard error is not; without the flush the messages
    // could come before the results where both go to the same place.
    std::fflush(stdout);
    tellWhatHappened(options, setup, plan, report, results);

    // A signal's status, which takes precedence, is the caller's to give.
    switch (report.ending) {
    case SendEnding::Refused:
        return exitstatus::kUsage;
    case SendEnding::HeldBack:
    case SendEnding::Cancelled:
        return exitstatus::kHeldBack;
    case SendEnding::NothingToSend: // every file left out, as asked
        return exitstatus::kSent;
    case SendEnding::Ran:
        break;
    }
    // Only an ending of Ran gets here. A rehearsal then succeeds in any case, while a real send
    // also needs report.allSent() to return 0.
    return options.dryRun || report.allSent() ? exitstatus::kSent : exitstatus::kFailed;
}

} // namespace

int runHatch(const HatchOptions& options, SendControl& control) {
    const bool sending = options.mode == HatchOptions::Mode::Send;
    // Listing passes false, so it does not ask for the processor, which only a send needs. When
    // nothing comes back, readSetup has already said why.
    const std::optional<Setup> setup = readSetup(options, sending);
    if (!setup)
        return exitstatus::kUsage;
    return sending ? send(options, *setup, control) : listEchoes(options, *setup);
}

} // namespace dresk
