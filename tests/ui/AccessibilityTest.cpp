#include "ui/UiTest.h"

#include "support/CaseName.h"
#include "support/FakeKelto.h"
#include "ui/browser/FileList.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace dresk::test {
namespace {

namespace fs = std::filesystem;

QAccessibleInterface* accessible(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(iface, nullptr) << object->objectName().toStdString();
    return iface;
}

// The name the control itself carries. On Linux and the other Unix systems Qt publishes the
// item a combo box shows as the combo's name and leaves the naming to its label relation; the
// combo's own name (its accessible name, else its label) comes through only while it shows
// nothing.
QString ownName(QWidget* widget) {
#ifdef Q_OS_UNIX
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo && !combo->currentText().isEmpty())
        return combo->accessibleName();
#endif
    return accessible(widget)->text(QAccessible::Name);
}

// Every text the accessibility tree offers from iface down: names, values, descriptions.
QStringList readableTexts(QAccessibleInterface* iface, int depth = 0) {
    QStringList texts;
    if (iface == nullptr || depth > 10)
        return texts;
    for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description})
        if (const QString text = iface->text(kind); !text.isEmpty())
            texts << text;
    for (int i = 0; i < iface->childCount(); ++i)
        texts << readableTexts(iface->child(i), depth + 1);
    return texts;
}

// --- The keyboard, as a user without a mouse has it ---------------------------------------

// Where a key goes: an open menu or list of completions, else the widget with the focus.
QWidget* keyTarget() {
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    return QApplication::focusWidget();
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = keyTarget();
    ASSERT_NE(target, nullptr) << "no widget has the keyboard";
    QTest::keyClick(target, key, modifiers);
}

// A letter typed in the Russian layout: the key is the capital's code, the text the letter.
void pressLetter(QChar letter, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = keyTarget();
    ASSERT_NE(target, nullptr) << "no widget has the keyboard";
    QTest::sendKeyEvent(QTest::Click, target, Qt::Key(letter.toUpper().unicode()), QString(letter),
                        modifiers);
}

void alt(QChar letter) {
    pressLetter(letter, Qt::AltModifier);
}

void type(const QString& latin) {
    QWidget* target = keyTarget();
    ASSERT_NE(target, nullptr) << "no widget has the keyboard";
    QTest::keyClicks(target, latin);
}

