#include "ui/journal/JournalModel.h"

#include "base/Ascii.h"
#include "journal/RunPairing.h"
#include "text/Utf8.h"
#include "ui/common/PathBytes.h"

#include <QByteArray>
#include <algorithm>
#include <charconv>
#include <climits>
#include <numeric>
#include <string_view>

namespace dresk {

namespace {

constexpr std::size_t kCancelCheckEvery = 1024;
// Beyond this many different echo names the cache stops growing; the journal is then not
// one a sysop wrote.
constexpr std::size_t kEchoCacheLimit = 4096;

QString fromBytes(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// For bytes that are ASCII: what appendFolded gives for their text.
void appendAsciiFolded(std::string& out, std::string_view bytes) {
    const std::size_t at = out.size();
    out.append(bytes);
    for (std::size_t i = at; i < out.size(); ++i)
        out[i] = asciiLower(out[i]);
}

} // namespace

void appendFolded(std::string& out, QStringView text) {
    const char16_t* units = text.utf16();
    const qsizetype count = text.size();
    for (qsizetype i = 0; i < count; ++i) {
        char32_t c = units[i];
        if (c < 0x80) {
            out += asciiLower(static_cast<char>(c));
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < count && QChar::isLowSurrogate(units[i + 1]))
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), units[++i]);
        else if (QChar::isSurrogate(c))
            c = QChar::ReplacementCharacter;
        appendUtf8(out, QChar::toCaseFolded(c));
    }
}

JournalTexts::JournalTexts(TextDecoder decode, OutcomeLabels outcomeLabels)
    : decode_(decode ? std::move(decode) : TextDecoder(fromBytes)),
      outcomeLabels_(std::move(outcomeLabels)) {
    for (std::size_t i = 0; i < outcomeLabels_.size(); ++i)
        appendFolded(foldedLabels_[i], outcomeLabels_[i]);
    // Every code page a sysop uses for echo names and descriptions (the Windows and DOS ones,
    // KOI8-R, UTF-8) leaves ASCII as it is, and then most texts need no decoding to be
    // searched; a decoder that changes ASCII (UTF-16, say) gets every text.
    std::string ascii;
    for (int ch = 1; ch < 0x80; ++ch)
        ascii += static_cast<char>(ch);
    decodeKeepsAscii_ = decode_(ascii) == QLatin1String(ascii.data(), qsizetype(ascii.size()));
}

