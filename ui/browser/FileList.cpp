#include "ui/FileList.h"

#include "browse/DirectoryListing.h"
#include "base/Paths.h"
#include "ui/FileListModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QFutureWatcher>
#include <QItemSelectionModel>
#include <QListView>
#include <QtConcurrent/QtConcurrentRun>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <locale.h>
#include <memory>
#include <mutex>
#include <sched.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>
#include <unordered_set>

namespace dresk {

struct FileList::Listing {
    std::string directory;
    std::vector<std::string> names;
    int error = 0; // errno of a directory that could not be read
};

FileList::Listing FileList::list(const std::string& dir, const std::string& mask) {
    Listing listing;
    listing.directory = dir;
    try {
        listing.names = listDirectory(dir, FileMask(mask));
    } catch (const ListingError& error) {
        listing.error = error.error();
    }
    return listing;
}

struct FileList::ReadAhead {
    static constexpr const char* kMask = "*.*";
    QThreadPool pool;
    std::string directory;
    QFuture<Listing> listing;
    bool pending = false; // started and not yet taken over
};

namespace {

// While the directory is read ahead, the thread that asked (the window's, making and showing
// the windows) and the reading keep to processors of their own. Left to themselves, the
// scheduler put them on one processor often enough (a thread woken by the X server lands
// where the server ran) that the window came 5-10 ms later with 100,000 files to read than
// with the two kept apart.
class ProcessorSplit {
public:
    // Chooses a processor for the calling thread and leaves the others to the reading, when
    // there are at least two; else does nothing.
    ProcessorSplit() {
        if (::sched_getaffinity(0, sizeof all_, &all_) != 0 || CPU_COUNT(&all_) < 2)
            return;
        int here = 0;
        while (!CPU_ISSET(here, &all_))
            ++here;
        CPU_ZERO(&mine_);
        CPU_SET(here, &mine_);
        others_ = all_;
        CPU_CLR(here, &others_);
        active_ = true;
    }

    // For the calling thread, once the reading's thread exists: made while the caller was
    // kept to one processor, that thread would take the same and wait there for its turn.
    // Nothing when the reading is over already.
    void keepCallerToItsOwn() {
        const std::lock_guard lock(mutex_);
        if (active_ && !ended_ && ::sched_setaffinity(0, sizeof mine_, &mine_) == 0)
            caller_ = ::gettid();
    }

    // For the reading's thread, at its start.
    void keepToTheOthers() const {
        if (active_)
            ::sched_setaffinity(0, sizeof others_, &others_);
    }

