#include "ui/UiTest.h"

#include "journal/JournalEntry.h"
#include "profile/Profile.h"
#include "settings/SettingsFile.h"
#include "support/CaseName.h"
#include "support/Privet.h"
#include "support/ReadOnly.h"
#include "text/CodePages.h"
#include "ui/common/SettingsStore.h"
#include "ui/echoes/EchoSelector.h"
#include "ui/journal/JournalWindow.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace dresk::test {
namespace {

// "Утилиты для сисопа" in CP1251 and "Отчёт" in UTF-8, written out so that expectations do
// not come from the converters under test.
const std::string kToolsCp1251 =
    "\xD3\xF2\xE8\xEB\xE8\xF2\xFB\x20\xE4\xEB\xFF\x20\xF1\xE8\xF1\xEE\xEF\xE0";
const std::string kReportUtf8 = "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82";

JournalEntry entry(const char* when, Outcome outcome, const char* reason, const char* echo,
                   const std::string& path, std::uint64_t size, const std::string& description) {
    return JournalEntry{when, outcome, reason, echo, path, size, 0x1234ABCD, false, description};
}

// One entry of each outcome, oldest first, as the journal holds them.
const std::vector<JournalEntry>& sends() {
    static const std::vector<JournalEntry> entries = {
        entry("2024-03-01 09:15:00", Outcome::Sent, "", "R50.SOFT", "/srv/out/tools.zip", 12345,
              kToolsCp1251),
        entry("2024-03-02 10:00:00", Outcome::Failed, "exit status 2", "FIDO.DOCS",
              "/srv/out/" + kReportUtf8 + ".zip", 700, "Monthly report"),
        entry("2024-03-03 11:30:00", Outcome::Cancelled, "", "R50.NODELIST",
              "/srv/out/nodelist.a63", 250000, ""),
        entry("2024-03-04 12:45:00", Outcome::Stopped, "", "r50.soft", "/srv/out/soft.rar", 1,
              kPrivetCp1251),
        entry("2024-03-05 13:00:00", Outcome::Refused, "", "XOFCELIST", "/srv/out/empty.txt", 0,
              "Empty"),
        entry("2024-03-06 14:20:00", Outcome::Refused, "not a file", "XOFCELIST", "/srv/out/dir", 0,
              ""),
    };
    return entries;
}

// How the window shows sends(), newest first.
const std::vector<QStringList>& sendsShown() {
    static const std::vector<QStringList> rows = {
        {"2024-03-06 14:20:00", "XOFCELIST", "/srv/out/dir", "0", "отказано: not a file", ""},
        {"2024-03-05 13:00:00", "XOFCELIST", "/srv/out/empty.txt", "0", "отказано", "Empty"},
        {"2024-03-04 12:45:00", "r50.soft", "/srv/out/soft.rar", "1", "остановлен", "Привет"},
        {"2024-03-03 11:30:00", "R50.NODELIST", "/srv/out/nodelist.a63", "250000", "прерван", ""},
        {"2024-03-02 10:00:00", "FIDO.DOCS", "/srv/out/Отчёт.zip", "700",
         "не отправлен: exit status 2", "Monthly report"},
        {"2024-03-01 09:15:00", "R50.SOFT", "/srv/out/tools.zip", "12345", "отправлен",
         "Утилиты для сисопа"},
    };
    return rows;
}

std::string journalOf(const std::vector<JournalEntry>& entries) {
    std::string text;
    for (const JournalEntry& e : entries)
        text += formatLine(e);
    return text;
}

// The decoder the program hands over: echo names and descriptions in the "ANSI" code page,
// here CP1251.
TextDecoder cp1251Decoder() {
    return [pages = CodePages::create("CP1251", "CP866")](std::string_view bytes) {
        return fromAnsi(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), pages);
    };
}

class JournalWindowTest : public UiTest {
protected:
    std::string journalPath() const { return start.file("dresk.log"); }
    void writeJournal(const std::string& text) const { writeFile(journalPath(), text); }

