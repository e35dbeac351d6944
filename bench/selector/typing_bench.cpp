// One more character typed into the echo field of the main window whose configuration declares
// a million file echoes: the suggestions must show within 50 ms (median).
//
// The program writes a profile into a temporary directory at start (dresk.ini, a
// configuration of 1,000,000 filearea lines named as bench/catalogue/generate.py names them,
// a directory of one file), or takes the one --profile names (a directory holding dresk.ini,
// e.g. one that bench/startup/compare.sh wrote); it starts there as dresk does and waits
// until the main window is shown and filled. Run it on a real X server (bench/selector/run.sh
// starts an Xvfb); without a display it falls back on the offscreen platform.
//
// usage: selector_typing_bench [--profile DIR] [Google Benchmark options]
//
// - BM_TypeOneMore/<case>: the echo field holds a text typed beforehand (outside the timing,
//   the suggestions for it shown, or nothing); one key is typed with QTest::keyClick, and the
//   time runs until the suggestions' popup is shown on the display with the new rows and has
//   been painted. One keystroke an iteration: run with repetitions, the median is the figure.
//   Counter rows: the popup's rows (at most a thousand suggestions and the note below them).
// - BM_RowsContaining/<case>: the echo list model's scan for the same text alone; counter
//   rows: every match.
// - BM_FoldedScan/<case>: for comparison, memmem over a folded copy of the names (see there).
#include "app/DreskApplication.h"
#include "bench/support/IdleMoment.h"
#include "ui/echoes/EchoListModel.h"
#include "ui/main/MainWindow.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEchoes = 1'000'000;
constexpr int kPauseMs = 100;

const char* const kGroups[] = {"R50",      "FIDO", "AFTN",  "XOFCFE", "PASCAL", "LINUX", "AMIGA",
                               "NODELIST", "SOFT", "GAMES", "UTIL",   "DOC",    "MUSIC", "PICS",
                               "HAM",      "OS2",  "WIN",   "DOS",    "NET",    "BBS"};
const char* const kTopics[] = {"SRC", "BIN", "TXT",   "DIFF",    "NEWS", "INFO",  "ARC", "PATCH",
                               "DEV", "SEC", "fonts", "Drivers", "Lib",  "tools", "misc"};

// A profile in a temporary directory, removed at the end.
class Profile {
public:
    Profile() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "dresk-selector-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(2);
        }
        dir_ = tmpl;
        const std::filesystem::path files = dir_ / "files";
        std::filesystem::create_directory(files);
        std::ofstream(files / "soft.zip").put('x');

        // Names as the echo list benchmark's configuration has them: GROUP.TOPIC.N, one in
        // ten in lower case, about 3 % of the UUE. family.
        std::mt19937 random(2024);
        std::uniform_real_distribution<double> share(0, 1);
        std::ofstream cfg(dir_ / "olvane.cfg");
        cfg << "# file echo processor configuration\naddress 2:5020/9999\n";
        std::string preferred;
        for (int n = 0; n < kEchoes; ++n) {
            std::string name;
            if (share(random) < 0.03) {
                name = std::string("UUE.") + kGroups[random() % std::size(kGroups)] + "." +
                       std::to_string(n);
            } else {
                name = std::string(kGroups[random() % std::size(kGroups)]) + "." +
                       kTopics[random() % std::size(kTopics)] + "." + std::to_string(n);
                if (share(random) < 0.1)
                    for (char& c : name)
                        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                preferred = name;
            }
            cfg << "filearea " << name << " /var/spool/fido/files/" << n
                << " -p /var/spool/fido/pass\n";
        }
        std::ofstream ini(dir_ / "dresk.ini");
        ini << "[path]\nconfig=" << (dir_ / "olvane.cfg").string()
            << "\nkelto=/bin/true\nlast=" << files.string()
            << "\n\n[options]\npref_fecho=" << preferred << "\n";
    }
    ~Profile() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    Profile(const Profile&) = delete;
    Profile& operator=(const Profile&) = delete;

    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

struct Case {
    const char* name;
    const char* before; // typed beforehand, outside the timing
    char key;           // the key timed
};

