// The journal window with 100,000 lines: opening it must show its rows within 300 ms, and
// each key typed into its filter must answer at once. A proxy model filtering the same rows
// through their decoded texts is timed beside it, as the plain way to the same result.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>

#include "journal/JournalEntry.h"
#include "profile/Profile.h"
#include "text/CodePages.h"
#include "ui/common/SettingsStore.h"
#include "ui/echoes/EchoSelector.h"
#include "ui/journal/JournalWindow.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLines = 100000;

const char* const kEchoes[] = {"R50.SOFT",  "R50.NODELIST",      "FIDO.DOCS",
                               "XOFCELIST", "SU.HAMRADIO.FILES", "R50.UTILS"};

enum Ansi { Utf8 = 0, Cp1251 = 1 };

const char* ansiName(Ansi ansi) {
    return ansi == Cp1251 ? "CP1251" : "";
}

// The entry of line i: a profile's long history, mostly sends, one in twenty failed, a third
// of the descriptions in Russian (in the "ANSI" code page, as the send wrote them).
dresk::JournalEntry entry(int i, Ansi ansi) {
    dresk::JournalEntry e;
    char when[32];
    std::snprintf(when, sizeof when, "2024-%02d-%02d %02d:%02d:%02d", i % 12 + 1, i % 28 + 1,
                  i % 24, i % 60, (i * 7) % 60);
    e.when = when;
    e.outcome = i % 20 == 0 ? dresk::Outcome::Failed : dresk::Outcome::Sent;
    if (e.outcome == dresk::Outcome::Failed)
        e.reason = "exit status 2";
    e.echo = kEchoes[i % 6];
    e.path = "/home/sysop/fido/outbound/" + std::string(kEchoes[(i / 7) % 6]) + "/file" +
             std::to_string(i) + ".zip";
    e.size = static_cast<std::uint64_t>(i) * 7919 % 50000000;
    e.crc = static_cast<std::uint32_t>(i) * 2654435761u;
    e.deleted = i % 3 == 0;
    if (i % 3 == 1) {
        const std::string russian =
            "Еженедельный выпуск утилит номер " + std::to_string(i) + ", исправления";
        e.description = ansi == Cp1251
                            ? dresk::convertCodePage(russian, "UTF-8", "CP1251").value_or("")
                            : russian;
    } else {
        e.description = "Weekly release number " + std::to_string(i) +
                        (i % 10 == 0 ? ":\tnew tools, fixes\\notes" : " of the utilities");
    }
    return e;
}

// Journals of kLines lines in a temporary directory for the whole run, one per code page.
class Journals {
public:
    Journals() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "dresk-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        dir_ = tmpl;
        for (const Ansi ansi : {Utf8, Cp1251}) {
            std::string text;
            for (int i = 0; i < kLines; ++i)
                text += dresk::formatLine(entry(i, ansi));
            std::ofstream(path(ansi), std::ios::binary) << text;
        }
    }
    ~Journals() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string path(Ansi ansi) const {
        return (dir_ / (ansi == Cp1251 ? "cp1251.log" : "utf8.log")).string();
    }
    dresk::SettingsStore& settings() {
        if (!settings_)
            settings_ = std::make_unique<dresk::SettingsStore>(dresk::Profile::open(dir_.string()));
        return *settings_;
    }

private:
    std::filesystem::path dir_;
    std::unique_ptr<dresk::SettingsStore> settings_;
};

Journals& journals() {
    static Journals instance;
    return instance;
}

// The decoder the main window hands over.
dresk::TextDecoder decoder(Ansi ansi) {
    return [pages = dresk::CodePages::create(ansiName(ansi), "")](std::string_view bytes) {
        return dresk::fromAnsi(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())),
                               pages);
    };
}

// Notes when the view paints its rows.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QTableView* view) : view_(view) {
        view->viewport()->installEventFilter(this);
    }
    void reset() { painted_ = false; }
    bool paintedRows() const { return painted_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && view_->model()->rowCount() > 0)
            painted_ = true;
        return QObject::eventFilter(watched, event);
    }

private:
    QTableView* view_;
    bool painted_ = false;
};

