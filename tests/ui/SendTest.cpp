#include "ui/UiTest.h"

#include "ui/SendFixture.h"

#include "base/FileSystem.h"
#include "support/FakeKelto.h"
#include "support/Privet.h"
#include "ui/browser/FileList.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <filesystem>

namespace dresk::test {
namespace {

namespace fs = std::filesystem;

// The refusals come in a fixed order: paths, then echo, then file. Each press here satisfies one
// more condition than the one before. The first settings hold only "last", so the paths to the
// configuration and to kelto are missing.
TEST_F(SendFromWindow, AnswersWithOneOfTheThreeMessages) {
    writeSettings("[path]\nlast=/\n");
    startProgram();
    EXPECT_EQ(press(), "Вы должны сначала сконфигурировать утилиту! Укажите пути!");
    // The first window has to go before prepare() writes complete settings and starts the program
    // again.
    windows.reset();

    prepare();
    // Index -1 means no echo is selected. No file is selected at this point either, so the answer
    // also shows that the echo is checked before the file.
    widget<QComboBox>("fileecho")->setCurrentIndex(-1);
    EXPECT_EQ(press(), "Укажите файлэху, в которую посылается файл!");
    widget<QComboBox>("fileecho")->setCurrentIndex(0);
    EXPECT_EQ(press(), "Укажите файл, который посылается!");
    EXPECT_EQ(runs(), 0u);
}

TEST_F(SendFromWindow, ThreeFilesWithDeletionResetTheFormToTheStartUpDefault) {
    prepare();
    // A new default stored during the run takes effect only at the next start.
    widget<QComboBox>("fileecho")->setCurrentIndex(1);
    waitForMessageBox([&] { widget<QPushButton>("use_by_default")->click(); });

    choose({"a.zip", "b.zip", "d.zip"}, "FIDO.DOCS", "weekly \"files\"");
    widget<QCheckBox>("rmaftersend")->setChecked(true);
    EXPECT_EQ(press(), ""); // no message: everything went

    const auto records = readFakeKeltoRecords(start.file("record"));
    ASSERT_EQ(records.size(), 3u);
    // In the recorded arguments, 5 is the file's full path, 6 the echo and 8 the description.
    EXPECT_EQ(records[0].argv[5], out("a.zip"));
    EXPECT_EQ(records[2].argv[5], out("d.zip"));
    EXPECT_EQ(records[0].argv[6], "FIDO.DOCS");
    // Double quotes typed into the description reach the processor as single quotes.
    EXPECT_EQ(records[0].argv[8], "weekly 'files'");
    EXPECT_EQ(records[0].workingDirectory, start.file("out"));
    EXPECT_EQ(windows->mainform->fileList().count(), 1); // re-read: only c.zip is left
    EXPECT_TRUE(fs::exists(out("c.zip")));
    EXPECT_FALSE(widget<QCheckBox>("rmaftersend")->isChecked());
    EXPECT_EQ(widget<QLineEdit>("descr")->text(), "");
    // The echo falls back to pref_fecho as read at the start. The setting is written "r50.soft",
    // so it is matched to the list entry regardless of case.
    EXPECT_EQ(widget<QComboBox>("fileecho")->currentText(), "R50.SOFT");
    EXPECT_TRUE(windows->mainform->statusBar()->currentMessage().contains("FIDO.DOCS"));
}

// The counterpart of the reset above: with "optsave" checked, the echo, the description and the
// deletion box all survive a successful send. The list is still read again, so two of the four
// files remain in it.
TEST_F(SendFromWindow, KeepingTheEchoSettingsKeepsTheDeletionBoxChecked) {
    prepare();
    choose({"a.zip", "b.zip"}, "SU.FILES", "text");
    widget<QCheckBox>("rmaftersend")->setChecked(true);
    widget<QCheckBox>("optsave")->setChecked(true);
    EXPECT_EQ(press(), "");
    EXPECT_FALSE(fs::exists(out("a.zip")));
    EXPECT_TRUE(widget<QCheckBox>("rmaftersend")->isChecked());
    EXPECT_EQ(widget<QLineEdit>("descr")->text(), "text");
    EXPECT_EQ(widget<QComboBox>("fileecho")->currentText(), "SU.FILES");
    EXPECT_EQ(windows->mainform->fileList().count(), 2);
}

TEST_F(SendFromWindow, NoPreferredEchoLeavesNoSelectionAfterASend) {
    prepare();
    // prepare() serves here only to create the files and olvane.cfg. Its window is dropped and the
    // settings are rewritten without pref_fecho before the program starts again.
    windows.reset();
    writeSettings("[path]\nconfig=" + start.file("olvane.cfg") + "\nkelto=" + fakeKeltoPath() +
                  "\nlast=" + start.file("out") + "\n");
    startProgram();
    choose({"a.zip"}, "SU.FILES", "");
    EXPECT_EQ(press(), "");
    EXPECT_EQ(runs(), 1u);
    // With no default to return to, the reset leaves nothing selected, so the next press stops at
    // the echo check instead of reusing SU.FILES.
    EXPECT_EQ(widget<QComboBox>("fileecho")->currentIndex(), -1);
    EXPECT_EQ(press(), "Укажите файлэху, в которую посылается файл!");
}

TEST_F(SendFromWindow, AFileGoneSinceItWasListedRefusesTheSend) {
    prepare();
    choose({"a.zip", "b.zip"}, "SU.FILES", "");
    // Removed after the selection and without a re-read, so the list still offers b.zip. The send
    // has to find out for itself.
    fs::remove(out("b.zip"));
    EXPECT_EQ(press().toStdString(), "Файл " + out("b.zip") +
                                         " недоступен: No such file or directory. Ничего не "
                                         "отправлено.");
    // All the files are checked before the first run. Otherwise a.zip, which comes first and is
    // present, would already have been sent.
    EXPECT_EQ(runs(), 0u);
    EXPECT_TRUE(fs::exists(out("a.zip")));
}

TEST_F(SendFromWindow, AFailedRunIsReportedAndNothingOfItIsLost) {
    // The processor's path names a file that does not exist, so this covers a run that cannot
    // start, as opposed to one that exits with an error.
    prepare(start.file("no-such-kelto"));
    choose({"a.zip", "b.zip"}, "SU.FILES", "desc");
    widget<QCheckBox>("rmaftersend")->setChecked(true);
    const QString message = press();
    EXPECT_TRUE(message.contains(QString::fromStdString(out("a.zip")))) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromStdString(out("b.zip"))));
    EXPECT_TRUE(message.contains("kelto не запустился"));
    EXPECT_TRUE(fs::exists(out("a.zip")));
    EXPECT_TRUE(fs::exists(out("b.zip")));
    // The form stays as it was, ready to be sent again.
    EXPECT_TRUE(widget<QCheckBox>("rmaftersend")->isChecked());
    EXPECT_EQ(widget<QLineEdit>("descr")->text(), "desc");
    EXPECT_EQ(widget<QComboBox>("fileecho")->currentText(), "SU.FILES");
    EXPECT_EQ(windows->mainform->fileList().selectedCount(), 2);
    EXPECT_TRUE(windows->mainform->statusBar()->currentMessage().contains("0 из 2"));
}