QString JournalTexts::cell(const JournalRecord& entry, int column) const {
    switch (column) {
    case Date:
        return QString::fromLatin1(entry.when.data(), static_cast<qsizetype>(entry.when.size()));
    case Echo:
        return decode_(entry.echo);
    case File:
        return pathText(entry.path);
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

void JournalTexts::appendFoldedCell(
    std::string& out, const JournalRecord& entry, int column,
    std::unordered_map<std::string_view, std::string>& echoCache) const {
    switch (column) {
    case Date: // digits and separators only: the reader takes no other time
        appendAsciiFolded(out, entry.when);
        return;
    case Echo: {
        if (decodeKeepsAscii_ && isAscii(entry.echo)) {
            appendAsciiFolded(out, entry.echo);
            return;
        }
        const auto known = echoCache.find(entry.echo);
        if (known != echoCache.end()) {
            out += known->second;
            return;
        }
        std::string folded;
        appendFolded(folded, cell(entry, column));
        out += folded;
        if (echoCache.size() < kEchoCacheLimit)
            echoCache.emplace(entry.echo, std::move(folded));
        return;
    }
    case File:
        // File names are decoded as UTF-8 or the locale's code set, both of which leave ASCII
        // as it is.
        if (isAscii(entry.path))
            appendAsciiFolded(out, entry.path);
        else
            appendFolded(out, cell(entry, column));
        return;
    case Size: {
        char digits[24];
        const auto end = std::to_chars(std::begin(digits), std::end(digits), entry.size).ptr;
        out.append(digits, static_cast<std::size_t>(end - digits));
        return;
    }
    case Result:
        out += foldedLabels_[static_cast<std::size_t>(entry.outcome)];
        if (!entry.reason.empty()) {
            out += ": ";
            appendFolded(out, fromBytes(entry.reason));
        }
        return;
    case Description:
        if (decodeKeepsAscii_ && isAscii(entry.description))
            appendAsciiFolded(out, entry.description);
        else
            appendFolded(out, cell(entry, column));
        return;
    default:
        return;
    }
}

std::optional<JournalSearchText> JournalSearchText::build(const SendHistory& history,
                                                          const JournalTexts& texts,
                                                          const std::atomic<bool>* cancel) {
    return buildRows(
        history.size(), [&history](std::size_t row) { return history.newest(row); }, texts, cancel);
}

std::optional<JournalSearchText> JournalSearchText::build(const JournalData& data,
                                                          const JournalTexts& texts,
                                                          const std::atomic<bool>* cancel) {
    return buildRows(
        data.listedCount(), [&data](std::size_t row) { return data.listedEntry(row); }, texts,
        cancel);
}

template <typename EntryAt>
std::optional<JournalSearchText> JournalSearchText::buildRows(std::size_t count, EntryAt entryAt,
                                                              const JournalTexts& texts,
                                                              const std::atomic<bool>* cancel) {
    JournalSearchText search;
    // The shown texts take about as many bytes as the entry's texts plus the outcome and the
    // size; reserving that spares the buffer most of its regrowth.
    std::size_t estimate = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const JournalRecord entry = entryAt(i);
        estimate += entry.when.size() + entry.reason.size() + entry.echo.size() +
                    entry.path.size() + entry.description.size() + 40;
    }
    search.text_.reserve(estimate);
    search.starts_.reserve(count + 1);

    std::unordered_map<std::string_view, std::string> echoCache;
    for (std::size_t i = 0; i < count; ++i) {
        if (cancel != nullptr && i % kCancelCheckEvery == 0 &&
            cancel->load(std::memory_order_relaxed))
            return std::nullopt;
        const JournalRecord entry = entryAt(i);
        search.starts_.push_back(search.text_.size());
        for (int column = 0; column < JournalTexts::ColumnCount; ++column) {
            texts.appendFoldedCell(search.text_, entry, column, echoCache);
            search.text_ += '\0';
        }
    }
    search.starts_.push_back(search.text_.size());
    // Texts that grew in decoding (Cyrillic takes two bytes in UTF-8) may have doubled the
    // buffer past the estimate; the window keeps this text as long as it is open.
    if (search.text_.capacity() - search.text_.size() > search.text_.size() / 8)
        search.text_.shrink_to_fit();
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
    std::string folded;
    appendFolded(folded, needle);
    if (folded.find('\0') != std::string::npos)
        return found; // would match across columns
    const std::string_view text(text_);
    std::size_t pos = 0;
    auto firstRow = starts_.begin();
    while (pos < text.size()) {
        const std::size_t at = text.find(folded, pos);
        if (at == std::string_view::npos)
            break;
        // The row that holds the match; one row is listed once, however often it matches.
        const auto next = std::upper_bound(firstRow, starts_.end(), at);
        const auto row = static_cast<std::size_t>(next - starts_.begin()) - 1;
        found.push_back(static_cast<std::uint32_t>(row));
        pos = *next;
        firstRow = next;
    }
    return found;
}

bool JournalData::chooseListed(const std::atomic<bool>* cancel) {
    listed.clear();
    listsAll = true;
    const std::size_t count = history.size();
    // A journal written before started lines were lists every entry, and needs neither the
    // pairing's table nor a list of rows.
    bool anyStarted = false;
    for (std::size_t i = 0; i < count && !anyStarted; ++i)
        anyStarted = history[i].outcome == Outcome::Started;
    if (!anyStarted)
        return true;

    RunPairing pairing;
    for (std::size_t i = 0; i < count; ++i) {
        if (cancel != nullptr && i % kCancelCheckEvery == 0 &&
            cancel->load(std::memory_order_relaxed))
            return false;
        const JournalRecord entry = history.newest(i);
        const bool unanswered = pairing.unresolved(entry);
        const bool answeredStart = entry.outcome == Outcome::Started && !unanswered;
        if (answeredStart && listsAll) {
            // The first entry left out: every one before it is listed.
            listsAll = false;
            listed.reserve(count - 1);
            for (std::size_t before = 0; before < i; ++before)
                listed.push_back(static_cast<std::uint32_t>(before));
        }
        if (!answeredStart && !listsAll)
            listed.push_back(static_cast<std::uint32_t>(i));
    }
    // Most runs have a started line that their outcome answers: about half was reserved in
    // vain.
    listed.shrink_to_fit();
    return true;
}

std::shared_ptr<const JournalData> JournalData::read(const std::string& path,
                                                     const JournalTexts& texts,
                                                     const std::atomic<bool>* cancel) {
    auto data = std::make_shared<JournalData>();
    data->history = SendHistory::read(path, cancel);
    if (data->history.cancelled() || !data->chooseListed(cancel)) {
        data->cancelled = true;
        return data;
    }
    if (auto search = JournalSearchText::build(*data, texts, cancel))
        data->search = std::move(*search);
    else
        data->cancelled = true;
    return data;
}

JournalModel::JournalModel(TextDecoder decode, QObject* parent)
    : QAbstractTableModel(parent),
      texts_(std::move(decode),
             {JournalModel::tr("отправлен"), JournalModel::tr("не отправлен"),
              JournalModel::tr("прерван"), JournalModel::tr("остановлен"),
              JournalModel::tr("отказано"),
              // Only a started line no outcome answers is listed: the run was under way when
              // dresk was killed or the machine lost power.
              JournalModel::tr("неизвестно: kelto был запущен, итог не записан (файл мог быть "
                               "отправлен)")}) {}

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
    return data_ ? data_->listedCount() : 0;
}

std::size_t JournalModel::skippedLines() const {
    return data_ ? data_->history.skippedLines() : 0;
}

int JournalModel::readError() const {
    return data_ ? data_->history.error() : 0;
}

std::size_t JournalModel::listedRow(int row) const {
    const auto shown = static_cast<std::size_t>(row);
    return filtered_ ? rows_[shown] : shown;
}

JournalRecord JournalModel::entry(int row) const {
    return data_->listedEntry(listedRow(row));
}

int JournalModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || data_ == nullptr)
        return 0;
    const std::size_t rows = filtered_ ? rows_.size() : data_->listedCount();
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