    // Makes the window and shows it, as the main window does when asked for the journal,
    // then waits until the journal has been read.
    JournalWindow& open() {
        window.reset();
        // The settings as the main window holds them: read once, written through the store.
        settings = std::make_unique<SettingsStore>(Profile::open(start.str()));
        window = std::make_unique<JournalWindow>(journalPath(), *settings, cp1251Decoder());
        window->show();
        // The read runs on a worker: nothing of it has been applied yet.
        EXPECT_TRUE(window->isLoading());
        waitForLoad();
        return *window;
    }

    void waitForLoad() const {
        ASSERT_TRUE(QTest::qWaitFor([this] { return !window->isLoading(); }, 10000));
    }

    template <typename T> T* child(const char* name) const {
        auto* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QTableView* table() const { return child<QTableView>("entries"); }
    QLineEdit* filterField() const { return child<QLineEdit>("filter"); }
    QCheckBox* guardBox() const { return child<QCheckBox>("dupguard"); }
    QString status() const { return child<QLabel>("status")->text(); }

    // The texts of every row the view shows, column by column.
    std::vector<QStringList> shownRows() const {
        const QAbstractItemModel* model = table()->model();
        std::vector<QStringList> rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column)
                cells << model->index(row, column).data().toString();
            rows.push_back(cells);
        }
        return rows;
    }
    // The "Файл" column of every shown row.
    QStringList shownFiles() const {
        QStringList files;
        for (const QStringList& row : shownRows())
            files << row[2];
        return files;
    }

    // Types text into the filter field key by key. QTest::keyClicks knows Latin-1 only; a
    // Cyrillic key gives the code of its capital letter, as the keyboard does.
    void typeFilter(const QString& text) const {
        filterField()->setFocus();
        filterField()->clear();
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, filterField(), Qt::Key(ch.toUpper().unicode()),
                                QString(ch), Qt::NoModifier);
    }

    std::string storedGuard() const {
        return SettingsFile(start.file("dresk.ini")).read("options", "dupguard", "<missing>");
    }

    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<JournalWindow> window;
};

// --- What is shown --------------------------------------------------------------------------

TEST_F(JournalWindowTest, ShowsEveryEntryNewestFirstInItsColumns) {
    writeJournal(journalOf(sends()));
    open();
    EXPECT_EQ(window->windowTitle(), "Журнал отправок");
    EXPECT_FALSE(window->isModal());

    QStringList headers;
    for (int column = 0; column < table()->model()->columnCount(); ++column)
        headers << table()->model()->headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(headers, QStringList({"Дата", "Файлэха", "Файл", "Размер", "Результат", "Описание"}));

    const std::vector<QStringList>& expected = sendsShown();
    const std::vector<QStringList> rows = shownRows();
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], expected[i]) << "row " << i << ": " << rows[i].join('|').toStdString();
    EXPECT_EQ(status(), "Показано записей: 6 из 6. Пропущено строк (повреждённых или чужих): 0");
}

