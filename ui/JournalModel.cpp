#include "ui/JournalModel.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <climits>
#include <cstring> // memmem
#include <numeric>

namespace dresk {

namespace {

constexpr std::size_t kCancelCheckEvery = 1024;

QString fromBytes(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

JournalTexts::JournalTexts(TextDecoder decode, std::array<QString, 5> outcomeLabels)
    : decode_(decode ? std::move(decode) : TextDecoder(fromBytes)),
      outcomeLabels_(std::move(outcomeLabels)) {}

QString JournalTexts::cell(const JournalRecord& entry, int column) const {
    switch (column) {
    case Date:
        return QString::fromLatin1(entry.when.data(), static_cast<qsizetype>(entry.when.size()));
    case Echo:
        return decode_(entry.echo);
    case File:
        return QFile::decodeName(
            QByteArray::fromRawData(entry.path.data(), static_cast<qsizetype>(entry.path.size())));
    case Size:
        return QString::number(entry.size);
    case Result: {
        const QString& word = outcomeLabels_[static_cast<std::size_t>(entry.outcome)];
        // The reasons are the program's own words, written as UTF-8.
        if (entry.reason.empty())
            return word;
        return word + QStringLiteral(": ") + fromBytes(entry.reason);
    }
    case Description:
        return decode_(entry.description);
    default:
        return {};
    }
}

std::optional<JournalSearchText> JournalSearchText::build(const SendHistory& history,
                                                          const JournalTexts& texts,
                                                          const std::atomic<bool>* cancel) {
    JournalSearchText search;
    const std::size_t count = history.size();
    // The shown texts take about as many bytes as the entry's texts plus the outcome and the
    // size; reserving that spares the buffer most of its regrowth.
    std::size_t estimate = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const JournalRecord entry = history[i];
        estimate += entry.when.size() + entry.reason.size() + entry.echo.size() +
                    entry.path.size() + entry.description.size() + 40;
    }
    search.text_.reserve(estimate);
    search.starts_.reserve(count + 1);

    QString row;
    for (std::size_t i = 0; i < count; ++i) {
        if (cancel != nullptr && i % kCancelCheckEvery == 0 &&
            cancel->load(std::memory_order_relaxed))
            return std::nullopt;
        const JournalRecord entry = history.newest(i);
        row.resize(0); // keeps the buffer, unlike clear()
        for (int column = 0; column < JournalTexts::ColumnCount; ++column) {
            row += texts.cell(entry, column);
            row += QChar(u'\0');
        }
        row = std::move(row).toCaseFolded();
        const QByteArray utf8 = row.toUtf8();
        search.starts_.push_back(search.text_.size());
        search.text_.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    }
    search.starts_.push_back(search.text_.size());
    return search;
}

std::vector<std::uint32_t> JournalSearchText::find(const QString& needle) const {
    std::vector<std::uint32_t> found;
    if (needle.isEmpty()) {
        found.resize(rows());
        std::iota(found.begin(), found.end(), std::uint32_t{0});
        return found;
    }
    // Folded and encoded as the rows were: a piece of a row's text is then a piece of its
    // bytes, and UTF-8 never matches in the middle of a character.
    const QByteArray folded = needle.toCaseFolded().toUtf8();
    if (folded.contains('\0'))
        return found; // would match across columns
    const char* const base = text_.data();
    const std::size_t end = text_.size();
    std::size_t pos = 0;
    auto firstRow = starts_.begin();
    while (pos < end) {
        const void* hit = ::memmem(base + pos, end - pos, folded.constData(),
                                   static_cast<std::size_t>(folded.size()));
        if (hit == nullptr)
            break;
        const auto at = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
        // The row that holds the match; one row is listed once, however often it matches.
        const auto next = std::upper_bound(firstRow, starts_.end(), at);
        const auto row = static_cast<std::size_t>(next - starts_.begin()) - 1;
        found.push_back(static_cast<std::uint32_t>(row));
        pos = *next;
        firstRow = next;
    }
    return found;
}

std::shared_ptr<const JournalData> JournalData::read(const std::string& path,
                                                     const JournalTexts& texts,
                                                     const std::atomic<bool>* cancel) {
    auto data = std::make_shared<JournalData>();
    data->history = SendHistory::read(path, cancel);
    if (data->history.cancelled()) {
        data->cancelled = true;
        return data;
    }
    if (auto search = JournalSearchText::build(data->history, texts, cancel))
        data->search = std::move(*search);
    else
        data->cancelled = true;
    return data;
}

JournalModel::JournalModel(TextDecoder decode, QObject* parent)
    : QAbstractTableModel(parent),
      texts_(std::move(decode), {JournalModel::tr("отправлен"), JournalModel::tr("не отправлен"),
                                 JournalModel::tr("прерван"), JournalModel::tr("остановлен"),
                                 JournalModel::tr("отказано")}) {}

JournalModel::~JournalModel() = default;

void JournalModel::setJournal(std::shared_ptr<const JournalData> data) {
    beginResetModel();
    data_ = std::move(data);
    rows_.clear();
    filtered_ = !filter_.isEmpty() && data_ != nullptr;
    if (filtered_)
        rows_ = data_->search.find(filter_);
    endResetModel();
}

void JournalModel::setFilter(const QString& text) {
    if (text == filter_)
        return;
    beginResetModel();
    filter_ = text;
    filtered_ = !filter_.isEmpty() && data_ != nullptr;
    if (filtered_)
        rows_ = data_->search.find(filter_);
    else
        rows_ = {};
    endResetModel();
}

std::size_t JournalModel::totalEntries() const {
    return data_ ? data_->history.size() : 0;
}

std::size_t JournalModel::skippedLines() const {
    return data_ ? data_->history.skippedLines() : 0;
}

int JournalModel::readError() const {
    return data_ ? data_->history.error() : 0;
}

std::size_t JournalModel::historyIndex(int row) const {
    const auto shown = static_cast<std::size_t>(row);
    return filtered_ ? rows_[shown] : shown;
}

JournalRecord JournalModel::entry(int row) const {
    return data_->history.newest(historyIndex(row));
}

int JournalModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || data_ == nullptr)
        return 0;
    const std::size_t rows = filtered_ ? rows_.size() : data_->history.size();
    return static_cast<int>(std::min<std::size_t>(rows, INT_MAX));
}

int JournalModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : JournalTexts::ColumnCount;
}

QVariant JournalModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return texts_.cell(entry(index.row()), index.column());
    case Qt::ToolTipRole:
        // The long texts are cut at the column's edge; the tip shows them whole.
        if (index.column() == JournalTexts::File || index.column() == JournalTexts::Result ||
            index.column() == JournalTexts::Description)
            return texts_.cell(entry(index.row()), index.column());
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == JournalTexts::Size)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    default:
        return {};
    }
}

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case JournalTexts::Date:
        return JournalModel::tr("Дата");
    case JournalTexts::Echo:
        return JournalModel::tr("Файлэха");
    case JournalTexts::File:
        return JournalModel::tr("Файл");
    case JournalTexts::Size:
        return JournalModel::tr("Размер");
    case JournalTexts::Result:
        return JournalModel::tr("Результат");
    case JournalTexts::Description:
        return JournalModel::tr("Описание");
    default:
        return {};
    }
}

} // namespace dresk