// Whether window becomes the active window, the one keys go to. (QWindow::isActive() answers
// yes for a dialog as long as the window it belongs to is active, which is too soon here.)
bool becomesActive(QWidget* window) {
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

std::string focused() {
    QWidget* widget = QApplication::focusWidget();
    return widget ? widget->objectName().toStdString() : "(nothing)";
}

// Presses key after key; returns the object names that had the focus after each.
std::vector<std::string> walk(Qt::Key key, int steps,
                              Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    std::vector<std::string> visited;
    for (int i = 0; i < steps; ++i) {
        press(key, modifiers);
        visited.push_back(focused());
    }
    return visited;
}

class Accessibility : public UiTest {
protected:
    template <typename T = QWidget> T* in(QWidget* window, const char* name) const {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    template <typename T = QWidget> T* inMain(const char* name) const {
        return in<T>(windows->mainform.get(), name);
    }

    // Runs action, which opens a dialog by keyboard, and steps once the dialog has the
    // keyboard; whatever steps leaves open is then closed. Fails when no dialog came up.
    void withDialog(QDialog* expected, const std::function<void()>& action,
                    const std::function<void()>& steps) {
        const bool seen = whileModalDialog(action, [&](QDialog& dialog) {
            EXPECT_EQ(&dialog, expected) << dialog.objectName().toStdString();
            if (&dialog == expected && becomesActive(&dialog))
                steps();
        });
        EXPECT_TRUE(seen) << expected->objectName().toStdString() << " did not come up";
        EXPECT_FALSE(expected->isVisible());
    }

    // Where the keyboard is in the main window once it is active again. When a dialog closes,
    // the window manager hands the activation back to the main window; the offscreen platform
    // has none, so this does it.
    std::string focusBackInMainWindow() const {
        windows->mainform->activateWindow();
        if (!becomesActive(windows->mainform.get()))
            return "(main window not active)";
        return focused();
    }

    // Runs action, which brings up a message box, and answers it with Enter as a user without
    // a mouse does; returns its text and what its accessibility tree offers to be read.
    struct Answered {
        QString text;
        QStringList readable;
    };
    static Answered answerByKeyboard(const std::function<void()>& action) {
        Answered answered;
        whileModalDialog(action, [&](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            ASSERT_NE(box, nullptr) << dialog.objectName().toStdString();
            ASSERT_TRUE(becomesActive(box));
            answered = {box->text(), readableTexts(accessible(box))};
            press(Qt::Key_Return);
            EXPECT_FALSE(box->isVisible()) << "Enter did not answer the message";
        });
        return answered;
    }
};

// --- Names and labels ----------------------------------------------------------------------

enum class Window { Main, Settings, About };

struct Named {
    const char* name;
    Window window;
    const char* object;
    const char* expectedName;
    const char* label;       // the QLabel that labels the control, or nullptr for none
    const char* description; // nullptr: not checked
};

void PrintTo(const Named& row, std::ostream* out) {
    *out << row.name;
}

class Names : public Accessibility, public ::testing::WithParamInterface<Named> {
protected:
    QWidget* windowOf(Window which) const {
        switch (which) {
        case Window::Main:
            return windows->mainform.get();
        case Window::Settings:
            return windows->settingsDialog();
        case Window::About:
            return windows->aboutDialog();
        }
        return nullptr;
    }
};

TEST_P(Names, EveryControlIsNamedAsItIsSeen) {
    const Named& row = GetParam();
    startProgram(); // nothing configured: the echo selector is empty
    QWidget* window = windowOf(row.window);
    QWidget* control =
        window->objectName() == QLatin1String(row.object) ? window : in(window, row.object);
    ASSERT_NE(control, nullptr);
    QAccessibleInterface* iface = accessible(control);
    ASSERT_NE(iface, nullptr);

    EXPECT_EQ(ownName(control).toStdString(), row.expectedName);

    // The label comes first among the labelling objects; a titled group box around the
    // control follows it, as Qt relates every control to the group it sits in.
    QList<QObject*> labels;
    for (const auto& [other, relation] : iface->relations(QAccessible::Label))
        if (other && qobject_cast<QLabel*>(other->object()))
            labels << other->object();
    if (row.label) {
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels.first()->objectName().toStdString(), row.label);
        const auto relations = iface->relations(QAccessible::Label);
        EXPECT_EQ(relations.first().first->object(), labels.first());
        EXPECT_EQ(relations.first().first->text(QAccessible::Name).toStdString(), row.expectedName);
        // The label knows what it labels, both ways.
        bool labelsIt = false;
        for (const auto& [other, relation] :
             accessible(labels.first())->relations(QAccessible::Labelled))
            labelsIt = labelsIt || (other && other->object() == control);
        EXPECT_TRUE(labelsIt);
    } else {
        EXPECT_TRUE(labels.isEmpty()) << labels.first()->objectName().toStdString();
    }
    if (row.description) {
        EXPECT_EQ(iface->text(QAccessible::Description).toStdString(), row.description);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, Names,
    ::testing::Values(
        Named{"main window", Window::Main, "mainform", "Olvane fileecho dresk GUI", nullptr,
              nullptr},
        Named{"drive", Window::Main, "selectdrive", "Диск:", "drivelabel", nullptr},
        Named{"directory tree", Window::Main, "selectdir", "Каталоги", nullptr, nullptr},
        Named{"file list", Window::Main, "listfiles", "Файлы", nullptr,
              "Ctrl+A — выбрать все файлы, F5 — обновить список"},
        Named{"file type", Window::Main, "filetype", "Тип:", "filetypelabel", nullptr},
        Named{"echo", Window::Main, "fileecho", "Файлэха", "Label1",
              "Наберите часть имени файлэхи: будут предложены файлэхи, в имени которых она есть"},
        Named{"default echo", Window::Main, "use_by_default", "Использовать по умолчанию", nullptr,
              "Использовать выбранную файлэху по умолчанию (автоматически выставляется при "
              "запуске)"},
        Named{"description", Window::Main, "descr", "Описание", "Label2", nullptr},
        Named{"delete after send", Window::Main, "rmaftersend", "Удалить файл после отправки",
              nullptr, nullptr},
        Named{"keep echo settings", Window::Main, "optsave", "Не сбрасывать настройки файлэхи",
              nullptr, nullptr},
        Named{"own descriptions", Window::Main, "descfromfile", "Описание — из каждого файла",
              nullptr,
              "Каждый файл получает описание из своего FILE_ID.DIZ, FILES.BBS или DESCRIPT.ION; "
              "текст поля «Описание» — только файлы, у которых его нет"},
        Named{"send", Window::Main, "hatch", "Отправить!", nullptr, "Отправить файл в файлэху"},
        Named{"the text a file carries", Window::Main, "dizview", "Текст файла: описания нет",
              "dizsource",
              "Текст, который несёт выбранный файл: FILE_ID.DIZ, DESC.SDI или его запись в "
              "FILES.BBS или DESCRIPT.ION"},
        Named{"description length", Window::Settings, "desclen",
              "Длина описания из файла (0 — без ограничения):", "Label3", nullptr},
        Named{"settings window", Window::Settings, "optionsform", "Настройки", nullptr, nullptr},
        Named{"configuration path", Window::Settings, "configpath",
              "Укажите путь к конфигурационному файлу olvane:", "Label1", nullptr},
        Named{"browse for configuration", Window::Settings, "browseconfig", "Browse...", nullptr,
              "Выбрать конфигурационный файл olvane"},
        Named{"processor path", Window::Settings, "keltopath",
              "Укажите полный путь к файлу kelto.exe", "Label2", nullptr},
        Named{"browse for processor", Window::Settings, "browsekelto", "Browse...", nullptr,
              "Выбрать файл kelto.exe"},
        Named{"save", Window::Settings, "save", "Сохранить", nullptr, nullptr},
        Named{"about window", Window::About, "aboutform", "О программе", nullptr, nullptr},
        Named{"about text", Window::About, "about", "О программе", nullptr, nullptr},
        Named{"about ok", Window::About, "SpeedButton1", "Ok", nullptr, nullptr}),
    caseName<Named>);

TEST_F(Accessibility, TheAboutTextIsReadableAsAWhole) {
    startProgram();
    auto* text = in<QTextEdit>(windows->aboutDialog(), "about");
    QAccessibleInterface* iface = accessible(text);
    ASSERT_NE(iface, nullptr);
    EXPECT_TRUE(iface->state().readOnly);
    EXPECT_EQ(iface->text(QAccessible::Value).toStdString(), text->toPlainText().toStdString());
    QAccessibleTextInterface* lines = iface->textInterface();
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(lines->text(0, lines->characterCount()).toStdString(),
              text->toPlainText().toStdString());
    EXPECT_TRUE(text->toPlainText().startsWith("Программа предназначена для отправки файлов"));
}

// --- Mnemonics -----------------------------------------------------------------------------

// The Alt+letter keys of window, with what each one belongs to: every label but a message
// (which must have a buddy), every button and check box with a caption, the titles of pages
// and the menu bar's titles; of what is shown together (a page of a window with pages is
// shown with the rest of the window and every page's title, and its keys work only while it
// is).
QMultiHash<QKeySequence, QString> altKeys(QWidget* window) {
    QMultiHash<QKeySequence, QString> keys;
    auto add = [&](const QString& caption) {
        keys.insert(QKeySequence::mnemonic(caption), withoutMnemonic(caption));
    };
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->window() != window || label->text().isEmpty() || !label->isVisibleTo(window))
            continue;
        // A message to read (and copy), such as what is wrong with a rule, names no field.
        if (label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse))
            continue;
        EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();
        add(label->text());
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        if (button->window() == window && !button->text().isEmpty() &&
            button->isVisibleTo(window))
            add(button->text());
    for (QTabWidget* pages : window->findChildren<QTabWidget*>())
        if (pages->window() == window && pages->isVisibleTo(window))
            for (int page = 0; page < pages->count(); ++page)
                add(pages->tabText(page));
    if (auto* main = qobject_cast<QMainWindow*>(window))
        for (QAction* title : main->menuBar()->actions())
            add(title->text());
    return keys;
}