// From many suggestions to one; the first opens the popup, the others change its rows.
const Case kCases[] = {
    {"first_key_r", "", 'r'},     // about half the names
    {"r50_dot", "r50", '.'},      // one group: about 5 %
    {"soft_src", "soft.sr", 'c'}, // one group and topic: about 0.3 %
    {"number", "12345", '6'},     // one name
};

dresk::MainWindow* mainform = nullptr;

QComboBox& echoField() {
    return *mainform->findChild<QComboBox*>(QStringLiteral("fileecho"));
}

QAbstractItemView& popup() {
    return *echoField().completer()->popup();
}

bool suggestionsShown() {
    QAbstractItemView& view = popup();
    return view.isVisible() && view.windowHandle() != nullptr && view.windowHandle()->isExposed() &&
           view.model() != nullptr && view.model()->rowCount() > 0;
}

// Runs the event loop until ready holds when it goes idle and what was posted by then
// (the repaint) has been handled; false after ten seconds.
bool waitUntil(const std::function<bool()>& ready) {
    QEventLoop loop;
    dresk::bench::IdleMoment moment(ready, [&loop](std::int64_t) { loop.quit(); });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return moment.isReached();
}

// The field cleared and the popup closed, then `before` typed key by key.
bool prepare(const Case& c) {
    QLineEdit& edit = *echoField().lineEdit();
    popup().hide();
    edit.clear();
    // Gone from the display too, and a pause as between two keys of a person: a popup shown
    // again while the server still reports on its closing is closed at once by the toolkit.
    if (!waitUntil([] {
            return !popup().isVisible() &&
                   (popup().windowHandle() == nullptr || !popup().windowHandle()->isExposed());
        }))
        return false;
    QTest::qWait(kPauseMs);
    QTest::keyClicks(&edit, QString::fromLatin1(c.before));
    if (*c.before == '\0')
        return true;
    if (!waitUntil(suggestionsShown))
        return false;
    QTest::qWait(kPauseMs);
    return true;
}

