// quillon-cli: the search engine without a window. Results go to standard
// output; messages, questions and progress go to standard error.
#include "cli/CliOptions.h"
#include "cli/CliOutput.h"
#include "cli/CliRemoval.h"
#include "engine/FileSearch.h"
#include "engine/ImageCompare.h"
#include "engine/ImageDecoder.h"
#include "engine/SearchInputCheck.h"
#include "engine/SearchPhrases.h"
#include "export/FileReplace.h"
#include "export/ResultExport.h"
#include "language/PhraseSystem.h"
#include "platform/MemoryTrim.h"
#include "platform/TextUtf.h"

#include <QCoreApplication>

#include <QString>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace {

TSearchState searchState;

extern "C" void OnSecondInterrupt(int) {
    // Ending at once leaves no time for the usual clean-up: the picture store goes first.
    imagecompare::RemoveStoreFilesNow();
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
}

extern "C" void OnInterrupt(int) {
    // A second Ctrl+C ends the program at once.
    std::signal(SIGINT, OnSecondInterrupt);
    searchState.Set(SearchState::CancelRequested);
}

// A message line for standard error: the phrases' line breaks ("\r") become
// lines, anything else that could steer the terminal (a path in the message) is escaped.
std::string ForTerminal(const std::u16string& text) {
    std::string s = platform::U16ToUtf8(text);
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
    std::string out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = s.find('\r', start);
        out += EscapedForTerminal(std::string_view(s).substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) return out;
        out += '\n';
        start = end + 1;
    }
}

// Everything the program writes to standard output goes through here: a full disk
// or a closed pipe must not pass for a finished run.
bool WriteOut(std::string_view text) {
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) return false;
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

int WriteFailed() {
    std::fprintf(stderr, "quillon-cli: the results could not be written to standard output: %s\n",
                 std::strerror(errno));
    return 1;
}

// With --quiet the image plugins' warnings (bad headers and the like) stay silent too.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// Shows the run on standard error: a live line on a terminal, the status lines at the end.
class TCliHost : public ISearchHost {
public:
    TCliHost(bool quiet) : quiet_(quiet), live_(!quiet && ::isatty(STDERR_FILENO)) {}

    void Pump() override { Refresh(false); }
    int StatusLineCount() const override { return static_cast<int>(memo_.size()); }
    void SetStatusLine(int index, const std::u16string& text) override {
        if (index < 0) return;
        if (static_cast<std::size_t>(index) >= memo_.size()) memo_.resize(static_cast<std::size_t>(index) + 1);
        memo_[static_cast<std::size_t>(index)] = text;
        Refresh(false);
    }
    void SetTitle(const std::u16string& title) override { title_ = title; }
    void LogLine(const std::u16string& text) override { log_ = text; }
    void ClearLog() override { log_.clear(); }

    void Finish() {
        if (live_) std::fputs("\r\033[K", stderr);
        if (quiet_) return;
        for (const std::u16string& line : memo_) std::fprintf(stderr, "%s\n", ForTerminal(line).c_str());
    }

private:
    void Refresh(bool force) {
        if (!live_) return;
        auto now = std::chrono::steady_clock::now();
        if (!force && now - lastDraw_ < std::chrono::milliseconds(100)) return;
        lastDraw_ = now;
        std::string line = ForTerminal(title_);
        if (!memo_.empty()) line += "  " + ForTerminal(memo_.back());
        if (!log_.empty()) line += "  " + ForTerminal(log_);
        std::fprintf(stderr, "\r\033[K%.*s", 150, line.c_str());
        std::fflush(stderr);
    }

    bool quiet_;
    bool live_;
    std::vector<std::u16string> memo_;
    std::u16string title_, log_;
    std::chrono::steady_clock::time_point lastDraw_{};
};

// --output: the file is replaced whole, names byte for byte; the old file stays when writing fails.
bool WriteResultFile(const TResultList& rows, const std::string& relBase, const TCliOptions& options) {
    if (options.format != OutputFormat::Xls)
        return ReplaceFileWhole(options.outputFile, FormatResults(rows, relBase, options.format, NameDisplay::Exact,
                                                                  options.select != SelectionKind::None));
    TXlsLosses lost;
    if (!ReplaceFileWhole(options.outputFile, XlsBytes({rows, relBase, false, {}}, &lost))) return false;
    if (lost.droppedPairs > 0 && !options.quiet)
        std::fprintf(stderr,
                     "quillon-cli: %zu pairs did not fit into the worksheet's 65535 rows and were left out; "
                     "--format=csv holds them all\n",
                     lost.droppedPairs);
    if (lost.cutCells > 0 && !options.quiet)
        std::fprintf(stderr,
                     "quillon-cli: %zu cells hold a path cut to the 255 bytes a worksheet cell takes; "
                     "--format=csv holds the paths whole\n",
                     lost.cutCells);
    return true;
}

