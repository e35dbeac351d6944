// What a send does beyond running the processor: the journal, the guard against sending a
// file twice, the files' own descriptions, and file names that are bytes.
#include "ui/SendFixture.h"

#include "base/FileSystem.h"
#include "base/Platform.h"
#include "describe/ArchiveMaker.h"
#include "journal/JournalEntry.h"
#include "journal/SendHistory.h"
#include "settings/SettingsFile.h"
#include "support/CaseName.h"
#include "support/Privet.h"
#include "support/ReadOnly.h"
#include "ui/journal/JournalWindow.h"
#include "ui/main/DescriptionLookup.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>

namespace dresk::test {
namespace {

namespace fs = std::filesystem;

class SendExtras : public SendFromWindow {
protected:
    SendHistory journal() const { return SendHistory::read(start.file("dresk.log")); }
    QString status() const { return windows->mainform->statusBar()->currentMessage(); }

    // Presses the send button and answers the question about earlier sends with the button
    // whose caption is answer; returns that question's text (empty when none was asked).
    QString pressAnswering(const QString& answer, bool dontAskAgain = false) {
        QString question;
        MessageBoxAnswerer answerer([&](QMessageBox& box) -> QAbstractButton* {
            if (box.objectName() != "earliersends")
                return nullptr;
            question = box.text();
            if (dontAskAgain)
                box.checkBox()->setChecked(true);
            for (QAbstractButton* button : box.buttons())
                if (button->text() == answer)
                    return button;
            ADD_FAILURE() << "no button " << answer.toStdString();
            return nullptr;
        });
        widget<QPushButton>("hatch")->click();
        EXPECT_TRUE(waitUntil([&] { return !windows->mainform->isSending(); }));
        return question;
    }
};

// --- The journal -----------------------------------------------------------------------------

TEST_F(SendExtras, EveryRunLeavesItsLineInTheJournal) {
    prepare();
    choose({"a.zip", "b.zip"}, "SU.FILES", "two\tfiles");
    widget<QCheckBox>("rmaftersend")->setChecked(true);
    EXPECT_EQ(press(), "");

    ScopedEnv fails("FAKE_KELTO_EXIT", "3");
    choose({"c.zip"}, "FIDO.DOCS", "");
    press();

    // Each run's started line goes before it; the outcomes follow once the send's runs are over.
    const SendHistory lines = journal();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines.foreignLines() + lines.corruptLines(), 0u);
    for (const std::size_t i : {0u, 1u, 4u})
        EXPECT_EQ(lines[i].outcome, Outcome::Started) << i;
    EXPECT_EQ(lines[0].path, out("a.zip"));
    EXPECT_EQ(lines[4].path, out("c.zip"));
    const JournalRecord a = lines[2];
    EXPECT_EQ(a.outcome, Outcome::Sent);
    EXPECT_EQ(a.echo, "SU.FILES");
    EXPECT_EQ(a.path, out("a.zip"));
    EXPECT_EQ(a.size, 5u);         // "a.zip"
    EXPECT_EQ(a.crc, 0x9FC13DB9u); // zlib.crc32(b"a.zip")
    EXPECT_TRUE(a.deleted);
    EXPECT_EQ(a.description, "two\tfiles");
    EXPECT_EQ(lines[3].path, out("b.zip"));
    const JournalRecord c = lines[5];
    EXPECT_EQ(c.outcome, Outcome::Failed);
    EXPECT_EQ(c.reason, "exit status 3");
    EXPECT_FALSE(c.deleted);
    EXPECT_EQ(c.echo, "FIDO.DOCS");
}

TEST_F(SendExtras, AJournalThatCannotBeWrittenNeverStopsASend) {
    prepare();
    writeFile(start.file("dresk.log"), "");
    ReadOnly locked(start.file("dresk.log"));
    if (!locked.effective())
        GTEST_SKIP() << "no way to make the journal unwritable here";
    choose({"a.zip"}, "SU.FILES", "");
    widget<QCheckBox>("rmaftersend")->setChecked(true);
    EXPECT_EQ(press(), "");
    EXPECT_EQ(runs(), 1u);
    EXPECT_FALSE(fs::exists(out("a.zip")));
    EXPECT_TRUE(status().contains("1 из 1")) << status().toStdString();
    EXPECT_TRUE(status().contains("dresk.log")) << status().toStdString();
}

TEST_F(SendExtras, CtrlJShowsTheJournalAndASendAddsToItWhileItIsOpen) {
    prepare();
    choose({"a.zip"}, "SU.FILES", "");
    press();
    QTest::keyClick(windows->mainform.get(), Qt::Key_J, Qt::ControlModifier);
    auto* journal = windows->mainform->findChild<JournalWindow*>("journalform");
    ASSERT_NE(journal, nullptr);
    EXPECT_TRUE(journal->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !journal->isLoading(); }));
    EXPECT_EQ(journal->model().rowCount(), 1);

    choose({"b.zip"}, "SU.FILES", "");
    press();
    ASSERT_TRUE(waitUntil([&] { return journal->model().rowCount() == 2; }));
}

