// Reading a journal of 100,000 lines must take less than 100 ms, since the duplicate guard
// reads it before every send; and looking the files of a send up in it must cost little
// beside that.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/Paths.h"
#include "journal/DuplicateGuard.h"
#include "journal/SendHistory.h"

namespace {

constexpr int kLines = 100000;

const char* const kEchoes[] = {"R50.SOFT",  "R50.NODELIST",      "FIDO.DOCS",
                               "XOFCELIST", "SU.HAMRADIO.FILES", "R50.UTILS"};

// The entry of line i: a profile's long history, mostly sends, some with escapes.
dresk::JournalEntry entry(int i) {
    dresk::JournalEntry e;
    e.when = "2024-" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "-" +
             std::to_string(10 + i % 18) + " 12:" + std::to_string(10 + i % 50) + ":" +
             std::to_string(10 + i % 50);
    e.outcome = i % 20 == 0 ? dresk::Outcome::Failed : dresk::Outcome::Sent;
    if (e.outcome == dresk::Outcome::Failed)
        e.reason = "exit status 2";
    e.echo = kEchoes[i % 6];
    e.path = "/home/sysop/fido/outbound/" + std::string(kEchoes[(i / 7) % 6]) + "/file" +
             std::to_string(i) + ".zip";
    e.size = static_cast<std::uint64_t>(i) * 7919 % 50000000;
    e.crc = static_cast<std::uint32_t>(i) * 2654435761u;
    e.deleted = i % 3 == 0;
    e.description = "Weekly release number " + std::to_string(i) +
                    (i % 10 == 0 ? ":\tnew tools, fixes\\notes" : " of the utilities collection");
    return e;
}

// A journal of kLines lines in a temporary directory for the whole run.
class Journal {
public:
    Journal() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "dresk-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        dir_ = tmpl;
        std::string text;
        for (int i = 0; i < kLines; ++i)
            text += dresk::formatLine(entry(i));
        std::ofstream(path(), std::ios::binary) << text;
        bytes_ = text.size();
    }
    ~Journal() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    std::string path() const { return (dir_ / "dresk.log").string(); }
    std::size_t bytes() const { return bytes_; }

private:
    std::filesystem::path dir_;
    std::size_t bytes_ = 0;
};

const Journal& journal() {
    static const Journal instance;
    return instance;
}

void BM_ReadJournal(benchmark::State& state) {
    const std::string path = journal().path();
    for (auto _ : state) {
        const dresk::SendHistory history = dresk::SendHistory::read(path);
        if (history.size() != kLines || history.skippedLines() != 0) {
            state.SkipWithError("the journal did not read back whole");
            break;
        }
        benchmark::DoNotOptimize(history);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * journal().bytes()));
    state.counters["lines"] = kLines;
    state.counters["file_MiB"] = static_cast<double>(journal().bytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ReadJournal)->Unit(benchmark::kMillisecond)->UseRealTime();

// A send of 50 files into one echo, half of which went there before.
void BM_FindEarlierSends(benchmark::State& state) {
    const dresk::SendHistory history = dresk::SendHistory::read(journal().path());
    std::vector<dresk::GuardTarget> targets;
    for (int t = 0; t < 50; ++t) {
        const dresk::JournalEntry e = entry(t % 2 ? 6 * t : 6 * t + 1);
        targets.push_back({"/elsewhere/" + std::string(dresk::fileNameOf(e.path)), e.size,
                           t % 2 ? e.crc : e.crc + 1});
    }
    for (auto _ : state) {
        const auto found = dresk::findEarlierSends(history, kEchoes[0], targets);
        if (found.size() != 25) {
            state.SkipWithError("the guard did not find the earlier sends");
            break;
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindEarlierSends)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
