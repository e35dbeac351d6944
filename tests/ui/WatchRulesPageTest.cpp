// The "Папки" page of the settings: a rule typed into its form is checked in the watcher's own
// words, saved as one section of dresk.ini, and removed again without a trace.
#include "ui/UiTest.h"

#include "catalogue/EchoList.h"
#include "catalogue/EchoLookup.h"
#include "profile/Profile.h"
#include "ui/common/SettingsStore.h"
#include "ui/dialogs/WatchRulesPage.h"
#include "watch/WatchRules.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace dresk::test {
namespace {

// Fixture holding one page over a real dresk.ini in the start directory, which the base
// constructor has already made current. The page, the store and the echo lookup are built from the
// same files, so a test can compare what the form says with what the watcher's reader says.
class WatchRulesPageTest : public UiTest {
protected:
    WatchRulesPageTest() {
        // Two files, so that a mask can tell them apart: NODELIST.* admits the first alone, an
        // empty mask admits both.
        std::filesystem::create_directory(start.file("in"));
        writeFile(start.file("in/NODELIST.001"), "n");
        writeFile(start.file("in/readme.txt"), "r");
        // The two echoes a rule may name. R50.NOWHERE is left out on purpose, since a test needs
        // an echo that is not declared.
        writeFile(start.file("olvane.cfg"), "filearea R50.NODELIST /a\nfilearea R50.SOFT /b\n");
        // The file has to be on disk before Profile::open reads the directory below. kSettings is
        // a member with an initializer, so it is ready by the time this body runs.
        writeSettings(kSettings);
        store = std::make_unique<SettingsStore>(Profile::open(start.str()));
        echoes = std::make_shared<const EchoLookup>(
            std::make_shared<const EchoList>(EchoList::load(start.file("olvane.cfg"), start.str())),
            store->profile().pages());
        page = std::make_unique<WatchRulesPage>(store->profile().watchSections(), start.str(),
                                                store->profile().pages(),
                                                WatchRulesWriter::forStore(*store));
        // The echoes reach the page apart from its constructor, so a test that builds a second
        // page has to hand them over again.
        page->setEchoes(echoes);
        page->show();
    }
    // The page goes before the store, because its writer was made from that store.
    ~WatchRulesPageTest() override {
        page.reset();
        store.reset();
    }