// --- The guard against sending a file twice ---------------------------------------------------

TEST_F(SendExtras, TheSameFileIntoTheSameEchoAsksFirst) {
    prepare();
    choose({"a.zip"}, "SU.FILES", "");
    EXPECT_EQ(press(), "");
    EXPECT_EQ(runs(), 1u);

    // Into another echo: no question.
    choose({"a.zip"}, "FIDO.DOCS", "");
    EXPECT_EQ(pressAnswering("—"), "");
    EXPECT_EQ(runs(), 2u);

    // The same file into the same echo: asked; "send again" sends it.
    choose({"a.zip", "b.zip"}, "SU.FILES", "");
    const QString question = pressAnswering("Отправить ещё раз");
    EXPECT_TRUE(question.contains("a.zip")) << question.toStdString();
    EXPECT_FALSE(question.contains("b.zip")) << question.toStdString();
    EXPECT_EQ(runs(), 4u);

    // Changed since (same name, other contents): no question.
    writeFile(out("a.zip"), "a newer a.zip");
    choose({"a.zip"}, "SU.FILES", "");
    EXPECT_EQ(pressAnswering("—"), "");
    EXPECT_EQ(runs(), 5u);
}

TEST_F(SendExtras, ARunWithoutAnOutcomeIsAskedAboutAsUnknown) {
    prepare();
    choose({"b.zip"}, "SU.FILES", "");
    press();
    const SendHistory before = journal();
    ASSERT_FALSE(before.empty());
    const std::string bSent(before.newest(0).when);
    // a.zip's run into SU.FILES began, and dresk was killed before its outcome was written.
    JournalEntry started;
    started.when = "2024-05-01 10:00:00";
    started.outcome = Outcome::Started;
    started.echo = "SU.FILES";
    started.path = out("a.zip");
    started.size = 5;         // "a.zip"
    started.crc = 0x9FC13DB9; // zlib.crc32(b"a.zip")
    writeFile(start.file("dresk.log"), readFile(start.file("dresk.log")) + formatLine(started));

    choose({"a.zip", "b.zip"}, "SU.FILES", "");
    const QString question = pressAnswering("Отменить отправку");
    EXPECT_EQ(question.toStdString(),
              "Эти файлы уже отправлялись в файлэху SU.FILES:\n\n"
              "a.zip — отправка в эту файлэху начата 2024-05-01 10:00:00, итог неизвестен (файл "
              "мог быть отправлен)\n"
              "b.zip — отправлен " +
                  bSent + "\n\nОтправить их ещё раз?");
    EXPECT_EQ(runs(), 1u);
}

TEST_F(SendExtras, SkippingSendsOnlyTheOthersAndCancellingSendsNothing) {
    prepare();
    choose({"a.zip"}, "SU.FILES", "");
    press();
    ASSERT_EQ(runs(), 1u);

    choose({"a.zip", "b.zip"}, "SU.FILES", "");
    widget<QCheckBox>("rmaftersend")->setChecked(true);
    EXPECT_FALSE(pressAnswering("Отменить отправку").isEmpty());
    EXPECT_EQ(runs(), 1u);
    EXPECT_TRUE(fs::exists(out("a.zip")));
    EXPECT_TRUE(fs::exists(out("b.zip")));
    EXPECT_TRUE(widget<QCheckBox>("rmaftersend")->isChecked()); // the form as it was

    EXPECT_FALSE(pressAnswering("Отправить только остальные").isEmpty());
    const auto records = readFakeKeltoRecords(start.file("record"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].argv[5], out("b.zip"));
    EXPECT_TRUE(fs::exists(out("a.zip")));
    EXPECT_FALSE(fs::exists(out("b.zip")));
}