    // The reading done: every thread of the program may run anywhere again, those the
    // caller made meanwhile too (they took its one processor).
    void end() {
        const std::lock_guard lock(mutex_);
        ended_ = true;
        if (!active_)
            return;
        DIR* const tasks = ::opendir("/proc/self/task");
        if (tasks == nullptr) {
            if (caller_ != 0)
                ::sched_setaffinity(caller_, sizeof all_, &all_);
            return;
        }
        while (const dirent* task = ::readdir(tasks)) {
            char* last = nullptr;
            const long tid = std::strtol(task->d_name, &last, 10);
            if (tid > 0 && last != task->d_name && *last == '\0')
                ::sched_setaffinity(static_cast<pid_t>(tid), sizeof all_, &all_);
        }
        ::closedir(tasks);
    }

private:
    cpu_set_t all_{};
    cpu_set_t mine_{};
    cpu_set_t others_{};
    bool active_ = false;
    std::mutex mutex_;
    bool ended_ = false;
    pid_t caller_ = 0; // kept to mine_
};

} // namespace

FileList::ReadAhead& FileList::readingAhead() {
    static ReadAhead ahead;
    return ahead;
}

void FileList::readAhead(const std::string& dir) {
    ReadAhead& ahead = readingAhead();
    ahead.directory = dir;
    const auto split = std::make_shared<ProcessorSplit>();
    ahead.listing = QtConcurrent::run(&ahead.pool, [dir, split] {
        split->keepToTheOthers();
        // This may run before the toolkit has set the program's locale, and while it does:
        // the names are folded under a locale of this thread's own, made from the
        // environment as the toolkit makes the program's.
        const locale_t own = ::newlocale(LC_ALL_MASK, "", locale_t(nullptr));
        Listing listing;
        if (own == locale_t(nullptr)) {
            listing = list(dir, ReadAhead::kMask);
        } else {
            const locale_t before = ::uselocale(own);
            listing = list(dir, ReadAhead::kMask);
            ::uselocale(before);
            ::freelocale(own);
        }
        split->end();
        return listing;
    });
    split->keepCallerToItsOwn();
    ahead.pending = true;
}

FileList::FileList(QListView* view) : QObject(view), view_(view), model_(new FileListModel(view)) {
    view_->setModel(model_);
    view_->setUniformItemSizes(true);
    pool_.setMaxThreadCount(2);
}

FileList::~FileList() = default;

void FileList::setDirectory(const std::string& dir) {
    load(dir, {}, {});
}

void FileList::setMask(const std::string& mask) {
    mask_ = mask;
    if (!requested_.empty())
        load(requested_, {}, {});
}

void FileList::reread() {
    std::vector<std::string> selected;
    for (int row = 0; row < count(); ++row)
        if (isSelected(row))
            selected.push_back(entry(row));
    load(requested_, std::move(selected), currentName());
}

void FileList::load(const std::string& dir, std::vector<std::string> keepSelected,
                    std::string keepCurrent) {
    const bool keeping = !keepSelected.empty() || !keepCurrent.empty();
    const unsigned generation = ++generation_;
    requested_ = dir;
    auto* watcher = new QFutureWatcher<Listing>(this);
    connect(watcher, &QFutureWatcher<Listing>::finished, this,
            [this, watcher, generation, keepSelected = std::move(keepSelected),
             keepCurrent = std::move(keepCurrent)] {
                watcher->deleteLater();
                // A listing overtaken by a newer one is dropped.
                if (generation != generation_)
                    return;
                settled_ = generation;
                // Taken, not copied: a copy of a hundred thousand names costs the window's
                // thread tens of milliseconds.
                Listing listing = watcher->future().takeResult();
                if (listing.error != 0) {
                    pendingSelect_ = false;
                    requested_ = directory_; // the list goes on with what it shows
                    emit failed(
                        QCoreApplication::translate("dresk::FileList",
                                                    "Не удаётся прочитать каталог %1: %2")
                            .arg(QFile::decodeName(QByteArray::fromStdString(listing.directory)),
                                 QString::fromLocal8Bit(std::strerror(listing.error))));
                    return;
                }
                apply(std::move(listing), keepSelected, keepCurrent);
                emit loaded();
            });
    ReadAhead& ahead = readingAhead();
    if (ahead.pending && dir == ahead.directory && mask_ == ReadAhead::kMask && !keeping) {
        ahead.pending = false;
        watcher->setFuture(std::exchange(ahead.listing, QFuture<Listing>()));
        return;
    }
    watcher->setFuture(QtConcurrent::run(&pool_, [dir, mask = mask_] { return list(dir, mask); }));
}

void FileList::apply(Listing&& listing, const std::vector<std::string>& keepSelected,
                     const std::string& keepCurrent) {
    directory_ = std::move(listing.directory);
    model_->setNames(std::move(listing.names));
    if (pendingSelect_) {
        pendingSelect_ = false;
        selectNames(pendingNames_);
        return;
    }
    if (keepSelected.empty() && keepCurrent.empty())
        return;
    const std::unordered_set<std::string> wanted(keepSelected.begin(), keepSelected.end());
    QItemSelection selection;
    for (int row = 0; row < count(); ++row) {
        const QModelIndex index = model_->index(row);
        if (entry(row) == keepCurrent)
            view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        if (wanted.count(entry(row)) != 0)
            selection.select(index, index);
    }
    view_->selectionModel()->select(selection, QItemSelectionModel::Select);
}

int FileList::count() const {
    return model_->rowCount();
}

const std::string& FileList::entry(int row) const {
    return model_->name(row);
}

bool FileList::isSelected(int row) const {
    return view_->selectionModel()->isSelected(model_->index(row));
}

int FileList::selectedCount() const {
    return static_cast<int>(view_->selectionModel()->selectedRows().size());
}

std::string FileList::currentName() const {
    const QModelIndex current = view_->currentIndex();
    return current.isValid() ? entry(current.row()) : std::string();
}

std::string FileList::currentFilePath() const {
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid() || !view_->selectionModel()->isSelected(current))
        return {};
    return joinPath(directory_, entry(current.row()));
}

void FileList::selectWhere(const std::function<bool(const std::string&)>& wanted) {
    QItemSelection chosen;
    for (int row = 0; row < count(); ++row)
        if (wanted(entry(row)))
            chosen.select(model_->index(row), model_->index(row));
    view_->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
}

void FileList::selectNames(const std::vector<std::string>& names) {
    if (isLoading()) {
        pendingNames_ = names;
        pendingSelect_ = true;
        return;
    }
    const std::unordered_set<std::string> wanted(names.begin(), names.end());
    selectWhere([&wanted](const std::string& name) { return wanted.count(name) != 0; });
    for (int row = 0; row < count(); ++row)
        if (wanted.count(entry(row)) != 0) {
            view_->selectionModel()->setCurrentIndex(model_->index(row),
                                                     QItemSelectionModel::NoUpdate);
            break;
        }
}

} // namespace dresk