TEST_F(SendFromWindow, ProcessorOutputOfAFailedRunIsShown) {
    prepare();
    ScopedEnv exitCode("FAKE_KELTO_EXIT", "3");
    ScopedEnv complaint("FAKE_KELTO_STDERR", "Unknown area SU.FILES");
    choose({"c.zip"}, "SU.FILES", "");
    const QString message = press();
    EXPECT_TRUE(message.contains("kelto завершился с кодом 3")) << message.toStdString();
    EXPECT_TRUE(message.contains("Unknown area SU.FILES"));
    EXPECT_TRUE(fs::exists(out("c.zip")));
}

// A name outside ASCII: shown as itself, given to the processor in the "OEM" code page, and the
// very file deleted.
TEST_F(SendFromWindow, ACyrillicNameIsShownSentAndDeleted) {
    prepare(fakeKeltoPath(), "[codepages]\nansi=CP1251\noem=CP866\n");
    const std::string name = kPrivetUtf8 + ".zip";
    writeFile(out(name), "p");
    FileList& list = windows->mainform->fileList();
    // The file was written after the program had started, so the list must be read again before
    // the name can be selected.
    list.reread();
    settle();
    QStringList shown;
    for (int row = 0; row < list.count(); ++row)
        shown.append(list.view()->model()->index(row, 0).data().toString());
    // Taken from the view's model and not from entry(), so that the text the user sees is what
    // gets checked.
    EXPECT_TRUE(shown.contains(QString::fromStdString(name))) << shown.join(", ").toStdString();

    choose({name}, "SU.FILES", "");
    widget<QCheckBox>("rmaftersend")->setChecked(true);
    EXPECT_EQ(press(), "");
    const auto records = readFakeKeltoRecords(start.file("record"));
    ASSERT_EQ(records.size(), 1u);
    // One file, two spellings: the argument carries the name in CP866 bytes, while the file on
    // disk keeps its UTF-8 name, and it is under that name that the deletion is checked below.
    EXPECT_EQ(records[0].argv[5], out(kPrivetCp866 + ".zip"));
    EXPECT_FALSE(fileStatus(out(name)).has_value());
    EXPECT_TRUE(fileStatus(out("a.zip")).has_value());
}