// The window lists a run once: by its outcome line, or, when no outcome line answers its
// started line (dresk killed, the power lost), by that started line, as a run whose fate is
// unknown.
TEST_F(JournalWindowTest, ListsARunOnceAndARunWithoutOutcomeAsUnknown) {
    const char* const kUnknown = "неизвестно: kelto был запущен, итог не записан (файл мог быть "
                                 "отправлен)";
    auto line = [](const char* when, Outcome outcome, const char* reason, const char* echo,
                   const char* path) {
        return entry(when, outcome, reason, echo, path, 10, "run");
    };
    std::vector<JournalEntry> lines = sends(); // written before started lines were
    const std::vector<JournalEntry> runs = {
        line("2024-05-01 10:00:00", Outcome::Started, "", "R50.SOFT", "/srv/out/a.zip"),
        line("2024-05-01 10:00:05", Outcome::Sent, "", "R50.SOFT", "/srv/out/a.zip"),
        line("2024-05-01 10:02:00", Outcome::Started, "", "FIDO.DOCS", "/srv/out/b.zip"),
        line("2024-05-01 10:03:00", Outcome::Started, "", "R50.SOFT", "/srv/out/a.zip"),
        line("2024-05-01 10:03:04", Outcome::Failed, "exit status 2", "R50.SOFT", "/srv/out/a.zip"),
        // Two starts of one run and one outcome: the later start is the one answered.
        line("2024-05-01 10:05:00", Outcome::Started, "", "R50.NODELIST", "/srv/out/d.a63"),
        line("2024-05-01 10:06:00", Outcome::Started, "", "R50.NODELIST", "/srv/out/d.a63"),
        line("2024-05-01 10:07:00", Outcome::Sent, "", "R50.NODELIST", "/srv/out/d.a63"),
        line("2024-05-01 10:08:00", Outcome::Started, "", "XOFCELIST", "/srv/out/c.txt"),
    };
    lines.insert(lines.end(), runs.begin(), runs.end());
    writeJournal(journalOf(lines));
    open();

    std::vector<QStringList> expected = {
        {"2024-05-01 10:08:00", "XOFCELIST", "/srv/out/c.txt", "10", kUnknown, "run"},
        {"2024-05-01 10:07:00", "R50.NODELIST", "/srv/out/d.a63", "10", "отправлен", "run"},
        {"2024-05-01 10:05:00", "R50.NODELIST", "/srv/out/d.a63", "10", kUnknown, "run"},
        {"2024-05-01 10:03:04", "R50.SOFT", "/srv/out/a.zip", "10", "не отправлен: exit status 2",
         "run"},
        {"2024-05-01 10:02:00", "FIDO.DOCS", "/srv/out/b.zip", "10", kUnknown, "run"},
        {"2024-05-01 10:00:05", "R50.SOFT", "/srv/out/a.zip", "10", "отправлен", "run"},
    };
    expected.insert(expected.end(), sendsShown().begin(), sendsShown().end());
    const std::vector<QStringList> rows = shownRows();
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], expected[i]) << "row " << i << ": " << rows[i].join('|').toStdString();
    EXPECT_EQ(status(), "Показано записей: 12 из 12. Пропущено строк (повреждённых или чужих): 0");
    // The whole text is in the tip, for the column cuts it short.
    EXPECT_EQ(table()->model()->index(0, JournalTexts::Result).data(Qt::ToolTipRole).toString(),
              kUnknown);

    // The filter looks at the listed rows only: the started lines left out are not found.
    const std::vector<std::pair<const char*, QStringList>> filters = {
        {"НЕИЗВЕСТНО", {"/srv/out/c.txt", "/srv/out/d.a63", "/srv/out/b.zip"}},
        {"a.zip", {"/srv/out/a.zip", "/srv/out/a.zip"}},
        {"b.zip", {"/srv/out/b.zip"}},
        {"10:06", {}},
        {"05-01 10:00:00", {}},
    };
    for (const auto& [typed, files] : filters) {
        typeFilter(QString::fromUtf8(typed));
        EXPECT_EQ(shownFiles(), files) << typed;
        EXPECT_EQ(status(), QStringLiteral("Показано записей: %1 из 12. Пропущено строк "
                                           "(повреждённых или чужих): 0")
                                .arg(files.size()))
            << typed;
    }
    typeFilter("b.zip");
    ASSERT_EQ(shownRows().size(), 1u);
    EXPECT_EQ(shownRows()[0][JournalTexts::Result], kUnknown);
}

// A journal written before started lines were costs no list of the rows to show.
TEST_F(JournalWindowTest, AJournalWithoutStartedLinesNeedsNoListOfRows) {
    writeJournal(journalOf(sends()));
    const JournalModel model(cp1251Decoder());
    const auto data = JournalData::read(journalPath(), model.texts());
    ASSERT_FALSE(data->cancelled);
    EXPECT_TRUE(data->listsAll);
    EXPECT_TRUE(data->listed.empty());
    EXPECT_EQ(data->listedCount(), sends().size());
    EXPECT_EQ(data->search.rows(), sends().size());
}

TEST_F(JournalWindowTest, SkipsAndCountsLinesThatAreNotWholeEntries) {
    const std::string unfinished = formatLine(sends()[2]);
    writeJournal("a line some other program left here\n" + formatLine(sends()[0]) +
                 "dresk1\t2024-03-01 09:20:00\tsent\tdamaged\n" + formatLine(sends()[1]) +
                 unfinished.substr(0, unfinished.size() / 2));
    open();
    EXPECT_EQ(shownFiles(), QStringList({"/srv/out/Отчёт.zip", "/srv/out/tools.zip"}));
    EXPECT_EQ(status(), "Показано записей: 2 из 2. Пропущено строк (повреждённых или чужих): 3");
}

