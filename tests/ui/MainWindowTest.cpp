/*
 * Drives the main window through its real widgets, found by object name, and checks the file list,
 * the echo selector, the status bar and the settings file afterwards. A window test first writes
 * files and settings into a temporary start directory, then starts the program, then acts, since
 * configuration and last directory are given through those settings. A directory's listing arrives
 * later than the action that asks for it, so the helpers that read the list let the program settle
 * first. The closing test needs no window and checks how a path is matched to a volume root.
 */
#include "ui/UiTest.h"

#include "support/ReadOnly.h"
#include "ui/browser/FileList.h"
#include "ui/browser/Volumes.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <filesystem>

namespace dresk::test {
namespace {

namespace fs = std::filesystem;

// The helpers that look at widgets go through windows->mainform, so they may be called only once
// startProgram() has run, either by way of prepare() or directly in tests that write their own
// settings.
class MainWindow : public UiTest {
protected:
    // A start directory with an Olvane configuration and a directory of files to show.
    void prepare(const std::string& extraSettings = {}) {
        // Both the directory and the settings have to exist before startProgram(), because the
        // settings name the directory as the one to open.
        fs::create_directory(start.path() / "files");
        fs::create_directory(start.path() / "files" / "subdir");
        // Seven files, a number several tests count on. Extensions in mixed case, a hidden name
        // and a name without extension give the filters something to get wrong, and subdir must
        // not turn up among the files. Sorted without regard to case, row 0 is ".hidden.zip" and
        // row 1 is "A.ZIP", which tests address by row.
        for (const char* name :
             {"A.ZIP", "b.Rar", ".hidden.zip", "c.txt", "pic.JPG", "d.gif", "README"})
            writeFile(files(name), name);
        // Six areas, of which four reach the selector: UUE.PICS and uue.more are dropped whatever
        // their case, while UUEX stays because its name merely starts with the same letters. The
        // last line checks that the keyword itself may be in capitals.
        writeFile(start.file("olvane.cfg"), "filearea R50.SOFT /a\nfilearea UUE.PICS /b\n"
                                            "filearea SU.FILES /c\nfilearea uue.more /d\n"
                                            "filearea UUEX /e\nFILEAREA fido.docs /f\n");
        // extraSettings lands after the [path] keys, so it has to begin with its own section
        // header; a bare key would become part of [path].
        writeSettings("[path]\nconfig=" + start.file("olvane.cfg") +
                      "\nkelto=/bin/true\nlast=" + start.file("files") + "\n" + extraSettings);
        startProgram();
    }
    // Without a name this is the directory itself with no trailing slash, the form compared with
    // shownDirectory() and with the "last=" line of the settings.
    std::string files(const std::string& name = {}) const {
        return name.empty() ? start.file("files") : start.file("files/" + name);
    }
    // Looks up by both type and object name. A value-returning function cannot use ASSERT_NE,
    // which returns void, so a missing widget is recorded as a failure and the null pointer still
    // goes back to the caller.
    template <typename T> T* widget(const char* name) const {
        T* found = windows->mainform->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Names come in row order, so comparisons also check the sorting. The bytes are decoded as
    // UTF-8 here; a test with names in another encoding has to compare entry() directly.
    QStringList shownFiles() const {
        settle();
        QStringList names;
        for (int row = 0; row < windows->mainform->fileList().count(); ++row)
            names << QString::fromStdString(windows->mainform->fileList().entry(row));
        return names;
    }
    // The result follows the rows, not the order in which files were selected or passed in.
    QStringList selectedFiles() const {
        settle();
        QStringList names;
        FileList& list = windows->mainform->fileList();
        for (int row = 0; row < list.count(); ++row)
            if (list.isSelected(row))
                names << QString::fromStdString(list.entry(row));
        return names;
    }
    QStringList echoes() const {
        QStringList names;
        auto* echo = widget<QComboBox>("fileecho");
        for (int i = 0; i < echo->count(); ++i)
            names << echo->itemText(i);
        return names;
    }
};

TEST_F(MainWindow, FileTypeFilterMatchesWithoutRegardToCaseAndShowsHiddenFiles) {
    prepare();
    auto* filter = widget<QComboBox>("filetype");
    // "*.*" shows every file, those without an extension too; never a directory.
    EXPECT_EQ(shownFiles(), QStringList({".hidden.zip", "A.ZIP", "b.Rar", "c.txt", "d.gif",
                                         "pic.JPG", "README"}));
    // Index 2 is the archive filter, index 1 the picture filter and index 0 "*.*". Going back to 0
    // at the end shows that filtering hides files without losing them.
    filter->setCurrentIndex(2);
    EXPECT_EQ(shownFiles(), QStringList({".hidden.zip", "A.ZIP", "b.Rar"}));
    filter->setCurrentIndex(1);
    EXPECT_EQ(shownFiles(), QStringList({"d.gif", "pic.JPG"}));
    filter->setCurrentIndex(0);
    EXPECT_EQ(shownFiles().size(), 7);
}

TEST_F(MainWindow, EchoSelectorIsSortedWithoutTheUueFamilyAndPreselectsTheDefault) {
    // The preference is written in small letters while the area is SU.FILES, so the preselection
    // has to ignore case and show the configuration's spelling. In the expected order capitals
    // come before small letters, which puts fido.docs last.
    prepare("[options]\npref_fecho=su.files\n");
    EXPECT_EQ(echoes(), QStringList({"R50.SOFT", "SU.FILES", "UUEX", "fido.docs"}));
    EXPECT_EQ(widget<QComboBox>("fileecho")->currentText(), "SU.FILES");
}

TEST_F(MainWindow, UnreadableConfigurationIsNotedInTheStatusBar) {
    writeSettings("[path]\nconfig=" + start.file("missing.cfg") + "\nkelto=/bin/true\n");
    startProgram();
    EXPECT_TRUE(echoes().isEmpty());
    EXPECT_TRUE(windows->mainform->statusBar()->currentMessage().contains("missing.cfg"));
}

// Follows one name the whole way round: bytes in the configuration, decoded for the selector and
// the message, and encoded back to the same bytes in the settings.
TEST_F(MainWindow, EchoNamesKeepTheirBytesInTheAnsiCodePage) {
    // "ФАЙЛЫ" in CP1251, as a configuration written on the old system holds it.
    const std::string cp1251 = "\xD4\xC0\xC9\xCB\xDB";
    writeFile(start.file("olvane.cfg"), "filearea " + cp1251 + " /a\n");
    writeSettings("[path]\nconfig=" + start.file("olvane.cfg") +
                  "\nkelto=/bin/true\n[codepages]\nansi=CP1251\noem=CP866\n");
    startProgram();
    EXPECT_EQ(echoes(), QStringList({QStringLiteral("ФАЙЛЫ")}));
    widget<QComboBox>("fileecho")->setCurrentIndex(0);
    EXPECT_EQ(waitForMessageBox([&] { widget<QPushButton>("use_by_default")->click(); }),
              QStringLiteral("Файлэха ФАЙЛЫ назначена используемой по умолчанию."));
    // The search is for the five original bytes. The same word stored as UTF-8 would take ten
    // bytes and not be found.
    EXPECT_NE(settingsText().find("pref_fecho=" + cp1251 + "\n"), std::string::npos);
}

TEST_F(MainWindow, UseByDefaultStoresTheSelectedEchoOrNothing) {
    prepare();
    auto* echo = widget<QComboBox>("fileecho");
    auto* button = widget<QPushButton>("use_by_default");
    echo->setCurrentIndex(echo->findText("fido.docs"));
    EXPECT_EQ(waitForMessageBox([&] { button->click(); }),
              "Файлэха fido.docs назначена используемой по умолчанию.");
    // Including the section header in the search pins the key to [options], directly below the
    // header.
    EXPECT_NE(settingsText().find("[options]\npref_fecho=fido.docs\n"), std::string::npos);

    // Index -1 means no echo is selected. The message then has two spaces where the name would
    // stand, and the line break right after "pref_fecho=" proves that the stored value is empty.
    echo->setCurrentIndex(-1);
    EXPECT_EQ(waitForMessageBox([&] { button->click(); }),
              "Файлэха  назначена используемой по умолчанию.");
    EXPECT_NE(settingsText().find("pref_fecho=\n"), std::string::npos);
}

TEST_F(MainWindow, UseByDefaultWithAReadOnlySettingsFileShowsOnlyTheError) {
    prepare();
    widget<QComboBox>("fileecho")->setCurrentIndex(0);
    // Taken before the click, so the comparison at the end shows that the failed write left the
    // contents as they were.
    const std::string before = settingsText();
    // Protected only after startup, so the program starts normally and the click is what meets the
    // read-only file. Where the protection has no effect the write would succeed, and the test is
    // skipped.
    ReadOnly readOnly(start.file("dresk.ini"));
    if (!readOnly.effective())
        GTEST_SKIP() << "cannot make the settings file read-only here";
    // The error, and no confirmation after it.
    const QString text = waitForMessageBox([&] { widget<QPushButton>("use_by_default")->click(); });
    EXPECT_EQ(text.toStdString(), "Unable to write to " + start.str() + "/dresk.ini");
    EXPECT_EQ(settingsText(), before);
}

TEST_F(MainWindow, TypedEchoOfOnesOwnIsNoSelection) {
    prepare();
    widget<QComboBox>("fileecho")->setFocus();
    auto* edit = widget<QComboBox>("fileecho")->lineEdit();
    // With the old text selected, the first typed key replaces it, so the field ends up holding
    // exactly the typed name.
    edit->selectAll();
    QTest::keyClicks(edit, "MY.OWN.ECHO");
    // With a file chosen, the send asks for an echo, since none of the list is chosen.
    widget<QListView>("listfiles")
        ->setCurrentIndex(widget<QListView>("listfiles")->model()->index(1, 0));
    EXPECT_EQ(answerMessageBox([&] { widget<QPushButton>("hatch")->click(); }),
              "Укажите файлэху, в которую посылается файл!");
}

TEST_F(MainWindow, TypeAheadOffersEchoesContainingTheTypedText) {
    prepare();
    auto* echo = widget<QComboBox>("fileecho");
    echo->setFocus();
    echo->lineEdit()->clear();
    // "docs" stands at the end of "fido.docs", so a completer matching only the beginning of names
    // would offer nothing.
    QTest::keyClicks(echo->lineEdit(), "docs");
    QCompleter* completer = echo->completer();
    ASSERT_NE(completer, nullptr);
    // What the popup offers.
    const QAbstractItemModel* shown = completer->completionModel();
    QStringList offered;
    for (int row = 0; row < shown->rowCount(); ++row)
        offered << shown->index(row, 0).data().toString();
    EXPECT_EQ(offered, QStringList({"fido.docs"}));
    EXPECT_TRUE(completer->popup()->isVisible());
    // A text no echo holds closes the offer; deleting back to one opens it again.
    QTest::keyClick(echo->lineEdit(), 'q');
    EXPECT_FALSE(completer->popup()->isVisible());
    QTest::keyClick(echo->lineEdit(), Qt::Key_Backspace);
    EXPECT_TRUE(completer->popup()->isVisible());

    // Choosing the offer selects that entry of the selector.
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    EXPECT_EQ(echo->currentText(), "fido.docs");
    // The text alone could have been typed by hand; the index proves that the entry of the list is
    // really selected.
    EXPECT_EQ(echo->currentIndex(), echo->findText("fido.docs"));
}

TEST_F(MainWindow, TypeAheadShowsAThousandSuggestionsAndCountsTheRest) {
    fs::create_directory(start.path() / "files");
    std::string config;
    // Gives AREA.10000 to AREA.11002. The numbers all have five digits, so sorting by name equals
    // sorting by number and the rows below can be calculated.
    for (int i = 0; i < 1003; ++i)
        config += "filearea AREA." + std::to_string(10000 + i) + " /a\n";
    writeFile(start.file("olvane.cfg"), config);
    writeSettings("[path]\nconfig=" + start.file("olvane.cfg") +
                  "\nkelto=/bin/true\nlast=" + start.file("files") + "\n");
    startProgram();
    auto* echo = widget<QComboBox>("fileecho");
    echo->setFocus();
    QCompleter* completer = echo->completer();
    const QAbstractItemModel* shown = completer->completionModel();

    QTest::keyClicks(echo->lineEdit(), "area");
    // 1003 areas match: 1000 are offered and one more row holds the note, which counts the
    // remaining 3. Row 999 is therefore 10000 + 999, AREA.10999, and row 1000 is the note.
    ASSERT_EQ(shown->rowCount(), 1001);
    EXPECT_EQ(shown->index(999, 0).data().toString(), "AREA.10999");
    const QModelIndex note = shown->index(1000, 0);
    EXPECT_EQ(note.data().toString(), "… и ещё 3 — введите название подробнее");
    EXPECT_FALSE(note.flags() & Qt::ItemIsEnabled);
    EXPECT_FALSE(note.flags() & Qt::ItemIsSelectable);

    // Clicking the note chooses nothing.
    QAbstractItemView* popup = completer->popup();
    ASSERT_TRUE(popup->isVisible());
    // The note is the last of 1001 rows, and visualRect() gives a clickable place only for a row
    // scrolled into the viewport.
    popup->scrollToBottom();
    QTest::mouseClick(popup->viewport(), Qt::LeftButton, {},
                      popup->visualRect(popup->model()->index(1000, 0)).center());
    EXPECT_EQ(echo->currentIndex(), -1);
    EXPECT_EQ(echo->currentText(), "area");

    // A closer text shows every match, without a note.
    QTest::keyClicks(echo->lineEdit(), ".1100");
    QStringList offered;
    for (int row = 0; row < shown->rowCount(); ++row)
        offered << shown->index(row, 0).data().toString();
    EXPECT_EQ(offered, QStringList({"AREA.11000", "AREA.11001", "AREA.11002"}));
}

TEST_F(MainWindow, ResizingKeepsTheLayoutRules) {
    prepare();
    auto* window = windows->mainform.get();
    // A fixed starting size, so that the comparison does not depend on the size the window opened
    // with.
    window->resize(772, 579);
    // The layouts follow the window's resize event.
    auto laidOut = [window](int width) {
        // The window can have its new width before the layout has passed it on, so the central
        // widget has to match as well before anything is measured.
        return window->width() == width && window->centralWidget()->width() == width;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return laidOut(772); }));
    struct Geometry {
        QRect left, right, echo, descr, hatch, useByDefault, filter, list;
    };
    // Copies the rectangles, so the first measurement survives the resize. geometry() is relative
    // to the parent widget, which lets the distances below be taken inside a group.
    auto measure = [&] {
        return Geometry{widget<QGroupBox>("GroupBox1")->geometry(),
                        widget<QGroupBox>("GroupBox2")->geometry(),
                        widget<QComboBox>("fileecho")->geometry(),
                        widget<QLineEdit>("descr")->geometry(),
                        widget<QPushButton>("hatch")->geometry(),
                        widget<QPushButton>("use_by_default")->geometry(),
                        widget<QComboBox>("filetype")->geometry(),
                        widget<QListView>("listfiles")->geometry()};
    };
    const Geometry before = measure();
    window->resize(1000, 750);
    ASSERT_TRUE(QTest::qWaitFor([&] { return laidOut(1000); }));
    const Geometry after = measure();