TEST_F(SendExtras, TheQuestionComesOverTheProgress) {
    prepare();
    choose({"a.zip"}, "SU.FILES", "");
    press();
    // The progress is up at once, while the files are still being checked; the question
    // then comes over it, and can be answered.
    windows->mainform->setProgressDelay(std::chrono::milliseconds(0));
    choose({"a.zip", "b.zip"}, "SU.FILES", "");
    MessageBoxAnswerer answerer([&](QMessageBox& box) -> QAbstractButton* {
        EXPECT_EQ(box.objectName(), "earliersends");
        EXPECT_NE(windows->mainform->findChild<QProgressDialog*>("sendprogress"), nullptr);
        EXPECT_EQ(QApplication::activeModalWidget(), &box);
        return box.buttons().first(); // send again
    });
    widget<QPushButton>("hatch")->click();
    EXPECT_TRUE(waitUntil([&] { return !windows->mainform->isSending(); }));
    EXPECT_EQ(answerer.texts().size(), 1);
    EXPECT_EQ(runs(), 3u);
}

TEST_F(SendExtras, DontAskAgainTurnsTheGuardOff) {
    prepare();
    choose({"a.zip"}, "SU.FILES", "");
    press();
    choose({"a.zip"}, "SU.FILES", "");
    EXPECT_FALSE(pressAnswering("Отправить ещё раз", true).isEmpty());
    EXPECT_TRUE(waitUntil(
        [&] { return SettingsFile::inDirectory(start.str()).read("options", "dupguard") == "0"; }));
    choose({"a.zip"}, "SU.FILES", "");
    EXPECT_EQ(pressAnswering("—"), "");
    EXPECT_EQ(runs(), 3u);
}

// --- A file's own description -----------------------------------------------------------------

// The focused file's DIZ is shown as drawn: its frame in box drawing characters, its colours;
// the field gets the clean line made from the same text.
TEST_F(SendExtras, TheDizIsShownAsDrawnBesideItsLine) {
    prepare(fakeKeltoPath(), "[codepages]\ndiz=CP437\n");
    writeArchive(out("e.zip"), kZip,
                 {{"FILE_ID.DIZ", "\xC9\xCD\xCD\xBB\r\n\xBA \x1B[1;33mTools\x1B[0m for "
                                  "sysops \xBA\r\n\xC8\xCD\xCD\xBC\r\n"}});
    windows->mainform->fileList().reread();
    auto* view = widget<QTextEdit>("dizview");
    auto* caption = widget<QLabel>("dizsource");
    EXPECT_EQ(withoutMnemonic(caption->text()), "Текст файла: описания нет");

    windows->mainform->fileList().selectNames({"e.zip"});
    ASSERT_TRUE(waitUntil([&] { return !view->toPlainText().isEmpty(); }, 10000));
    EXPECT_EQ(view->toPlainText(), "╔══╗\n║ Tools for sysops ║\n╚══╝\n");
    EXPECT_EQ(withoutMnemonic(caption->text()), "Текст файла: FILE_ID.DIZ, кодовая страница CP437");
    EXPECT_EQ(view->accessibleName(), "Текст файла: FILE_ID.DIZ, кодовая страница CP437");
    EXPECT_EQ(widget<QLineEdit>("descr")->text(), "Tools for sysops");

    // "Tools" in bright yellow, the frame in the screen's grey, both on black.
    QTextCursor at(view->document());
    at.setPosition(int(view->toPlainText().indexOf("Tools")) + 1);
    EXPECT_EQ(at.charFormat().foreground().color(), QColor(0xFF, 0xFF, 0x55));
    EXPECT_EQ(at.charFormat().background().color(), QColor(0, 0, 0));
    at.setPosition(1);
    EXPECT_EQ(at.charFormat().foreground().color(), QColor(0xAA, 0xAA, 0xAA));
    // Fixed pitch wherever the system has such a font.
    if (QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).fixedPitch()) {
        EXPECT_TRUE(QFontInfo(view->font()).fixedPitch());
    }

    // A file that carries nothing empties the view.
    windows->mainform->fileList().selectNames({"a.zip"});
    ASSERT_TRUE(waitUntil([&] { return view->toPlainText().isEmpty(); }, 10000));
    EXPECT_EQ(withoutMnemonic(caption->text()), "Текст файла: описания нет");
}