    // Looks a widget up by its object name, at any depth below the current page, so it also works
    // after a test has replaced the page. EXPECT is used because the ASSERT macros need a function
    // that returns void.
    template <typename T> T* child(const char* name) const {
        auto* widget = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Empties the field and then sends one key at a time, so the page sees each partial text as it
    // would from a user. An empty text just leaves the field cleared.
    void type(const char* field, const QString& text) const {
        auto* edit = child<QLineEdit>(field);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // What the watcher would say at its start of a dresk.ini of this section alone.
    QString watcherSays(const std::string& section) const {
        // Runs the section through readWatchRules with the start directory and echoes the page
        // has, one problem to a line, which is the form the problem label is compared with.
        const WatchRulesRead read =
            readWatchRules(section, start.str(), *echoes, store->profile().pages());
        QStringList messages;
        for (const std::string& problem : read.problems)
            messages << QString::fromStdString(problem);
        return messages.join(QLatin1Char('\n'));
    }

    // A comment, CRLF lines and another rule: none of it may change.
    const std::string kSettings = "; the sysop's notes\r\n[path]\r\nconfig=olvane.cfg\r\n"
                                  "[watch.soft]\r\ndir=/nowhere/soft\r\necho=R50.SOFT\r\n";
    std::unique_ptr<SettingsStore> store;
    std::shared_ptr<const EchoLookup> echoes;
    std::unique_ptr<WatchRulesPage> page;
};

// The table's columns are name, folder, mask and echo. The name is what follows "watch." in the
// section header, [path] makes no row, and the rule has no mask key, so the third column shows
// "*".
TEST_F(WatchRulesPageTest, ListsTheRulesOfDreskIni) {
    auto* table = child<QTableWidget>("watchrules");
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text().toStdString(), "soft");
    EXPECT_EQ(table->item(0, 1)->text().toStdString(), "/nowhere/soft");
    EXPECT_EQ(table->item(0, 2)->text().toStdString(), "*");
    EXPECT_EQ(table->item(0, 3)->text().toStdString(), "R50.SOFT");
}

TEST_F(WatchRulesPageTest, RuleIsCheckedAsTypedSavedAndRemoved) {
    QTest::mouseClick(child<QPushButton>("addrule"), Qt::LeftButton);
    ASSERT_TRUE(child<QLineEdit>("rulename")->isVisible());
    auto* problems = child<QLabel>("ruleproblems");
    auto* save = child<QPushButton>("saverule");

    type("rulename", "nodelist");
    // Folder and echo are both wrong, so that the label has to list two problems at once.
    type("ruledir", "gone");
    type("ruleecho", "R50.NOWHERE");
    const QString expected = watcherSays("[watch.nodelist]\r\ndir=gone\r\necho=R50.NOWHERE\r\n");
    // The expected text is checked on its own first: if the reader reported nothing, comparing two
    // empty strings below would prove nothing.
    EXPECT_TRUE(expected.contains("[watch.nodelist] dir=gone: the folder "))
        << expected.toStdString();
    EXPECT_TRUE(expected.contains(
        "[watch.nodelist] echo=R50.NOWHERE: the configuration declares no such echo"));
    EXPECT_EQ(problems->text().toStdString(), expected.toStdString());
    EXPECT_FALSE(save->isEnabled());

    // The files of the folder that the mask admits, as the folder and the mask are typed.
    type("ruledir", "in");
    type("rulemask", "NODELIST.*");
    auto* matches = child<QListWidget>("rulematches");
    // The list is filled some time after the typing, hence the waiting compare. Of the two files
    // in the folder, NODELIST.001 fits the mask and readme.txt does not.
    QTRY_COMPARE(matches->count(), 1);
    EXPECT_EQ(matches->item(0)->text().toStdString(), "NODELIST.001");
    type("rulemask", "");
    QTRY_COMPARE(matches->count(), 2);
    type("rulemask", "NODELIST.*");
    // Lower case on purpose: the configuration declares R50.NODELIST, the rule is accepted all the
    // same, and the file later keeps the spelling that was typed.
    type("ruleecho", "r50.nodelist");
    EXPECT_EQ(problems->text().toStdString(), "");
    // Fatal, because a click on a disabled button does nothing and the waits that follow would
    // only run out.
    ASSERT_TRUE(save->isEnabled());

    QTest::mouseClick(save, Qt::LeftButton);
    // The old text stays byte for byte and the new section follows it, with CRLF like the rest.
    // Only the keys that were filled in are written, so there is no delete or settle line.
    const std::string added =
        kSettings + "[watch.nodelist]\r\ndir=in\r\nmask=NODELIST.*\r\necho=r50.nodelist\r\n";
    QTRY_COMPARE(settingsText(), added);
    auto* table = child<QTableWidget>("watchrules");
    QTRY_COMPARE(table->rowCount(), 2);
    EXPECT_EQ(table->item(1, 0)->text().toStdString(), "nodelist");

    table->selectRow(1);
    QTest::mouseClick(child<QPushButton>("removerule"), Qt::LeftButton);
    // Removal has to give back exactly the text from before the rule was added, with no blank line
    // or header left over.
    QTRY_COMPARE(settingsText(), kSettings);
    QTRY_COMPARE(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text().toStdString(), "soft");
}

// A second rule of a folder another one watches, and of a name taken, is not saved.
TEST_F(WatchRulesPageTest, OtherRulesAreCheckedAgainst) {
    // Both clashes are hidden behind spelling: "SOFT" differs from "soft" only in case, and
    // "/nowhere/soft/" from "/nowhere/soft" only in the last slash. The messages quote the new
    // rule as typed and the existing one as it stands in dresk.ini.
    QTest::mouseClick(child<QPushButton>("addrule"), Qt::LeftButton);
    type("rulename", "SOFT");
    type("ruledir", "/nowhere/soft/");
    type("ruleecho", "R50.SOFT");
    const QString problems = child<QLabel>("ruleproblems")->text();
    EXPECT_TRUE(problems.contains("[watch.SOFT]: another watched folder has this name already"))
        << problems.toStdString();
    EXPECT_TRUE(problems.contains(
        "[watch.SOFT] dir=/nowhere/soft/: [watch.soft] watches this folder already"))
        << problems.toStdString();
    EXPECT_FALSE(child<QPushButton>("saverule")->isEnabled());
}

// Changing a rule keeps its name and rewrites its section in place, the other keys gone.
TEST_F(WatchRulesPageTest, EditedRuleReplacesItsSection) {
    // A missing folder counts as a problem and keeps the save button disabled, so the folder the
    // rule is changed to must exist before its name is typed.
    std::filesystem::create_directory(start.file("soft"));
    auto* table = child<QTableWidget>("watchrules");
    table->selectRow(0);
    QTest::mouseClick(child<QPushButton>("editrule"), Qt::LeftButton);
    EXPECT_TRUE(child<QLineEdit>("rulename")->isReadOnly());
    EXPECT_EQ(child<QLineEdit>("ruledir")->text().toStdString(), "/nowhere/soft");
    type("ruledir", "soft");
    child<QCheckBox>("ruledelete")->setChecked(true);
    type("rulesettle", "30");
    ASSERT_TRUE(child<QPushButton>("saverule")->isEnabled())
        << child<QLabel>("ruleproblems")->text().toStdString();
    QTest::mouseClick(child<QPushButton>("saverule"), Qt::LeftButton);
    // The mask was left alone and gets no line; the ticked box becomes delete=1 and the typed
    // number settle=30. The comment and [path] above the section are untouched.
    QTRY_COMPARE(settingsText(), "; the sysop's notes\r\n[path]\r\nconfig=olvane.cfg\r\n"
                                 "[watch.soft]\r\ndir=soft\r\necho=R50.SOFT\r\ndelete=1\r\n"
                                 "settle=30\r\n");
    // The item is fetched anew at each try, since refilling the table may replace it.
    QTRY_COMPARE(table->item(0, 1)->text(), QStringLiteral("soft"));
}

// The form takes the list's place while it is open; a write that is refused says why where
// its button is, and leaves the rules and dresk.ini as they were.
TEST_F(WatchRulesPageTest, RefusedRemovalSaysWhyUnderTheList) {
    // A writer that touches no file and reports failure before it returns, so the outcome can be
    // checked straight after the click, without waiting.
    WatchRulesWriter refusing;
    refusing.writeSection = [](std::string, WatchEntries, std::function<void(bool)> done) {
        done(false);
    };
    refusing.removeSection = [](std::string, std::function<void(bool)> done) { done(false); };
    refusing.failureText = QStringLiteral("dresk.ini could not be written");
    // The new page is built before the old one is destroyed by the assignment. It has to be shown
    // as well, because isVisible() is false for children of a hidden window.
    page = std::make_unique<WatchRulesPage>(store->profile().watchSections(), start.str(),
                                            store->profile().pages(), refusing);
    page->setEchoes(echoes);
    page->show();

    auto* list = child<QWidget>("rulelist");
    auto* form = child<QWidget>("ruleform");
    QTest::mouseClick(child<QPushButton>("addrule"), Qt::LeftButton);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(list->isVisible());
    QTest::mouseClick(child<QPushButton>("cancelrule"), Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(list->isVisible());

    auto* table = child<QTableWidget>("watchrules");
    table->selectRow(0);
    QTest::mouseClick(child<QPushButton>("removerule"), Qt::LeftButton);
    // The label repeats the writer's own failure text, so the reason is worded by whoever supplies
    // the writer.
    EXPECT_EQ(child<QLabel>("rulesstatus")->text(), refusing.failureText);
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_TRUE(child<QPushButton>("removerule")->isEnabled()) << "the removal can be tried again";
    EXPECT_EQ(settingsText(), kSettings);
}

} // namespace
} // namespace dresk::test