    // The left group keeps its width, so the extra width goes to the right group and to the fields
    // in it that stretch.
    EXPECT_EQ(after.left.width(), before.left.width());
    EXPECT_GT(after.left.height(), before.left.height());
    EXPECT_GT(after.right.width(), before.right.width());
    EXPECT_GT(after.right.height(), before.right.height());
    EXPECT_GT(after.echo.width(), before.echo.width());
    EXPECT_GT(after.descr.width(), before.descr.width());
    EXPECT_GT(after.hatch.width(), before.hatch.width());
    EXPECT_EQ(after.useByDefault.width(), before.useByDefault.width());
    // The default-echo button keeps its distance to the right edge of its group.
    EXPECT_EQ(after.right.width() - after.useByDefault.right(),
              before.right.width() - before.useByDefault.right());
    // The filter stays at the bottom of the left group; the file list takes the height.
    EXPECT_EQ(after.left.height() - after.filter.bottom(),
              before.left.height() - before.filter.bottom());
    EXPECT_GT(after.list.height(), before.list.height());
}

TEST_F(MainWindow, ContextMenuSelectsByTypeAndByMask) {
    prepare();
    auto* list = widget<QListView>("listfiles");
    // Focus on "A.ZIP": its type is zip, in any case.
    list->setCurrentIndex(list->model()->index(1, 0));
    // The type is the current file's extension, compared without case: ".hidden.zip" joins
    // "A.ZIP", while "b.Rar" stays out although the archive filter groups it with them.
    widget<QAction>("selectbytype")->trigger();
    EXPECT_EQ(selectedFiles(), QStringList({".hidden.zip", "A.ZIP"}));

    // trigger() has to return while the dialog is still open, otherwise the lines below could not
    // find it as the active modal widget and fill it in.
    widget<QAction>("selectbymask")->trigger();
    auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->textValue(), "*.zip;*.rar");
    // The space after the semicolon and the capitals are deliberate: both masks must still match.
    // The result also shows that a mask replaces the earlier selection, since the two zip files
    // are no longer selected.
    dialog->setTextValue("*.txt; *.GIF");
    dialog->accept();
    EXPECT_EQ(selectedFiles(), QStringList({"c.txt", "d.gif"}));
}