// In every language the windows speak.
class AltKeys : public Accessibility, public ::testing::WithParamInterface<Language> {
protected:
    AltKeys() : language_(GetParam()) {}
    // The windows go before their language does.
    ~AltKeys() override { windows.reset(); }
    LanguageScope language_;
};

TEST_P(AltKeys, EveryCaptionHasItsOwnAltKey) {
    startProgram();
    auto* pages = windows->settingsDialog()->findChild<QTabWidget*>("pages");
    ASSERT_NE(pages, nullptr);
    // The folders' page shows its list, or the form of the rule being added or changed.
    auto* addRule = pages->findChild<QPushButton*>("addrule");
    auto* cancelRule = pages->findChild<QPushButton*>("cancelrule");
    ASSERT_TRUE(addRule != nullptr && cancelRule != nullptr);
    struct Shown {
        QWidget* window;
        int page;
        bool ruleForm;
    };
    std::vector<Shown> shown{{windows->mainform.get(), -1, false}};
    for (int page = 0; page < pages->count(); ++page)
        shown.push_back({windows->settingsDialog(), page, false});
    const int rulesPage = pages->indexOf(pages->findChild<QWidget*>("watchrulespage"));
    ASSERT_GE(rulesPage, 0);
    shown.push_back({windows->settingsDialog(), rulesPage, true});
    for (const auto& [window, page, ruleForm] : shown) {
        if (page >= 0)
            pages->setCurrentIndex(page);
        if (ruleForm)
            addRule->click();
        else if (cancelRule->isVisibleTo(pages))
            cancelRule->click();
        SCOPED_TRACE(window->objectName().toStdString() + " " + std::to_string(page) +
                     (ruleForm ? " (rule form)" : ""));
        const QMultiHash<QKeySequence, QString> keys = altKeys(window);
        EXPECT_GE(keys.size(), page < 0 ? 5 : 2);
        for (const QKeySequence& key : keys.uniqueKeys()) {
            const QStringList owners = keys.values(key);
            EXPECT_FALSE(key.isEmpty()) << "no mnemonic: " << owners.join('|').toStdString();
            EXPECT_EQ(owners.size(), 1)
                << key.toString().toStdString() << " belongs to " << owners.join('|').toStdString();
        }
    }
    // Within each menu, every item has a letter of its own.
    for (QMenu* menu : windows->mainform->findChildren<QMenu*>()) {
        SCOPED_TRACE(menu->objectName().toStdString());
        QSet<QKeySequence> seen;
        for (QAction* item : menu->actions()) {
            if (item->isSeparator())
                continue;
            const QKeySequence key = QKeySequence::mnemonic(item->text());
            EXPECT_FALSE(key.isEmpty()) << item->text().toStdString();
            EXPECT_FALSE(seen.contains(key)) << item->text().toStdString();
            seen.insert(key);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, AltKeys,
                         ::testing::Values(Language::Russian, Language::English),
                         [](const ::testing::TestParamInfo<Language>& param) {
                             return param.param == Language::English ? "English" : "Russian";
                         });

// --- Tab order -----------------------------------------------------------------------------

TEST_F(Accessibility, TabGoesThroughTheWindowsInReadingOrder) {
    startProgram();
    EXPECT_EQ(focused(), "selectdrive") << "the window opens with the drive selector";
    const std::vector<std::string> mainOrder{
        "selectdir",   "listfiles", "filetype",     "fileecho", "use_by_default", "descr",
        "rmaftersend", "optsave",   "descfromfile", "hatch",    "dizview",        "selectdrive"};
    EXPECT_EQ(walk(Qt::Key_Tab, int(mainOrder.size())), mainOrder);
    std::vector<std::string> backwards(mainOrder.rbegin() + 1, mainOrder.rend());
    backwards.push_back("selectdrive");
    EXPECT_EQ(walk(Qt::Key_Backtab, int(backwards.size()), Qt::ShiftModifier), backwards);

    withDialog(
        windows->settingsDialog(),
        [] {
            alt(u'н');
            pressLetter(u'п');
        },
        [] {
            EXPECT_EQ(focused(), "configpath");
            // Through the page shown and the save button.
            EXPECT_EQ(walk(Qt::Key_Tab, 5),
                      std::vector<std::string>(
                          {"browseconfig", "keltopath", "browsekelto", "save", "configpath"}));
            // Ctrl+Tab turns the page, and the fields of the next one are reached as usual.
            press(Qt::Key_Tab, Qt::ControlModifier);
            auto* pages = QApplication::activeWindow()->findChild<QTabWidget*>("pages");
            ASSERT_NE(pages, nullptr);
            EXPECT_EQ(pages->currentWidget()->objectName().toStdString(), "codepagespage");
            alt(u'т');
            EXPECT_EQ(focused(), "ansicp");
            EXPECT_EQ(walk(Qt::Key_Tab, 2), std::vector<std::string>({"oemcp", "dizcp"}));
            press(Qt::Key_Escape);
        });
}

// --- A send without a mouse ----------------------------------------------------------------

class KeyboardOnly : public Accessibility {
protected:
    KeyboardOnly() : recordEnv("FAKE_KELTO_RECORD", start.file("record")) {}
    ScopedEnv recordEnv;
};

TEST_F(KeyboardOnly, ChoosesEverythingAndSends) {
    fs::create_directories(start.path() / "out" / "more");
    for (const char* name : {"out/a.zip", "out/more/c.zip", "out/more/d.zip", "out/more/e.txt"})
        writeFile(start.file(name), name);
    writeFile(start.file("olvane.cfg"),
              "filearea R50.SOFT /a\nfilearea SU.FILES /b\nfilearea FIDO.DOCS /c\n");
    writeSettings("[path]\nconfig=" + start.file("olvane.cfg") + "\nkelto=" + fakeKeltoPath() +
                  "\nlast=" + start.file("out") + "\n[options]\npref_fecho=R50.SOFT\n");
    startProgram();
    TempDir other;
    auto* drives = inMain<QComboBox>("selectdrive");
    drives->addItem(QString::fromStdString(other.str()));
    MainWindow& window = *windows->mainform;

    // The drive: another one and back; the tree shows again what it showed on the first.
    ASSERT_EQ(focused(), "selectdrive");
    press(Qt::Key_End);
    EXPECT_EQ(window.shownDirectory().toStdString(), other.str());
    press(Qt::Key_Home);
    EXPECT_EQ(window.shownDirectory().toStdString(), start.file("out"));

    // The directory: open the shown one and go down into its subdirectory.
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), "selectdir");
    auto* tree = inMain<QTreeView>("selectdir");
    press(Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->model()->rowCount(tree->currentIndex()) > 0; }));
    press(Qt::Key_Down);
    EXPECT_EQ(window.shownDirectory().toStdString(), start.file("out/more"));

    // The filter first, then back to the list to choose every file it shows.
    walk(Qt::Key_Tab, 2);
    ASSERT_EQ(focused(), "filetype");
    press(Qt::Key_End); // archives
    settle();
    EXPECT_EQ(window.fileList().count(), 2);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focused(), "listfiles");
    press(Qt::Key_Home);
    press(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(window.fileList().selectedCount(), 2);

    // The echo, found by typing a part of its name; the description; the two options.
    alt(u'э');
    ASSERT_EQ(focused(), "fileecho");
    auto* echo = inMain<QComboBox>("fileecho");
    type("docs"); // replaces the preselected echo: reached by its letter, the text is selected
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }))
        << "no echo was offered";
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(echo->currentText().toStdString(), "FIDO.DOCS");
    EXPECT_EQ(echo->currentIndex(), echo->findText("FIDO.DOCS"));

    alt(u'о');
    ASSERT_EQ(focused(), "descr");
    type("weekly");
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), "rmaftersend");
    press(Qt::Key_Space);
    EXPECT_TRUE(inMain<QCheckBox>("rmaftersend")->isChecked());
    alt(u'с');
    EXPECT_EQ(focused(), "optsave");
    EXPECT_TRUE(QTest::qWaitFor([&] { return inMain<QCheckBox>("optsave")->isChecked(); }));

    // Send: no message, both files went, and the kept settings are still there.
    auto* hatch = inMain<QPushButton>("hatch");
    bool sent = false;
    QObject::connect(hatch, &QPushButton::clicked, [&] { sent = true; });
    const QString message = answerMessageBox([&] {
        alt(u'т');
        EXPECT_TRUE(QTest::qWaitFor([&] { return sent; }));
        EXPECT_TRUE(waitUntil([&] { return !windows->mainform->isSending(); }));
    });
    EXPECT_TRUE(sent);
    EXPECT_EQ(message.toStdString(), "");
    const auto records = readFakeKeltoRecords(start.file("record"));
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].argv[5], start.file("out/more/c.zip"));
    EXPECT_EQ(records[1].argv[5], start.file("out/more/d.zip"));
    EXPECT_EQ(records[0].argv[6], "FIDO.DOCS");
    EXPECT_EQ(records[0].argv[8], "weekly");
    EXPECT_FALSE(fs::exists(start.file("out/more/c.zip")));
    EXPECT_TRUE(fs::exists(start.file("out/more/e.txt")));
    EXPECT_TRUE(inMain<QCheckBox>("rmaftersend")->isChecked());
    // A button's letter presses it and leaves the focus where the user was (once the main
    // window is active again, should the send have shown its progress).
    EXPECT_TRUE(QTest::qWaitFor([&] { return focused() == "optsave"; })) << focused();
}