TEST_F(JournalWindowTest, MissingJournalShowsAnEmptyListUntilReloaded) {
    open();
    EXPECT_EQ(table()->model()->rowCount(), 0);
    EXPECT_EQ(status(), "Показано записей: 0 из 0. Пропущено строк (повреждённых или чужих): 0");
    EXPECT_FALSE(std::filesystem::exists(journalPath()));

    // A send wrote its first line; the main window asks for a new read, twice in a row, as
    // two sends ending close together do. What is shown at the end is the file as it is.
    writeJournal(formatLine(sends()[0]));
    window->reload();
    writeJournal(journalOf({sends()[0], sends()[1]}));
    window->reload();
    EXPECT_TRUE(window->isLoading());
    waitForLoad();
    EXPECT_EQ(shownFiles(), QStringList({"/srv/out/Отчёт.zip", "/srv/out/tools.zip"}));
    EXPECT_EQ(status(), "Показано записей: 2 из 2. Пропущено строк (повреждённых или чужих): 0");
}

TEST_F(JournalWindowTest, UnreadableJournalSaysSoInTheStatusLine) {
    std::filesystem::create_directory(journalPath());
    open();
    EXPECT_EQ(table()->model()->rowCount(), 0);
    EXPECT_TRUE(status().contains("Журнал прочитан не весь: ")) << status().toStdString();
}

// --- The filter -----------------------------------------------------------------------------

struct FilterCase {
    const char* name;
    const char* typed;
    QStringList files; // the "Файл" column of the rows that stay, newest first
};

class JournalFilter : public JournalWindowTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(JournalFilter, KeepsTheRowsOneOfWhoseColumnsHoldsTheText) {
    const FilterCase& row = GetParam();
    writeJournal(journalOf(sends()));
    open();
    typeFilter(QString::fromUtf8(row.typed));
    EXPECT_EQ(filterField()->text(), QString::fromUtf8(row.typed));
    EXPECT_EQ(shownFiles(), row.files);
    EXPECT_EQ(status(), QStringLiteral("Показано записей: %1 из 6. Пропущено строк (повреждённых "
                                       "или чужих): 0")
                            .arg(row.files.size()));

    filterField()->clear();
    EXPECT_EQ(shownRows().size(), sends().size());
}

INSTANTIATE_TEST_SUITE_P(
    Journal, JournalFilter,
    ::testing::Values(
        FilterCase{"echo in another case", "R50.soft", {"/srv/out/soft.rar", "/srv/out/tools.zip"}},
        FilterCase{
            "Cyrillic description from the ANSI code page", "УТИЛИТЫ", {"/srv/out/tools.zip"}},
        FilterCase{"Cyrillic file name with yo", "отЧЁТ", {"/srv/out/Отчёт.zip"}},
        FilterCase{"date", "03-04 12", {"/srv/out/soft.rar"}},
        FilterCase{"size", "250000", {"/srv/out/nodelist.a63"}},
        FilterCase{"outcome in Russian", "НЕ ОТПРАВЛЕН", {"/srv/out/Отчёт.zip"}},
        FilterCase{"reason", "Exit Status", {"/srv/out/Отчёт.zip"}},
        FilterCase{"one row however many columns match",
                   "xofcelist",
                   {"/srv/out/dir", "/srv/out/empty.txt"}},
        FilterCase{"nothing matches", "zzz", {}},
        FilterCase{"not across two columns", "soft/srv", {}},
        FilterCase{"not across two rows", "Empty2024", {}}),
    caseName<FilterCase>);

TEST_F(JournalWindowTest, EveryShownTextFindsItsOwnRow) {
    // The filter searches texts prepared apart from the ones the view shows; whatever a cell
    // shows, in capitals, must find the row it is in.
    writeJournal(journalOf(sends()));
    open();
    const std::vector<QStringList> rows = shownRows();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (const QString& cell : rows[row]) {
            if (cell.isEmpty())
                continue;
            filterField()->setText(cell.toUpper());
            EXPECT_TRUE(shownFiles().contains(rows[row][2]))
                << "row " << row << ", typed " << cell.toUpper().toStdString();
        }
    }
}