TEST_F(MainWindow, CtrlASelectsEveryFileAndF5KeepsTheSelection) {
    prepare();
    auto* list = widget<QListView>("listfiles");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selectedFiles().size(), 7);

    // Narrows the selection from seven files to two, so it replaces what was selected rather than
    // adding to it.
    windows->mainform->fileList().selectNames({"b.Rar", "c.txt"});
    fs::remove(files("c.txt"));
    writeFile(files("new.zip"), "n");
    // The selection has to be carried over by name. "c.txt" was in row 3, where "d.gif" stands
    // after the re-read, so keeping row numbers would select the wrong file. The key goes to the
    // window, not to the list.
    QTest::keyClick(windows->mainform.get(), Qt::Key_F5);
    EXPECT_TRUE(shownFiles().contains("new.zip"));
    EXPECT_EQ(selectedFiles(), QStringList({"b.Rar"}));
}

TEST_F(MainWindow, CtrlXCutsInTheDescriptionAndExitsElsewhere) {
    prepare();
    auto* descr = widget<QLineEdit>("descr");
    descr->setFocus();
    QTest::keyClicks(descr, "weekly nodelist");
    descr->selectAll();
    // With the focus in the edit field the shortcut must reach the field as Cut and leave the
    // window open; the same keys sent to the list below close it.
    QTest::keyClick(descr, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(descr->text(), "");
    EXPECT_TRUE(windows->mainform->isVisible());

    widget<QListView>("listfiles")->setFocus();
    QTest::keyClick(widget<QListView>("listfiles"), Qt::Key_X, Qt::ControlModifier);
    EXPECT_FALSE(windows->mainform->isVisible());
    // Leaving the program this way also stores the directory shown, for the next start.
    EXPECT_NE(settingsText().find("last=" + files()), std::string::npos);
}

TEST_F(MainWindow, DroppedFilesAreShownAndSelected) {
    prepare();
    TempDir elsewhere;
    writeFile(elsewhere.file("x.zip"), "x");
    writeFile(elsewhere.file("y.zip"), "y");
    writeFile(elsewhere.file("z.zip"), "z");
    widget<QComboBox>("filetype")->setCurrentIndex(1); // a filter that would hide them

    // The events keep a pointer to this object rather than a copy, so it has to outlive both of
    // them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(elsewhere.file("x.zip"))),
                  QUrl::fromLocalFile(QString::fromStdString(elsewhere.file("z.zip")))});
    // Drag and drop is played by sending the two events by hand, in the order a real drag would
    // give them; accepting the first is what tells the source that a drop is possible.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(windows->mainform.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(windows->mainform.get(), &drop);

    EXPECT_EQ(windows->mainform->shownDirectory().toStdString(), elsewhere.str());
    // y.zip was not dropped but lies in the same directory, so it is shown without being selected.
    // Its presence, like that of the others, shows that the picture filter no longer applies.
    EXPECT_EQ(shownFiles(), QStringList({"x.zip", "y.zip", "z.zip"}));
    EXPECT_EQ(selectedFiles(), QStringList({"x.zip", "z.zip"}));
    // Besides the selection there has to be a current file, which is kept separately from it.
    EXPECT_FALSE(windows->mainform->fileList().currentFilePath().empty());
}