bool Ask(const std::u16string& question, bool yes, bool quiet) {
    if (yes) return true;
    const bool interactive = ::isatty(STDIN_FILENO) && ::isatty(STDERR_FILENO);
    if (!interactive || quiet) {
        std::fprintf(stderr, "%s\n(use --yes to go on)\n", ForTerminal(question).c_str());
        return false;
    }
    std::fprintf(stderr, "%s [y/N] ", ForTerminal(question).c_str());
    std::fflush(stderr);
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y' || answer[0] == 'j' || answer[0] == 'J');
}

} // namespace

int main(int argc, char** argv) {
    KeepLargeBlocksApart();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("Quillon");
    // Messages in the system's language, from the phrases the program carries.
    LoadLanguageData(false);
    const std::string language = ChooseStartLanguage("");
    if (!language.empty()) SetProgramLanguage(language);

    std::vector<std::string> args(argv + 1, argv + argc);
    TCliOptions options;
    std::string error;
    if (!ParseCommandLine(args, options, error)) {
        // The error and how to get the full text; the whole usage would bury the error.
        std::fprintf(stderr, "quillon-cli: %s\n%.*sTry quillon-cli --help for all options.\n", error.c_str(),
                     static_cast<int>(std::strchr(CliUsage, '\n') + 1 - CliUsage), CliUsage);
        return 2;
    }
    if (options.help) return WriteOut(CliUsage) ? 0 : WriteFailed();
    if (options.quiet) qInstallMessageHandler(QuietMessages);

    if (options.filter.images && !imagedecoder::DecodersAvailable()) {
        std::fprintf(stderr, "quillon-cli: pictures cannot be decoded here (the image format plugins are missing)\n");
        return 1;
    }

    const TCheckOutcome outcome = SettleSearchInput(options.input, [&options](const std::u16string& question) {
        return Ask(question, options.yes, options.quiet);
    });
    if (outcome.kind == TCheckOutcome::Kind::Question) return 1; // not answered with yes
    if (outcome.kind == TCheckOutcome::Kind::Message) {
        std::fprintf(stderr, "%s\n", ForTerminal(outcome.text).c_str());
        return 1;
    }

    searchState.Set(SearchState::Running);
    std::signal(SIGINT, OnInterrupt);
    TCliHost host(options.quiet);
    TFileSearch search(outcome.run, options.filter, searchState, host);
    const int found = search.Execute();
    std::signal(SIGINT, SIG_DFL);
    const ResultCode code = search.Code();
    if (code == ResultCode::Cancelled) host.AddStatusLine(SearchRunText(srCancelled));
    host.Finish();
    searchState.Set(SearchState::Idle);

    if (search.OutOfMemory()) return 1;
    const NameDisplay display = ::isatty(STDOUT_FILENO) ? NameDisplay::Escaped : NameDisplay::Exact;
    TResultList rows = search.Results();
    const std::string& relBase = search.Run().relBase;
    ApplyCliSelection(rows, relBase, options);
    auto notices = [&]() {
        if (!options.quiet && found > 0 && !search.Run().base2.empty())
            std::fprintf(stderr, "%s\n%s\n", ForTerminal(SearchRunText(srTwoPathsWarning)).c_str(),
                         ForTerminal(SearchRunText(srTwoPathsWarning2)).c_str());
        if (!options.quiet && code == ResultCode::MaxReached) {
            const int32_t limit = outcome.run.options.maxDuplicates;
            std::fprintf(stderr,
                         "quillon-cli: the limit of %d duplicates was reached, there may be more; "
                         "raise it with --max=N (--max=0 for no limit)\n",
                         static_cast<int>(limit));
        }
    };
    if (options.remove) {
        if (code == ResultCode::Cancelled) return 130; // an interrupted search removes nothing
        notices();
        // A closed pipe must not end the program between two files.
        std::signal(SIGPIPE, SIG_IGN);
        std::string message;
        const int status = RemoveAndReport(rows, relBase, options, display, WriteOut, message);
        if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
        return status;
    }
    if (!options.outputFile.empty()) {
        if (!WriteResultFile(rows, relBase, options)) {
            std::fprintf(stderr, "quillon-cli: the results could not be written to %s\n",
                         EscapedForTerminal(options.outputFile).c_str());
            return 1;
        }
        notices();
        return code == ResultCode::Cancelled ? 130 : 0;
    }
    if (!WriteOut(FormatResults(rows, relBase, options.format, display, options.select != SelectionKind::None)))
        return WriteFailed();
    notices();
    return code == ResultCode::Cancelled ? 130 : 0;
}
