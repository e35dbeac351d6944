#pragma once

#include "journal/SendHistory.h"

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dresk {

// Turns bytes in the "ANSI" code page (an echo name, a description) into text to show.
using TextDecoder = std::function<QString(std::string_view)>;

// The texts the journal window shows for an entry, column by column. The search text is
// built from them on the reading thread, so decode is called there too and must be safe to
// call from any thread (the code page conversions are).
class JournalTexts {
public:
    enum Column { Date, Echo, File, Size, Result, Description, ColumnCount };

    // How many outcomes there are: Outcome::Started is the last of them.
    static constexpr std::size_t kOutcomes = static_cast<std::size_t>(Outcome::Started) + 1;
    using OutcomeLabels = std::array<QString, kOutcomes>;

    // outcomeLabels holds, in the order of Outcome, the word for each outcome; an entry with a
    // reason (a failure, a refusal) is shown as "<word>: <reason>".
    JournalTexts(TextDecoder decode, OutcomeLabels outcomeLabels);

    QString cell(const JournalRecord& entry, int column) const;

    // Appends the text cell(entry, column) shows, folded as appendFolded folds it. Texts of
    // ASCII bytes (the time, the size, most paths, and echo names and descriptions when the
    // decoder leaves ASCII as it is) are folded from their bytes without being decoded;
    // echoCache keeps echo names already folded.
    void appendFoldedCell(std::string& out, const JournalRecord& entry, int column,
                          std::unordered_map<std::string_view, std::string>& echoCache) const;

private:
    TextDecoder decode_;
    OutcomeLabels outcomeLabels_;
    std::array<std::string, kOutcomes> foldedLabels_;
    bool decodeKeepsAscii_ = false;
};

// Appends text to out with every character folded (QChar::toCaseFolded, so that "Ё" and
// "ё" or "A" and "a" become one), encoded as UTF-8. The search text and what is searched for
// are both made by this one function.
void appendFolded(std::string& out, QStringView text);

struct JournalData;

// What the window shows of every entry, newest first, folded so that letters match without
// regard to case, in one buffer: a search for a piece of text looks at each byte once, and
// the texts are decoded once per read instead of once per key the user types.
class JournalSearchText {
public:
    // Of every entry of history, newest first. Nothing when cancel is set while it is being
    // built (checked every 1024 entries).
    static std::optional<JournalSearchText> build(const SendHistory& history,
                                                  const JournalTexts& texts,
                                                  const std::atomic<bool>* cancel = nullptr);
    // The same of the entries data lists, in its order.
    static std::optional<JournalSearchText> build(const JournalData& data,
                                                  const JournalTexts& texts,
                                                  const std::atomic<bool>* cancel = nullptr);

    // Rows (0 is the first entry listed, the newest) one of whose shown texts holds needle,
    // letters compared without regard to case; every row for an empty needle.
    std::vector<std::uint32_t> find(const QString& needle) const;

    std::size_t rows() const { return starts_.empty() ? 0 : starts_.size() - 1; }
    std::size_t bytes() const { return text_.size(); }

private:
    template <typename EntryAt>
    static std::optional<JournalSearchText> buildRows(std::size_t count, EntryAt entryAt,
                                                      const JournalTexts& texts,
                                                      const std::atomic<bool>* cancel);

    // Every column of every row as folded UTF-8, each column ended by a NUL (which a typed
    // filter never holds), rows one after another.
    std::string text_;
    // Where each row starts in text_, and the end of text_ after the last.
    std::vector<std::size_t> starts_;
};

// A journal read and prepared for the window, off the window's thread. Never changed once
// made, so that it can be handed from the reading thread to the window's.
struct JournalData {
    SendHistory history;
    // The entries the window lists, newest first, as positions for history.newest(): all but
    // the started lines an outcome line answers, for the outcome line tells the same run's
    // end (each run would show twice). A started line no outcome answers is listed: its run's
    // fate is unknown. Empty while every entry is listed, as in a journal written before
    // started lines were, which then costs no more memory than it did.
    std::vector<std::uint32_t> listed;
    bool listsAll = true;
    JournalSearchText search;
    bool cancelled = false; // the read or the search text was not finished: not to be shown

    std::size_t listedCount() const { return listsAll ? history.size() : listed.size(); }
    // The entry listed in row (0 the newest).
    JournalRecord listedEntry(std::size_t row) const {
        return history.newest(listsAll ? row : listed[row]);
    }

    // Fills listed from history. False when cancel is set meanwhile (checked every 1024
    // entries).
    bool chooseListed(const std::atomic<bool>* cancel = nullptr);

    // Reads the journal at path, chooses what to list and builds its search text; safe on any
    // thread.
    static std::shared_ptr<const JournalData> read(const std::string& path,
                                                   const JournalTexts& texts,
                                                   const std::atomic<bool>* cancel = nullptr);
};

// The entries of the journal as the window lists them (JournalData::listed): newest first,
// the columns of JournalTexts, only those that match the filter. No object per row: every
// text is decoded from the history's bytes when the view asks for it.
class JournalModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit JournalModel(TextDecoder decode, QObject* parent = nullptr);
    ~JournalModel() override;

    const JournalTexts& texts() const { return texts_; }

    // Shows data in place of what was shown, filtered by the filter set before.
    void setJournal(std::shared_ptr<const JournalData> data);
    // Keeps only the entries one of whose shown texts holds text, letters compared without
    // regard to case; all of them for an empty text.
    void setFilter(const QString& text);
    const QString& filter() const { return filter_; }

    // The entries the journal lists, and the lines of it that were skipped: not dresk's, or
    // not whole.
    std::size_t totalEntries() const;
    std::size_t skippedLines() const;
    // The errno of a read that failed part way, else 0.
    int readError() const;

    // The entry shown in row.
    JournalRecord entry(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    // The row of data_'s listed entries that the view's row shows.
    std::size_t listedRow(int row) const;

    JournalTexts texts_;
    std::shared_ptr<const JournalData> data_;
    QString filter_;
    bool filtered_ = false;
    std::vector<std::uint32_t> rows_; // shown rows (0 the newest entry) while filtered
};

} // namespace dresk