// The progress dialog of a send under way, once it is up.
QProgressDialog* progressDialog() {
    // Gives null when no modal widget is up or when it is of another type, such as a message box,
    // so callers can poll it.
    return qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
}

// ASSERT_NE needs a function returning void, and on failure it leaves only this helper, not the
// test that called it.
void pressCancel(QProgressDialog* dialog) {
    auto* cancel = dialog->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    cancel->click();
}

TEST_F(SendFromWindow, ALongSendShowsProgressAndCanBeCancelled) {
    prepare();
    // One second per run keeps the first run going while the dialog comes up and is cancelled.
    ScopedEnv slow("FAKE_KELTO_SLEEP_MS", "1000");
    choose({"a.zip", "b.zip", "c.zip"}, "SU.FILES", "");
    widget<QCheckBox>("rmaftersend")->setChecked(true);

    QString label;
    const QString message = answerMessageBox([&] {
        widget<QPushButton>("hatch")->click();
        ASSERT_TRUE(waitUntil([] { return progressDialog() != nullptr; }));
        // Read before cancelling, since the dialog may be gone once the send ends.
        label = progressDialog()->labelText();
        pressCancel(progressDialog());
        ASSERT_TRUE(waitUntil([&] { return !windows->mainform->isSending(); }));
    });

    EXPECT_TRUE(label.contains("1 из 3")) << label.toStdString();
    EXPECT_EQ(runs(), 1u); // the running one finished, the others never started
    // Cancelling lets the current run end normally, so a.zip counts as sent and is deleted as
    // asked.
    EXPECT_FALSE(fs::exists(out("a.zip")));
    EXPECT_TRUE(fs::exists(out("b.zip")));
    EXPECT_TRUE(fs::exists(out("c.zip")));
    EXPECT_TRUE(message.contains("отправка прервана")) << message.toStdString();
}

TEST_F(SendFromWindow, TheWindowAnswersAtOnceWhileTheProcessorRuns) {
    prepare();
    ScopedEnv ready("FAKE_KELTO_READY", start.file("ready"));
    ScopedEnv slow("FAKE_KELTO_SLEEP_MS", "1500");
    // The processor also stops writing, which must not make the wait block either.
    ScopedEnv quiet("FAKE_KELTO_CLOSE_OUTPUT", "1");
    choose({"a.zip"}, "SU.FILES", "typed before");
    auto* descr = widget<QLineEdit>("descr");

    widget<QPushButton>("hatch")->click();
    // The ready file shows that the processor is really running; without this wait the clock could
    // measure the time before its start.
    ASSERT_TRUE(waitUntil([&] { return fs::exists(start.file("ready")); }));
    ASSERT_TRUE(windows->mainform->isSending());

    // A queued call is delivered without waiting for the processor.
    QElapsedTimer clock;
    clock.start();
    bool delivered = false;
    QTimer::singleShot(0, [&] { delivered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered; }, 5000));
    // The run sleeps for 1500 ms, so a window blocked on it would go far over 100 ms. The 5000 ms
    // above only keeps a failing test from hanging.
    EXPECT_LT(clock.elapsed(), 100);

    // What is typed or clicked during the send never reaches the form, then or later.
    EXPECT_FALSE(descr->isEnabled());
    QTest::keyClicks(descr, "xyz");
    QTest::mouseClick(widget<QCheckBox>("optsave"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !windows->mainform->isSending(); }));
    EXPECT_TRUE(descr->isEnabled());
    EXPECT_EQ(descr->text(), ""); // reset by the send, nothing typed replayed into it
    EXPECT_FALSE(widget<QCheckBox>("optsave")->isChecked());
    EXPECT_EQ(runs(), 1u);
}