TEST_F(JournalWindowTest, FilterSearchesWhatADecoderThatChangesAsciiShows) {
    // Texts of ASCII bytes are searched without decoding only when the decoder leaves ASCII as
    // it is; this one does not.
    writeJournal(journalOf(sends()));
    JournalModel model([](std::string_view bytes) {
        return QStringLiteral("<%1>").arg(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())));
    });
    model.setJournal(JournalData::read(journalPath(), model.texts()));
    ASSERT_EQ(model.rowCount(), 6);
    model.setFilter("<fido.docs>");
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, JournalTexts::Echo).data().toString(), "<FIDO.DOCS>");
    model.setFilter("<monthly report>");
    EXPECT_EQ(model.rowCount(), 1);
    model.setFilter("<>");
    EXPECT_EQ(model.rowCount(), 2); // the two entries without a description
}

// --- The duplicate guard's switch -----------------------------------------------------------

struct GuardCase {
    const char* name;
    const char* settings; // nullptr: no dresk.ini
    bool asks;
};

class JournalGuardShown : public JournalWindowTest,
                          public ::testing::WithParamInterface<GuardCase> {};

TEST_P(JournalGuardShown, OnlyZeroTurnsTheQuestionOff) {
    const GuardCase& row = GetParam();
    if (row.settings != nullptr)
        writeSettings(row.settings);
    open();
    EXPECT_EQ(guardBox()->isChecked(), row.asks);
    EXPECT_EQ(withoutMnemonic(guardBox()->text()), "Спрашивать перед повторной отправкой");
}

INSTANTIATE_TEST_SUITE_P(
    Journal, JournalGuardShown,
    ::testing::Values(GuardCase{"no settings file", nullptr, true},
                      GuardCase{"no key", "[path]\nlast=/srv\n", true},
                      GuardCase{"zero", "[options]\ndupguard=0\n", false},
                      GuardCase{"one", "[options]\ndupguard=1\n", true},
                      GuardCase{"other word", "[options]\ndupguard=off\n", true},
                      GuardCase{"in another section", "[path]\ndupguard=0\n", true}),
    caseName<GuardCase>);

TEST_F(JournalWindowTest, GuardSwitchIsStoredAndReadBack) {
    writeSettings("[path]\nconfig=/etc/olvane.cfg\n");
    open();
    ASSERT_TRUE(guardBox()->isChecked());

    guardBox()->setFocus();
    QTest::keyClick(guardBox(), Qt::Key_Space);
    EXPECT_FALSE(guardBox()->isChecked());
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedGuard() == "0"; }, 10000));
    EXPECT_EQ(SettingsFile(start.file("dresk.ini")).read("path", "config"), "/etc/olvane.cfg");

    // Closed and shown again, the window shows what it stored.
    window->close();
    window->show();
    EXPECT_FALSE(guardBox()->isChecked());
    waitForLoad();

    // A program started anew shows what was stored.
    open();
    EXPECT_FALSE(guardBox()->isChecked());
    guardBox()->setFocus();
    QTest::keyClick(guardBox(), Qt::Key_Space);
    EXPECT_TRUE(guardBox()->isChecked());
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedGuard() == "1"; }, 10000));
}

TEST_F(JournalWindowTest, RefusedGuardWriteShowsTheErrorAndKeepsTheSetting) {
    const std::string before = "[options]\ndupguard=1\n";
    writeSettings(before);
    open();
    ReadOnly readOnly(start.file("dresk.ini"));
    if (!readOnly.effective())
        GTEST_SKIP() << "cannot make the settings file read-only here";
    guardBox()->setFocus();
    const QString shown = waitForMessageBox([&] { QTest::keyClick(guardBox(), Qt::Key_Space); });
    EXPECT_EQ(shown.toStdString(), "Unable to write to " + start.file("dresk.ini"));
    EXPECT_TRUE(guardBox()->isChecked());
    EXPECT_EQ(settingsText(), before);
}

} // namespace
} // namespace dresk::test
