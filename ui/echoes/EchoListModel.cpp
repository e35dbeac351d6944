#include "ui/echoes/EchoListModel.h"

#include "base/Ascii.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstring>
#include <optional>

namespace dresk {

namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// How the names' bytes compare without regard to case when the ANSI code page has one byte a
// character: each byte as the toolkit folds its character (QChar::toCaseFolded), where the
// folded character is a byte of the same code page. None for a code page of several bytes a
// character, such as UTF-8: there a typed text of other letters than ASCII is looked for in
// the decoded names.
std::optional<EchoSearch::Folding> byteFolding(const CodePages& pages) {
    EchoSearch::Folding fold = EchoSearch::asciiFolding();
    bool singleBytes = false;
    for (int byte = 0x80; byte < 0x100; ++byte) {
        const std::optional<std::string> utf8 = pages.ansiToUtf8(std::string(1, char(byte)));
        if (!utf8)
            continue;
        const QString text = QString::fromUtf8(utf8->data(), qsizetype(utf8->size()));
        if (text.size() != 1 || text[0] == QChar::ReplacementCharacter)
            continue;
        singleBytes = true;
        const std::optional<std::string> folded =
            pages.utf8ToAnsi(QString(text[0].toCaseFolded()).toStdString());
        if (folded && folded->size() == 1)
            fold[std::size_t(byte)] = static_cast<unsigned char>((*folded)[0]);
    }
    if (!singleBytes)
        return std::nullopt;
    return fold;
}

} // namespace

EchoListModel::EchoListModel(QObject* parent) : QAbstractListModel(parent) {}

void EchoListModel::setEchoes(std::shared_ptr<const EchoSearch> echoes, CodePages pages) {
    beginResetModel();
    echoes_ = std::move(echoes);
    pages_ = std::move(pages);
    byteFolding_.reset(); // made when a text beyond ASCII is first looked for
    rows_.clear();
    if (echoes_) {
        const EchoList& list = echoes_->list();
        rows_.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i)
            if (!isUueName(list[i]))
                rows_.push_back(static_cast<std::uint32_t>(i));
    }
    endResetModel();
}

void EchoListModel::clear() {
    setEchoes(nullptr, pages_);
}

int EchoListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

std::string_view EchoListModel::name(int row) const {
    return echoes_->list()[rows_[static_cast<std::size_t>(row)]];
}

QString EchoListModel::text(int row) const {
    const std::string_view bytes = name(row);
    // Echo names are nearly always plain ASCII, which every code page shares.
    if (isAscii(bytes))
        return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
    if (auto utf8 = pages_.ansiToUtf8(bytes))
        return QString::fromStdString(*utf8);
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
        return QByteArray(bytes.data(), qsizetype(bytes.size()));
    }
    default:
        return {};
    }
}

int EchoListModel::findExact(const QString& wanted) const {
    if (auto bytes = pages_.utf8ToAnsi(wanted.toStdString())) {
        for (std::size_t row = 0; row < rows_.size(); ++row)
            if (name(int(row)) == *bytes)
                return int(row);
        return -1;
    }
    return -1; // a text the code page cannot hold is no entry's
}

int EchoListModel::findIgnoringCase(std::string_view wanted) const {
    if (wanted.empty())
        return -1;
    if (isAscii(wanted)) {
        for (std::size_t row = 0; row < rows_.size(); ++row)
            if (equalsIgnoringAsciiCase(name(int(row)), wanted))
                return int(row);
        return -1;
    }
    // Letters beyond ASCII fold as the toolkit folds them.
    QString text = QString::fromStdString(pages_.ansiToUtf8(wanted).value_or(std::string()));
    for (std::size_t row = 0; row < rows_.size(); ++row)
        if (this->text(int(row)).compare(text, Qt::CaseInsensitive) == 0)
            return int(row);
    return -1;
}

std::vector<int> EchoListModel::rowsContaining(const QString& typed) const {
    std::vector<int> found;
    if (typed.isEmpty() || !echoes_)
        return found;
    const std::optional<std::string> needle = pages_.utf8ToAnsi(typed.toStdString());
    const EchoSearch::Folding* fold = nullptr;
    if (needle && isAscii(*needle)) {
        fold = &EchoSearch::asciiFolding();
    } else if (needle) {
        if (!byteFolding_)
            byteFolding_ = byteFolding(pages_);
        if (*byteFolding_)
            fold = &**byteFolding_;
    }
    if (fold != nullptr) {
        // One pass over the packed bytes: a keystroke over a million echoes stays quick.
        const EchoSearch::Hits hits = echoes_->containing(*needle, *fold);
        for (std::size_t row = 0; row < rows_.size(); ++row)
            if (hits[rows_[row]])
                found.push_back(int(row));
        return found;
    }
    for (std::size_t row = 0; row < rows_.size(); ++row)
        if (text(int(row)).contains(typed, Qt::CaseInsensitive))
            found.push_back(int(row));
    return found;
}

} // namespace dresk