TEST_F(SendFromWindow, AHungProcessorIsStoppedAfterCancelAndItsFileKept) {
    prepare();
    ScopedEnv ready("FAKE_KELTO_READY", start.file("ready"));
    ScopedEnv hangs("FAKE_KELTO_SLEEP_MS", "60000");
    ScopedEnv deaf("FAKE_KELTO_IGNORE_TERM", "1");
    ScopedEnv quiet("FAKE_KELTO_CLOSE_OUTPUT", "1");
    // Short grace periods keep the test quick; they are set before the send starts.
    windows->mainform->setStopGracePeriods(std::chrono::milliseconds(100),
                                           std::chrono::milliseconds(100));
    choose({"a.zip", "b.zip"}, "SU.FILES", "");
    widget<QCheckBox>("rmaftersend")->setChecked(true);

    const QString message = answerMessageBox([&] {
        widget<QPushButton>("hatch")->click();
        ASSERT_TRUE(waitUntil([] { return progressDialog() != nullptr; }));
        ASSERT_TRUE(waitUntil([&] { return fs::exists(start.file("ready")); }));
        // Closing the window is refused while the send runs.
        windows->mainform->close();
        EXPECT_TRUE(windows->mainform->isVisible());
        pressCancel(progressDialog());
        // The limit is half of the 60 s sleep, so the wait cannot succeed merely because the
        // processor woke up and finished.
        ASSERT_TRUE(waitUntil([&] { return !windows->mainform->isSending(); }, 30000));
    });
    EXPECT_TRUE(message.contains("kelto остановлен")) << message.toStdString();
    EXPECT_TRUE(message.contains("не отправлен")) << message.toStdString();
    EXPECT_TRUE(fs::exists(out("a.zip")));
    EXPECT_TRUE(fs::exists(out("b.zip")));
    // A stopped run counts as not sent, so the form is not reset and the deletion box stays
    // checked.
    EXPECT_TRUE(widget<QCheckBox>("rmaftersend")->isChecked());
}

TEST_F(SendFromWindow, QuittingDuringASendStopsTheProcessorAndDeletesNothing) {
    prepare();
    ScopedEnv ready("FAKE_KELTO_READY", start.file("ready"));
    ScopedEnv hangs("FAKE_KELTO_SLEEP_MS", "60000");
    choose({"a.zip"}, "SU.FILES", "");
    widget<QCheckBox>("rmaftersend")->setChecked(true);
    widget<QPushButton>("hatch")->click();
    ASSERT_TRUE(waitUntil([&] { return fs::exists(start.file("ready")); }));

    // Unlike close(), which is refused during a send, requestQuit() stops the processor and then
    // lets the window go. The 30 s limit is again shorter than the sleep.
    windows->mainform->requestQuit();
    ASSERT_TRUE(waitUntil([&] { return !windows->mainform->isVisible(); }, 30000));
    EXPECT_TRUE(fs::exists(out("a.zip")));
    EXPECT_NE(settingsText().find("last=" + start.file("out")), std::string::npos);
}

TEST_F(SendFromWindow, ManyQuickRunsAreAllCounted) {
    prepare();
    for (int i = 0; i < 40; ++i)
        writeFile(out("many" + std::to_string(i) + ".zip"), "m");
    FileList& list = windows->mainform->fileList();
    list.reread();
    settle();
    std::vector<std::string> all;
    // Takes every listed name: the 4 files from prepare() and the 40 written here, 44 in all.
    for (int row = 0; row < list.count(); ++row)
        all.push_back(list.entry(row));
    choose(all, "SU.FILES", "");
    EXPECT_EQ(press(), "");
    // Runs that end almost as soon as they start must not be missed or counted twice, so the
    // processor's own records and the status line's count both have to come to 44.
    EXPECT_EQ(runs(), 44u);
    EXPECT_TRUE(windows->mainform->statusBar()->currentMessage().contains("44 из 44"))
        << windows->mainform->statusBar()->currentMessage().toStdString();
}

} // namespace
} // namespace dresk::test