void BM_TypeOneMore(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    state.SetLabel(c.name);
    QLineEdit& edit = *echoField().lineEdit();
    double keyMs = 0;
    for (auto _ : state) {
        if (!prepare(c)) {
            state.SkipWithError("the suggestions for the text typed beforehand did not show");
            return;
        }
        const auto start = Clock::now();
        QTest::keyClick(&edit, c.key);
        const auto handled = Clock::now();
        const bool shown = waitUntil(suggestionsShown);
        const auto end = Clock::now();
        if (!shown) {
            QAbstractItemView& view = popup();
            const std::string why =
                "the suggestions did not show (popup visible " + std::to_string(view.isVisible()) +
                ", exposed " +
                std::to_string(view.windowHandle() != nullptr && view.windowHandle()->isExposed()) +
                ", rows " + std::to_string(view.model()->rowCount()) + ")";
            state.SkipWithError(why.c_str());
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        keyMs += std::chrono::duration<double, std::milli>(handled - start).count();
    }
    // The key's own handling (the scan, the models' resets, the popup's layout), without
    // the painting and the display's part that follow in the event loop.
    state.counters["key_ms"] = benchmark::Counter(keyMs, benchmark::Counter::kAvgIterations);
    state.counters["rows"] = popup().model()->rowCount();
}

void BM_RowsContaining(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    state.SetLabel(c.name);
    const auto* model = qobject_cast<const dresk::EchoListModel*>(echoField().model());
    const QString text = QString::fromLatin1(c.before) + QLatin1Char(c.key);
    std::size_t rows = 0;
    for (auto _ : state) {
        const std::vector<int> found = model->rowsContaining(text);
        rows = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["rows"] = double(rows);
}

// For comparison: the same scan over a copy of the shown names made once, in row order,
// folded to lower case and ended by NULs, searched with memmem as the journal window's filter
// searches its text. Names of ASCII only, as in this profile.
struct FoldedNames {
    std::string text;
    std::vector<std::uint32_t> starts; // of each row, and the end

    explicit FoldedNames(const dresk::EchoListModel& model) {
        for (int row = 0; row < model.rowCount(); ++row) {
            starts.push_back(static_cast<std::uint32_t>(text.size()));
            for (const char ch : model.name(row))
                text.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
            text.push_back('\0');
        }
        starts.push_back(static_cast<std::uint32_t>(text.size()));
    }

    std::vector<int> rowsContaining(std::string needle) const {
        for (char& ch : needle)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        std::vector<int> found;
        std::size_t from = 0;
        while (const void* hit =
                   ::memmem(text.data() + from, text.size() - from, needle.data(), needle.size())) {
            const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
            const auto next = std::upper_bound(starts.begin(), starts.end(), at);
            found.push_back(static_cast<int>(next - starts.begin() - 1));
            from = *next; // the next row
        }
        return found;
    }
};

void BM_FoldedScan(benchmark::State& state) {
    const Case& c = kCases[state.range(0)];
    state.SetLabel(c.name);
    const auto* model = qobject_cast<const dresk::EchoListModel*>(echoField().model());
    static const FoldedNames folded(*model);
    const std::string text = std::string(c.before) + c.key;
    std::size_t rows = 0;
    for (auto _ : state) {
        const std::vector<int> found = folded.rowsContaining(text);
        rows = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    if (folded.rowsContaining(text) != model->rowsContaining(QString::fromStdString(text)))
        state.SkipWithError("the folded copy finds other rows than the model");
    state.counters["rows"] = double(rows);
    state.counters["copy_MiB"] =
        double(folded.text.size() + folded.starts.size() * sizeof(std::uint32_t)) / (1 << 20);
}

void registerBenchmarks() {
    for (int i = 0; i < int(std::size(kCases)); ++i) {
        benchmark::RegisterBenchmark("BM_TypeOneMore", BM_TypeOneMore)
            ->Arg(i)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->ComputeStatistics("max", [](const std::vector<double>& v) {
                return *std::max_element(v.begin(), v.end());
            });
    }
    for (int i = 0; i < int(std::size(kCases)); ++i)
        benchmark::RegisterBenchmark("BM_RowsContaining", BM_RowsContaining)
            ->Arg(i)
            ->Unit(benchmark::kMillisecond);
    for (int i = 0; i < int(std::size(kCases)); ++i)
        benchmark::RegisterBenchmark("BM_FoldedScan", BM_FoldedScan)
            ->Arg(i)
            ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    // --profile DIR is this program's own; the rest goes to the toolkit and the benchmark.
    std::filesystem::path given;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--profile") == 0 && i + 1 < argc)
            given = argv[++i];
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr && std::getenv("DISPLAY") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    std::unique_ptr<Profile> made;
    if (given.empty()) {
        std::fprintf(stderr, "writing a profile of %d echoes\n", kEchoes);
        made = std::make_unique<Profile>();
        given = made->dir();
    }
    if (::chdir(given.c_str()) != 0) {
        std::fprintf(stderr, "%s: %s\n", given.c_str(), std::strerror(errno));
        return 2;
    }

    dresk::DreskApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    int status = 0;
    {
        dresk::Windows windows;
        mainform = windows.mainform.get();
        mainform->show();
        if (!waitUntil([] {
                return mainform->windowHandle() != nullptr &&
                       mainform->windowHandle()->isExposed() && !mainform->isLoading();
            })) {
            std::fprintf(stderr, "the main window was not filled\n");
            status = 2;
        } else {
            // As for a person typing: the window active, the field holding the focus. (Without
            // a window manager no window is active, and a popup that closes makes the
            // application inactive, which closes the next popup as soon as it shows.)
            mainform->activateWindow();
            echoField().lineEdit()->setFocus();
            if (!QTest::qWaitForWindowActive(mainform))
                std::fprintf(stderr, "the main window did not become active\n");
            std::fprintf(stderr, "%d echoes in the selector\n", echoField().count());
            registerBenchmarks();
            benchmark::RunSpecifiedBenchmarks();
        }
        mainform = nullptr;
    }
    benchmark::Shutdown();
    return status;
}