// A send whose files' own descriptions had to be adapted to the code page says so, and the
// runs get the adapted lines, never the typed text in their place.
TEST_F(SendExtras, AnAdaptedDescriptionIsSaidAndNeverSwapped) {
    prepare(fakeKeltoPath(), "[codepages]\nansi=CP1251\noem=CP866\ndiz=CP437\n");
    writeArchive(out("a.zip"), kZip, {{"FILE_ID.DIZ", "\xBA Caf\x82 \xBA\r\n"}});
    writeFile(out("files.bbs"), "b.zip  Plain words\n");
    widget<QCheckBox>("descfromfile")->click();
    choose({"a.zip", "b.zip", "c.zip"}, "SU.FILES", "typed");
    EXPECT_EQ(press(), "");
    const auto records = readFakeKeltoRecords(start.file("record"));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].argv[8], "Cafe");
    EXPECT_EQ(records[1].argv[8], "Plain words");
    EXPECT_EQ(records[2].argv[8], "typed");
    EXPECT_TRUE(status().contains("приведены к кодовой странице CP1251: 1"))
        << status().toStdString();
}

// An upload made to hang archive readers (it hung libarchive's xar reader for good) holds
// nothing up: the next file focused gets its description, and a send with each file's own
// description sends every file.
TEST_F(SendExtras, AHostileUploadHoldsNothingUp) {
    prepare();
    fs::copy_file(DRESK_HANG_XAR, out("hang.xar"));
    writeArchive(out("e.zip"), kZip, {{"FILE_ID.DIZ", "Next file"}});
    windows->mainform->fileList().reread();
    auto* descr = widget<QLineEdit>("descr");
    windows->mainform->fileList().selectNames({"hang.xar"});
    windows->mainform->fileList().selectNames({"e.zip"});
    ASSERT_TRUE(waitUntil([&] { return descr->text() == "Next file"; }, 20000));

    descr->clear();
    widget<QCheckBox>("descfromfile")->click();
    choose({"a.zip", "hang.xar", "e.zip"}, "SU.FILES", "typed");
    EXPECT_EQ(press(), "");
    const auto records = readFakeKeltoRecords(start.file("record"));
    ASSERT_EQ(records.size(), 3u); // in list order: a.zip, e.zip, hang.xar
    EXPECT_EQ(records[1].argv[8], "Next file");
    EXPECT_EQ(records[2].argv[5], out("hang.xar"));
    EXPECT_EQ(records[2].argv[8], "typed");
}

TEST_F(SendExtras, TheFocusedFilesOwnDescriptionFillsTheFieldButNeverATypedOne) {
    prepare(fakeKeltoPath(), "[codepages]\ndiz=CP866\n");
    writeArchive(out("e.zip"), kZip,
                 {{"FILE_ID.DIZ", "\x1B[1;33mWeekly\x1B[0m nodelist\r\n\xB3 for R50 \xB3\r\n"}});
    writeFile(out("files.bbs"), "c.zip  Kelto manual\n            | second line\n");
    windows->mainform->fileList().reread();
    auto* descr = widget<QLineEdit>("descr");

    windows->mainform->fileList().selectNames({"e.zip"});
    ASSERT_TRUE(waitUntil([&] { return !descr->text().isEmpty(); }, 10000));
    EXPECT_EQ(descr->text(), "Weekly nodelist for R50"); // codes and the frame are gone
    EXPECT_TRUE(status().contains("FILE_ID.DIZ")) << status().toStdString();

    // The next file's own description takes the place of the one dresk put there.
    windows->mainform->fileList().selectNames({"c.zip"});
    ASSERT_TRUE(waitUntil([&] { return descr->text() == "Kelto manual second line"; }, 10000));

    // A text the user typed stays, whatever the focus does.
    descr->setFocus();
    descr->selectAll();
    QTest::keyClicks(descr, "my own words");
    windows->mainform->fileList().selectNames({"e.zip"});
    auto* lookup = windows->mainform->findChild<DescriptionLookup*>();
    ASSERT_NE(lookup, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !lookup->isRunning(); }));
    EXPECT_EQ(descr->text(), "my own words");
}

TEST_F(SendExtras, EachFileCanBeSentWithItsOwnDescription) {
    prepare();
    writeFile(out("files.bbs"), "a.zip  First file\nb.zip  Second file\n");
    widget<QCheckBox>("descfromfile")->click();
    EXPECT_TRUE(waitUntil([&] {
        return SettingsFile::inDirectory(start.str()).read("options", "descfromfile") == "1";
    }));
    choose({"a.zip", "b.zip", "c.zip"}, "SU.FILES", "for the rest");
    EXPECT_EQ(press(), "");
    const auto records = readFakeKeltoRecords(start.file("record"));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].argv[8], "First file");
    EXPECT_EQ(records[1].argv[8], "Second file");
    EXPECT_EQ(records[2].argv[8], "for the rest");
}