// What `dresk FILE...` and "Open with" do: the first file's directory, those files selected,
// names taken as bytes, files of other directories left out with a note.
TEST_F(MainWindow, FilesGivenAtStartAreShownAndSelectedByTheirBytes) {
    prepare();
    TempDir elsewhere;
    TempDir third;
    const std::string odd = "\x8F\xE0\xA8\xA2\xA5\xE2.zip"; // CP866 bytes, not UTF-8
    writeFile(elsewhere.file("a.zip"), "a");
    writeFile(elsewhere.file(odd), "o");
    writeFile(elsewhere.file("b.zip"), "b");
    writeFile(third.file("c.zip"), "c");
    // The first path decides the directory, here elsewhere. c.zip lies in another one and is left
    // out, which is the 1 counted in the status bar.
    windows->mainform->showFiles(
        {elsewhere.file(odd), elsewhere.file("a.zip"), third.file("c.zip")});
    // The note is given at once; a later note (a file's description, say) may follow it.
    const QString status = windows->mainform->statusBar()->currentMessage();
    EXPECT_TRUE(status.contains("(1)")) << status.toStdString();
    settle();
    EXPECT_EQ(windows->mainform->fileList().directory(), elsewhere.str());
    FileList& list = windows->mainform->fileList();
    // Compared as raw bytes instead of through selectedFiles(), because decoding as UTF-8 would
    // put replacement characters in place of the bytes that are to be checked.
    std::vector<std::string> selected;
    for (int row = 0; row < list.count(); ++row)
        if (list.isSelected(row))
            selected.push_back(list.entry(row));
    // b.zip is in the directory but was not asked for. The order is that of the rows, although the
    // odd name was passed first.
    EXPECT_EQ(selected, (std::vector<std::string>{"a.zip", odd}));
}