// Sleeps in the event loop between events, leaving the processor to the reading thread.
template <typename Done> void runEventsUntil(Done done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Bytes the program has allocated and not freed, in all threads' arenas.
double heapMiB() {
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// From making the window to its first paint that shows rows: the read on the worker, the
// search text, handing both over, the view's reset and paint.
void BM_OpenJournalWindow(benchmark::State& state) {
    const auto ansi = static_cast<Ansi>(state.range(0));
    const std::string path = journals().path(ansi);
    std::size_t rows = 0;
    double heapOpen = 0;
    for (auto _ : state) {
        const double heapBefore = heapMiB();
        const auto begin = Clock::now();
        dresk::JournalWindow window(path, journals().settings(), decoder(ansi));
        auto* view = window.findChild<QTableView*>(QStringLiteral("entries"));
        PaintWatch watch(view);
        window.show();
        runEventsUntil([&] { return !window.isLoading() && watch.paintedRows(); });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        heapOpen = heapMiB() - heapBefore;
        rows = static_cast<std::size_t>(window.model().rowCount());
        if (rows != kLines) {
            state.SkipWithError("the window did not show every line");
            break;
        }
    }
    state.counters["rows"] = static_cast<double>(rows);
    // What the open window holds: the history, its search text, the widgets.
    state.counters["heap_MiB"] = heapOpen;
}
BENCHMARK(BM_OpenJournalWindow)
    ->ArgName("cp1251")
    ->Arg(Utf8)
    ->Arg(Cp1251)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The part of the opening spent on the worker after the read: the shown texts of every
// entry, decoded where need be and folded into the search text.
void BM_BuildSearchText(benchmark::State& state) {
    const auto ansi = static_cast<Ansi>(state.range(0));
    const dresk::JournalModel model(decoder(ansi));
    const dresk::SendHistory history = dresk::SendHistory::read(journals().path(ansi));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto search = dresk::JournalSearchText::build(history, model.texts());
        bytes = search->bytes();
        benchmark::DoNotOptimize(search);
    }
    state.counters["search_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_BuildSearchText)
    ->ArgName("cp1251")
    ->Arg(Utf8)
    ->Arg(Cp1251)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

struct Keystroke {
    const char* before; // in the filter already
    char32_t typed;     // the key
};

// 0: the last letter of an echo name, which is also a folder of the paths (28,572 rows
// stay); 1: the last letter of a Russian word (a third stay); 2: a first digit (97,346 stay);
// 3: the last digit of a file name (one stays).
const Keystroke kKeystrokes[] = {
    {"r50.sof", U't'}, {"выпус", U'к'}, {"", U'1'}, {"file4242", U'7'}};

void typeKey(QLineEdit* field, char32_t key) {
    const QString text = QString::fromUcs4(&key, 1);
    QKeyEvent press(QEvent::KeyPress, Qt::Key(text.toUpper().at(0).unicode()), Qt::NoModifier,
                    text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key(text.toUpper().at(0).unicode()), Qt::NoModifier,
                      text);
    QApplication::sendEvent(field, &release);
}

// One key typed into the filter of the open window, until the view has painted the rows
// that stay.
void BM_FilterKeystroke(benchmark::State& state) {
    const Keystroke& key = kKeystrokes[state.range(0)];
    dresk::JournalWindow window(journals().path(Utf8), journals().settings(), decoder(Utf8));
    auto* view = window.findChild<QTableView*>(QStringLiteral("entries"));
    auto* field = window.findChild<QLineEdit*>(QStringLiteral("filter"));
    PaintWatch watch(view);
    window.show();
    runEventsUntil([&] { return !window.isLoading() && watch.paintedRows(); });
    field->setFocus();
    int shown = 0;
    for (auto _ : state) {
        field->setText(QString::fromUtf8(key.before));
        QCoreApplication::processEvents();
        watch.reset();
        const auto begin = Clock::now();
        typeKey(field, key.typed);
        runEventsUntil([&] { return watch.paintedRows(); });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        shown = window.model().rowCount();
    }
    state.counters["rows_shown"] = shown;
}
BENCHMARK(BM_FilterKeystroke)
    ->ArgName("key")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The same key through a QSortFilterProxyModel over the same model, unfiltered, matching the
// decoded texts of every column without regard to case: the filter the window does not use.
void BM_ProxyFilterKeystroke(benchmark::State& state) {
    const Keystroke& key = kKeystrokes[state.range(0)];
    dresk::JournalModel model(decoder(Utf8));
    model.setJournal(dresk::JournalData::read(journals().path(Utf8), model.texts()));
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterKeyColumn(-1);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QString typed = QString::fromUtf8(key.before);
    const char32_t added = key.typed;
    typed += QString::fromUcs4(&added, 1);
    int shown = 0;
    for (auto _ : state) {
        proxy.setFilterFixedString(QString::fromUtf8(key.before));
        const auto begin = Clock::now();
        proxy.setFilterFixedString(typed);
        shown = proxy.rowCount();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
    }
    state.counters["rows_shown"] = shown;
}
BENCHMARK(BM_ProxyFilterKeystroke)
    ->ArgName("key")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