// --- File names are bytes ----------------------------------------------------------------------

// (code pages in dresk.ini, the file's name on disk) -> what the processor receives as the
// file's path, or the refusal.
struct NameBytes {
    const char* name;
    std::string ansi;
    std::string oem;
    std::string fileName;
    std::string description;  // typed, UTF-8
    std::string expectedName; // as kelto gets it; empty: the send is refused
    std::string expectedDescription;
};

class FileNameBytes : public SendExtras, public ::testing::WithParamInterface<NameBytes> {};

TEST_P(FileNameBytes, ReachTheProcessorExactlyAndAreDeletedExactly) {
    const NameBytes& row = GetParam();
    if (platform::kWindows && row.ansi.empty())
        GTEST_SKIP() << "on Windows a profile without code pages takes the system's own, and "
                        "every file name is valid text";
    fs::create_directory(start.path() / "out");
    writeFile(out(row.fileName), "x");
    writeFile(out("other.zip"), "o");
    writeFile(start.file("olvane.cfg"), "filearea SU.FILES /b\n");
    writeSettings("[path]\nconfig=" + start.file("olvane.cfg") + "\nkelto=" + fakeKeltoPath() +
                  "\nlast=" + start.file("out") + "\n[codepages]\nansi=" + row.ansi +
                  "\noem=" + row.oem + "\n");
    startProgram();
    choose({row.fileName, "other.zip"}, "SU.FILES", QString::fromStdString(row.description));
    widget<QCheckBox>("rmaftersend")->setChecked(true);
    const QString message = press();
    const auto records = readFakeKeltoRecords(start.file("record"));
    if (row.expectedName.empty()) {
        EXPECT_TRUE(message.contains("нельзя передать kelto")) << message.toStdString();
        EXPECT_TRUE(records.empty());
        EXPECT_TRUE(fileStatus(out(row.fileName)).has_value());
        return;
    }
    EXPECT_EQ(message, "");
    ASSERT_EQ(records.size(), 2u);
    // Names that are not plain ASCII come after the others in the list.
    EXPECT_EQ(records[0].argv[5], out("other.zip"));
    EXPECT_EQ(records[1].argv[5], out(row.expectedName));
    EXPECT_EQ(records[1].argv[8], row.expectedDescription);
    EXPECT_FALSE(fileStatus(out(row.fileName)).has_value()); // the very file, by its own bytes
    EXPECT_FALSE(fileStatus(out("other.zip")).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileNameBytes,
    ::testing::Values(
        NameBytes{"utf8 system without code pages", "", "", kPrivetUtf8 + ".zip", kPrivetUtf8,
                  kPrivetUtf8 + ".zip", kPrivetUtf8},
        NameBytes{"russian pair on a utf8 system", "CP1251", "CP866", kPrivetUtf8 + ".zip",
                  kPrivetUtf8, kPrivetCp866 + ".zip", kPrivetCp1251},
        NameBytes{"invalid utf8 passes exactly", "", "", kPrivetCp866 + ".zip", "x",
                  kPrivetCp866 + ".zip", "x"},
        NameBytes{"a name cp866 cannot hold", "CP1251", "CP866", kEuroUtf8 + ".zip", "x", "", ""}),
    caseName<NameBytes>);

TEST_F(SendExtras, ARereadKeepsTheSelectionOfANameThatIsNotValidText) {
    if (platform::kWindows)
        GTEST_SKIP() << "Windows' file names are UTF-16: every one is valid text";
    prepare();
    const std::string odd = kPrivetCp866 + ".zip";
    writeFile(out(odd), "x");
    windows->mainform->fileList().reread();
    settle();
    windows->mainform->fileList().selectNames({odd, "b.zip"});
    writeFile(out("new.zip"), "n");
    windows->mainform->fileList().reread();
    settle();
    FileList& list = windows->mainform->fileList();
    std::vector<std::string> selected;
    for (int row = 0; row < list.count(); ++row)
        if (list.isSelected(row))
            selected.push_back(list.entry(row));
    EXPECT_EQ(selected, (std::vector<std::string>{"b.zip", odd}));
    EXPECT_EQ(list.currentFilePath(), out("b.zip"));
}

} // namespace
} // namespace dresk::test