TEST_F(MainWindow, ChoosingADriveShowsTheDirectoryLastShownOnIt) {
    prepare();
    TempDir other;
    writeFile(other.file("on-the-other-drive.zip"), "o");
    fs::create_directory(other.path() / "inner");
    writeFile(other.file("inner/deeper.zip"), "d");
    auto* drives = widget<QComboBox>("selectdrive");
    // A temporary directory entered as a further drive stands in for a second volume, so the test
    // needs no real one. Being added last, it is found at count() - 1.
    drives->addItem(QString::fromStdString(other.str()));

    // A drive not shown before shows its root.
    drives->setCurrentIndex(drives->count() - 1);
    EXPECT_EQ(windows->mainform->shownDirectory().toStdString(), other.str());
    EXPECT_EQ(shownFiles(), QStringList({"on-the-other-drive.zip"}));
    auto* tree = widget<QTreeView>("selectdir");
    // Choosing a directory in the tree changes what the list shows, and this becomes the directory
    // to come back to on that drive.
    tree->setCurrentIndex(qobject_cast<QFileSystemModel*>(tree->model())
                              ->index(QString::fromStdString(other.file("inner"))));
    EXPECT_EQ(shownFiles(), QStringList({"deeper.zip"}));

    // Back on the first drive, its last directory is shown again, and then the other's.
    drives->setCurrentIndex(drives->findText("/"));
    EXPECT_EQ(windows->mainform->shownDirectory().toStdString(), files());
    EXPECT_EQ(shownFiles().size(), 7);
    drives->setCurrentIndex(drives->count() - 1);
    // The return leads to "inner" and not to the drive's root, so the last directory is remembered
    // for the drives separately.
    EXPECT_EQ(windows->mainform->shownDirectory().toStdString(), other.file("inner"));
    EXPECT_EQ(shownFiles(), QStringList({"deeper.zip"}));
}

