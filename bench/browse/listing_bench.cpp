// What listing a directory of 100,000 files costs: reading it, folding the names, filtering
// and sorting them, against the bare readdir loop that any listing has to do.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <unordered_set>
#include <vector>

#include "browse/DirectoryListing.h"

namespace {

constexpr std::size_t kFiles = 100000;

// Names as a file echo area gathers them: nodelists and their diffs, 8.3 upper-case archives,
// mixed case and extensions, some Cyrillic (UTF-8), some in CP866 that the locale cannot read,
// a few hidden ones.
std::vector<std::string> makeNames() {
    static const std::vector<std::string> stems = {
        "nodelist", "nodediff", "pointlst", "setup",      "readme",  "file_id",
        "fidonews", "photo",    "scan",     "report",     "backup",  "linux-kernel",
        "dosutils", "qwk",      "tosser",   "editor",     "bbslist", "mirror",
        "patch",    "release",  "Отчёт",    "обновление", "архив"};
    static const std::vector<std::string> cp866 = {"\x8F\xE0\xA8\xA2\xA5\xE2",
                                                   "\xA0\xE0\xE5\xA8\xA2", "\x8E\xE2\xE7\xA5\xE2"};
    static const std::vector<std::string> extensions = {
        "zip", "rar",  "arj", "lha", "7z",  "tar.gz", "tgz", "txt", "diz", "doc", "pdf",
        "jpg", "jpeg", "png", "gif", "exe", "com",    "bin", "iso", "tic", "lst", "nfo"};
    std::mt19937 random(2024);
    auto pick = [&random](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    auto upper = [](std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return s;
    };
    std::unordered_set<std::string> seen;
    std::vector<std::string> names;
    for (std::size_t n = 0; names.size() < kFiles; ++n) {
        const double kind = std::uniform_real_distribution<double>(0, 1)(random);
        std::string name;
        if (kind < 0.15)
            name = pick({"NODELIST", "NODEDIFF", "nodelist", "nodediff"}) + "." +
                   pick({"A", "Z", "0", "1", "2", "3"}) + std::to_string(n % 100);
        else if (kind < 0.20)
            name = upper(pick(stems).substr(0, 4)) + std::to_string(n % 10000) + "." +
                   upper(pick(extensions));
        else if (kind < 0.22)
            name = pick(cp866) + "_" + std::to_string(n) + "." + pick(extensions);
        else {
            std::string stem = pick(stems);
            if (kind < 0.40)
                stem = upper(stem);
            else if (kind < 0.50)
                stem[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(stem[0])));
            name = stem + "-" + std::to_string(n) + "." + pick(extensions);
        }
        if (kind > 0.99)
            name = "." + name;
        if (seen.insert(name).second)
            names.push_back(std::move(name));
    }
    return names;
}

// The directory, made once for the whole run and removed at its end.
class Fixture {
public:
    Fixture() {
        if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr)
            throw std::runtime_error("no C.UTF-8 locale");
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "dresk-browse-bench-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        dir = tmpl;
        names = makeNames();
        for (const std::string& name : names) {
            const int fd = ::open((dir + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644);
            if (fd < 0)
                throw std::runtime_error("cannot create " + name);
            ::close(fd);
        }
        for (const char* sub : {"incoming", "outgoing", "tmp", ".trash", "Archive"})
            std::filesystem::create_directory(dir + "/" + sub);
    }
    ~Fixture() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }

    std::string dir;
    std::vector<std::string> names;
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

// The floor: every entry read, directories left out, names copied; no order, no mask.
void BM_ReaddirOnly(benchmark::State& state) {
    const std::string& dir = fixture().dir;
    for (auto _ : state) {
        std::vector<std::string> names;
        DIR* handle = ::opendir(dir.c_str());
        while (const dirent* entry = ::readdir(handle))
            if (entry->d_type != DT_DIR)
                names.emplace_back(entry->d_name);
        ::closedir(handle);
        benchmark::DoNotOptimize(names.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFiles));
}
BENCHMARK(BM_ReaddirOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListDirectory(benchmark::State& state, const char* mask) {
    const std::string& dir = fixture().dir;
    const dresk::FileMask fileMask(mask);
    std::size_t listed = 0;
    for (auto _ : state) {
        const std::vector<std::string> names = dresk::listDirectory(dir, fileMask);
        listed = names.size();
        benchmark::DoNotOptimize(names.data());
    }
    state.counters["listed"] = static_cast<double>(listed);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFiles));
}
BENCHMARK_CAPTURE(BM_ListDirectory, every_file, "*.*")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ListDirectory, suffixes, "*.zip;*.rar;*.arj")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_ListDirectory, wildcards, "*.[zr]?[pr];nodelist.a*")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The sort alone, on names already in memory.
void BM_SortNames(benchmark::State& state) {
    const std::vector<std::string>& names = fixture().names;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> copy = names;
        state.ResumeTiming();
        dresk::sortNames(copy);
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFiles));
}
BENCHMARK(BM_SortNames)->Unit(benchmark::kMillisecond)->UseRealTime();

// For comparison, the plain way to the same order: every name decoded and folded into a wide
// string, then pairs of strings sorted.
void BM_SortWideStrings(benchmark::State& state) {
    const std::vector<std::string>& names = fixture().names;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> copy = names;
        state.ResumeTiming();
        std::vector<std::pair<std::u32string, std::string>> keyed;
        keyed.reserve(copy.size());
        for (std::string& name : copy) {
            std::u32string folded;
            std::mbstate_t mb{};
            for (std::size_t at = 0; at < name.size();) {
                wchar_t wide = 0;
                const std::size_t used =
                    std::mbrtowc(&wide, name.data() + at, name.size() - at, &mb);
                if (used == 0 || used > name.size() - at) {
                    folded +=
                        static_cast<char32_t>(0x110000 + static_cast<unsigned char>(name[at]));
                    mb = std::mbstate_t{};
                    ++at;
                } else {
                    folded += static_cast<char32_t>(std::towlower(static_cast<std::wint_t>(wide)));
                    at += used;
                }
            }
            keyed.emplace_back(std::move(folded), std::move(name));
        }
        std::sort(keyed.begin(), keyed.end());
        benchmark::DoNotOptimize(keyed.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFiles));
}
BENCHMARK(BM_SortWideStrings)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