TEST_F(KeyboardOnly, DialogsGiveTheFocusBackAndMessagesAreReadable) {
    startProgram(); // nothing configured
    alt(u'о');
    ASSERT_EQ(focused(), "descr");

    // The settings dialog: its labels lead to their fields; Escape goes back to the window.
    withDialog(
        windows->settingsDialog(),
        [] {
            alt(u'н');
            ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "the menu did not open";
            pressLetter(u'п');
        },
        [] {
            alt(u'ф');
            EXPECT_EQ(focused(), "keltopath");
            alt(u'к');
            EXPECT_EQ(focused(), "configpath");
            press(Qt::Key_Escape);
        });
    EXPECT_EQ(focusBackInMainWindow(), "descr");

    // The about box opens on its button; its text can be reached and read by caret.
    withDialog(
        windows->aboutDialog(),
        [] {
            alt(u'п');
            pressLetter(u'о');
        },
        [] {
            EXPECT_EQ(focused(), "SpeedButton1");
            press(Qt::Key_Tab);
            EXPECT_EQ(focused(), "about");
            QAccessibleTextInterface* text =
                accessible(QApplication::focusWidget())->textInterface();
            ASSERT_NE(text, nullptr);
            press(Qt::Key_Down);
            int from = 0;
            int to = 0;
            EXPECT_EQ(
                text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &from, &to)
                    .trimmed()
                    .toStdString(),
                "в файлэхи с помощью файлэхопроцессора kelto,");
            press(Qt::Key_Tab);
            EXPECT_EQ(focused(), "SpeedButton1");
            press(Qt::Key_Space);
        });
    EXPECT_EQ(windows->aboutDialog()->result(), QDialog::Accepted);
    EXPECT_EQ(focusBackInMainWindow(), "descr");

    // The send button by its letter; the message is read whole and answered with Enter.
    bool pressed = false;
    QObject::connect(inMain<QPushButton>("hatch"), &QPushButton::clicked, [&] { pressed = true; });
    const Answered answer = answerByKeyboard([&] {
        alt(u'т');
        EXPECT_TRUE(QTest::qWaitFor([&] { return pressed; }));
    });
    const QString expected = "Вы должны сначала сконфигурировать утилиту! Укажите пути!";
    EXPECT_EQ(answer.text.toStdString(), expected.toStdString());
    EXPECT_TRUE(answer.readable.contains(expected)) << answer.readable.join('|').toStdString();
    EXPECT_EQ(focusBackInMainWindow(), "descr");
}