TEST_F(MainWindow, AnUnreadableDirectoryIsShownAsAnErrorAndNeverRemembered) {
    // The mapped files of another process: the directory opens, but even root may not read it
    // without being allowed to look into that process.
    const QString locked = QStringLiteral("/proc/1/map_files");
    // entryList() is empty both for an empty directory and for one that cannot be read. Entries
    // found here mean that this process may read it, so no error could be provoked.
    if (!QDir(locked).exists() ||
        !QDir(locked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        GTEST_SKIP() << "no directory here that opens but cannot be read";
    prepare();
    auto* tree = widget<QTreeView>("selectdir");
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    const QString error = answerMessageBox([&] {
        tree->setCurrentIndex(model->index(locked));
        // The error appears only when the listing is attempted, so waiting has to happen inside
        // the action, while the message box is being watched for.
        settle();
    });
    EXPECT_TRUE(error.contains(locked)) << error.toStdString();
    // The failed choice leaves directory and files as they were, and closing then stores that
    // directory rather than the unreadable one.
    EXPECT_EQ(windows->mainform->shownDirectory().toStdString(), files());
    EXPECT_EQ(shownFiles().size(), 7);
    windows->mainform->close();
    EXPECT_NE(settingsText().find("last=" + files() + "\n"), std::string::npos);
}

TEST_F(MainWindow, AListingOvertakenByAnotherIsDropped) {
    prepare();
    TempDir first;
    TempDir second;
    writeFile(first.file("first.zip"), "1");
    writeFile(second.file("second.zip"), "2");
    auto* tree = widget<QTreeView>("selectdir");
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    // Chosen one after the other before either is read: only the last one is shown, and a
    // re-read asked for meanwhile reads that one too.
    tree->setCurrentIndex(model->index(QString::fromStdString(first.str())));
    tree->setCurrentIndex(model->index(QString::fromStdString(second.str())));
    windows->mainform->fileList().reread();
    EXPECT_EQ(shownFiles(), QStringList({"second.zip"}));
    EXPECT_EQ(windows->mainform->fileList().directory(), second.str());

    // A directory replaced by another of the same name while it is read: the list shows
    // what is there when the listing ends, never a mix.
    fs::rename(second.path(), first.path() / "old");
    fs::create_directory(second.path());
    writeFile(second.file("new.zip"), "n");
    windows->mainform->fileList().reread();
    EXPECT_EQ(shownFiles(), QStringList({"new.zip"}));
}

// The roots are passed in, so the matching is checked apart from the volumes of the machine
// running the test.
TEST(Volumes, APathBelongsToTheLongestRootHoldingIt) {
    const QStringList roots{"/", "/home", "/media/usb"};
    EXPECT_EQ(volumeOf("/home/sysop/out", roots), "/home");
    EXPECT_EQ(volumeOf("/home", roots), "/home");
    // "/homework" begins with the letters of "/home" but is not inside it. A root has to end at a
    // slash or at the end of the path, so this one falls back to "/".
    EXPECT_EQ(volumeOf("/homework", roots), "/");
    EXPECT_EQ(volumeOf("/media/usb/files", roots), "/media/usb");
    EXPECT_EQ(volumeOf("/srv", roots), "/");
    // This asks the running system, where the only thing expected is that "/" comes first.
    EXPECT_EQ(volumeRoots().first(), "/");
}

} // namespace
} // namespace dresk::test
