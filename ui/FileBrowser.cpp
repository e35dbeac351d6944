#include "ui/FileBrowser.h"

#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QListView>
#include <QRegularExpression>
#include <QSet>
#include <QStringListModel>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

namespace dresk {

FileList::FileList(QListView* view) : view_(view), model_(new QStringListModel(view)) {
    view_->setModel(model_);
}

QStringList maskPatterns(const QString& mask) {
    QStringList patterns;
    for (const QString& part : mask.split(QLatin1Char(';'))) {
        const QString p = part.trimmed();
        if (!p.isEmpty())
            patterns << p;
    }
    return patterns;
}

MaskMatcher::MaskMatcher(const QString& mask) {
    for (const QString& pattern : maskPatterns(mask)) {
        if (pattern == QLatin1String("*") || pattern == QLatin1String("*.*")) {
            everything_ = true;
        } else if (pattern.startsWith(QLatin1String("*.")) &&
                   !pattern.mid(1).contains(QRegularExpression(QStringLiteral("[*?\\[]")))) {
            suffixes_ << pattern.mid(1);
        } else {
            patterns_ << QRegularExpression(
                QRegularExpression::wildcardToRegularExpression(pattern),
                QRegularExpression::CaseInsensitiveOption);
        }
    }
}

bool MaskMatcher::matches(const QString& name) const {
    if (everything_)
        return true;
    for (const QString& suffix : suffixes_)
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    for (const QRegularExpression& pattern : patterns_)
        if (pattern.match(name).hasMatch())
            return true;
    return false;
}

void FileList::setDirectory(const QString& dir) {
    load(dir, {}, {});
}

void FileList::setMask(const QString& mask) {
    mask_ = mask;
    if (!directory_.isEmpty())
        load(directory_, {}, {});
}

void FileList::reread() {
    QStringList selected;
    for (int row = 0; row < count(); ++row)
        if (isSelected(row))
            selected << entry(row);
    const QModelIndex current = view_->currentIndex();
    load(directory_, selected, current.isValid() ? current.data().toString() : QString());
}

namespace {

// A directory of a file echo area may hold a hundred thousand files, and reading it is most
// of the start-up: the sort keys are therefore kept small and together. The order is that
// of comparing the case-folded names as strings, ties broken by the names themselves.
struct SortKey {
    quint64 head;       // the first four UTF-16 units of the folded name, the first one highest
    quint64 next;       // the four after them
    std::size_t offset; // where the folded name starts in the shared buffer
    quint32 length;     // its length in UTF-16 units
    quint32 name;       // the entry's index in the list of names
};

bool isAscii(const char* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    return true;
}

// Appends the case-folded name to folded and returns its sort key. Names are mostly plain
// ASCII, which folds by turning A-Z into a-z; only the others need a string of their own.
SortKey appendKey(const char* raw, std::size_t size, bool ascii, const QString& name,
                  std::vector<char16_t>& folded, std::size_t index) {
    const std::size_t offset = folded.size();
    if (ascii) {
        folded.resize(offset + size);
        for (std::size_t i = 0; i < size; ++i) {
            const char c = raw[i];
            folded[offset + i] = static_cast<char16_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
    } else {
        const QString key = name.toCaseFolded();
        folded.insert(folded.end(), key.utf16(), key.utf16() + key.size());
    }
    const std::size_t length = folded.size() - offset;
    // File names hold no NUL, so padding with zeros puts a name before its continuations.
    quint64 head = 0;
    quint64 next = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        head = head << 16 | (i < length ? folded[offset + i] : 0);
        next = next << 16 | (i + 4 < length ? folded[offset + i + 4] : 0);
    }
    return {head, next, offset, static_cast<quint32>(length), static_cast<quint32>(index)};
}

// Every entry of dir that is not a directory (hidden ones too), sorted by name without
// regard to case. Throws with the system's reason when dir cannot be read.
QStringList listFiles(const QString& dir, const MaskMatcher& matcher) {
    const QByteArray encoded = QFile::encodeName(dir);
    auto unreadable = [&dir](int error) {
        return std::runtime_error(QStringLiteral("Не удаётся прочитать каталог %1: %2")
                                      .arg(dir, QString::fromLocal8Bit(std::strerror(error)))
                                      .toUtf8()
                                      .toStdString());
    };
    DIR* handle = ::opendir(encoded.constData());
    if (handle == nullptr)
        throw unreadable(errno);
    std::vector<QString> names;
    std::vector<SortKey> order;
    std::vector<char16_t> folded;
    // A directory may open and still refuse to be read; half a list would look complete.
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(handle);
        if (entry == nullptr) {
            if (const int error = errno; error != 0) {
                ::closedir(handle);
                throw unreadable(error);
            }
            break;
        }
        bool directory = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            struct stat st {};
            directory =
                ::fstatat(::dirfd(handle), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        if (directory)
            continue;
        const std::size_t size = std::strlen(entry->d_name);
        const bool ascii = isAscii(entry->d_name, size);
        const auto length = static_cast<qsizetype>(size);
        // What QFile::decodeName gives, without its intermediate copy.
        QString name = ascii ? QString::fromLatin1(entry->d_name, length)
                             : QString::fromLocal8Bit(QByteArrayView(entry->d_name, length));
        if (!matcher.matches(name))
            continue;
        order.push_back(appendKey(entry->d_name, size, ascii, name, folded, names.size()));
        names.push_back(std::move(name));
    }
    ::closedir(handle);
    const char16_t* const keys = folded.data();
    std::sort(order.begin(), order.end(), [&](const SortKey& a, const SortKey& b) {
        if (a.head != b.head)
            return a.head < b.head;
        if (a.next != b.next)
            return a.next < b.next;
        const std::size_t common = std::min(a.length, b.length);
        for (std::size_t i = 8; i < common; ++i) {
            const char16_t x = keys[a.offset + i];
            const char16_t y = keys[b.offset + i];
            if (x != y)
                return x < y;
        }
        if (a.length != b.length)
            return a.length < b.length;
        return names[a.name] < names[b.name];
    });
    QStringList sorted;
    sorted.reserve(static_cast<qsizetype>(order.size()));
    for (const SortKey& key : order)
        sorted << std::move(names[key.name]);
    return sorted;
}

} // namespace

void FileList::load(const QString& dir, const QStringList& keepSelected,
                    const QString& keepCurrent) {
    QStringList names = listFiles(dir, MaskMatcher(mask_));
    directory_ = dir;
    model_->setStringList(names);

    if (keepSelected.isEmpty() && keepCurrent.isEmpty())
        return;
    const QSet<QString> wanted(keepSelected.begin(), keepSelected.end());
    QItemSelection selection;
    for (int row = 0; row < names.size(); ++row) {
        const QModelIndex index = model_->index(row);
        if (names[row] == keepCurrent)
            view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        if (wanted.contains(names[row]))
            selection.select(index, index);
    }
    view_->selectionModel()->select(selection, QItemSelectionModel::Select);
}

int FileList::count() const {
    return model_->rowCount();
}

QString FileList::entry(int row) const {
    return model_->index(row).data().toString();
}

bool FileList::isSelected(int row) const {
    return view_->selectionModel()->isSelected(model_->index(row));
}

int FileList::selectedCount() const {
    return static_cast<int>(view_->selectionModel()->selectedIndexes().size());
}

QString FileList::currentFilePath() const {
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid() || !view_->selectionModel()->isSelected(current))
        return {};
    const QString name = current.data().toString();
    return directory_.endsWith(QLatin1Char('/')) ? directory_ + name
                                                 : directory_ + QLatin1Char('/') + name;
}

void FileList::selectWhere(const std::function<bool(const QString&)>& wanted) {
    QItemSelection chosen;
    for (int row = 0; row < count(); ++row)
        if (wanted(entry(row)))
            chosen.select(model_->index(row), model_->index(row));
    view_->selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect);
}

void FileList::selectNames(const QStringList& names) {
    const QSet<QString> wanted(names.begin(), names.end());
    selectWhere([&wanted](const QString& name) { return wanted.contains(name); });
    for (int row = 0; row < count(); ++row)
        if (names.contains(entry(row))) {
            view_->selectionModel()->setCurrentIndex(model_->index(row),
                                                     QItemSelectionModel::NoUpdate);
            break;
        }
}

} // namespace dresk