TEST_F(KeyboardOnly, TheProgressOfALongSendIsReadable) {
    fs::create_directory(start.path() / "out");
    writeFile(start.file("out/a.zip"), "a");
    writeFile(start.file("olvane.cfg"), "filearea R50.SOFT /a\n");
    writeSettings("[path]\nconfig=" + start.file("olvane.cfg") + "\nkelto=" + fakeKeltoPath() +
                  "\nlast=" + start.file("out") + "\n[options]\npref_fecho=R50.SOFT\n");
    ScopedEnv slow("FAKE_KELTO_SLEEP_MS", "1500");
    startProgram();
    windows->mainform->fileList().selectNames({"a.zip"});

    QStringList readable;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        if (auto* progress = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            progress && readable.isEmpty())
            readable = readableTexts(accessible(progress));
    });
    reader.start(20);
    answerMessageBox([&] {
        inMain<QPushButton>("hatch")->click();
        EXPECT_TRUE(waitUntil([&] { return !windows->mainform->isSending(); }));
    });
    reader.stop();
    const QString all = readable.join('\n');
    EXPECT_TRUE(all.contains("Отправляется файл 1 из 1:\na.zip")) << all.toStdString();
    EXPECT_TRUE(readable.contains("Прервать")) << all.toStdString();
}

} // namespace
} // namespace dresk::test
