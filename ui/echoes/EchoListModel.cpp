/*
 * Presents the echo list to Qt views as rows, each row standing for an index into the list kept in
 * rows_. setEchoes builds the lookup and rows_ together inside a model reset; name, text and data
 * go from row to list, while the find methods ask the lookup and go back from index to row. The
 * way back needs rows_ in ascending order. Without a lookup there are no rows and the searches
 * find nothing.
 */
#include "ui/echoes/EchoListModel.h"

#include "base/Ascii.h"

#include <QByteArray>
#include <QString>
#include <algorithm>

namespace dresk {

EchoListModel::EchoListModel(QObject* parent) : QAbstractListModel(parent) {}

void EchoListModel::setEchoes(std::shared_ptr<const EchoSearch> echoes, CodePages pages) {
    beginResetModel();
    pages_ = std::move(pages);
    lookup_.reset();
    rows_.clear();
    if (echoes) {
        // The lookup shares the search made where the list was loaded; its folding of letters
        // beyond ASCII is made when such a text is first looked for.
        lookup_ = std::make_unique<const EchoLookup>(std::move(echoes), pages_);
        const std::vector<std::size_t> shown = lookup_->offered({});
        rows_.assign(shown.begin(), shown.end());
    }
    endResetModel();
}

void EchoListModel::clear() {
    // The code pages are passed back in by copy, so they survive the clearing.
    setEchoes(nullptr, pages_);
}

int EchoListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// row must be within rowCount, which also ensures there is a lookup; neither is checked here. The
// view points at bytes it does not own, so do not keep it across setEchoes or clear.
std::string_view EchoListModel::name(int row) const {
    return lookup_->list()[rows_[static_cast<std::size_t>(row)]];
}

QString EchoListModel::text(int row) const {
    const std::string_view bytes = name(row);
    // Echo names are nearly always plain ASCII, which every code page shares.
    if (isAscii(bytes))
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    if (auto utf8 = pages_.ansiToUtf8(bytes))
        return QString::fromStdString(*utf8);
    // Bytes the code page cannot decode are read as UTF-8, where invalid ones become replacement
    // characters, so a row always has some text.
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

QVariant EchoListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return text(index.row());
    case kNameBytesRole: {
        const std::string_view bytes = name(index.row());
        // This QByteArray constructor copies the bytes, so the value stays good after the list is
        // replaced.
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    }
    default:
        return {};
    }
}

int EchoListModel::rowOf(std::optional<std::size_t> index) const {
    if (!index)
        return -1;
    // With rows_ {0, 2, 5}, index 2 gives row 1; index 3 stops at the 5, which differs, and gives
    // -1.
    const auto at = std::lower_bound(rows_.begin(), rows_.end(), *index);
    return at != rows_.end() && *at == *index ? static_cast<int>(at - rows_.begin()) : -1;
}

std::optional<std::string> EchoListModel::ansi(const QString& text) const {
    return pages_.utf8ToAnsi(text.toStdString());
}

int EchoListModel::findExact(const QString& wanted) const {
    if (!lookup_)
        return -1;
    const std::optional<std::string> bytes = ansi(wanted);
    return bytes ? rowOf(lookup_->exact(*bytes)) : -1;
}

// wanted is already in the names' code page, so unlike findExact it needs no conversion.
int EchoListModel::findIgnoringCase(std::string_view wanted) const {
    return lookup_ ? rowOf(lookup_->firstAlike(wanted)) : -1;
}

std::vector<int> EchoListModel::rowsContaining(const QString& typed) const {
    std::vector<int> found;
    if (typed.isEmpty() || !lookup_)
        return found;
    const std::optional<std::string> needle = ansi(typed);
    if (!needle)
        return found;
    // Both in list order: one walk turns the lookup's indices into rows.
    const std::vector<std::size_t> indices = lookup_->offered(*needle);
    found.reserve(indices.size());
    std::size_t row = 0;
    // row only moves forward, so the walk costs one pass over rows_ at most: with rows_ {0, 2, 5,
    // 7} and indices {2, 7} it finds rows 1 and 3. An index that is not shown is skipped.
    for (const std::size_t index : indices) {
        while (row < rows_.size() && rows_[row] < index)
            ++row;
        if (row < rows_.size() && rows_[row] == index)
            found.push_back(static_cast<int>(row));
    }
    return found;
}

} // namespace dresk
