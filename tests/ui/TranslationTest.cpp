/*
 * Checks that the program picks the right language, that its windows then speak it, and that the
 * translation files are complete. Texts in the sources are Russian and serve as the lookup keys,
 * so English comes from the translations. The window tests set the language before startProgram()
 * and drop the windows before a LanguageScope puts the former language back. For completeness,
 * lupdateInto() refreshes a temporary copy of a .ts file, readTs() turns it into TsMessage records
 * and translationProblems() lists what is wrong with them. That last function is itself tested on
 * small hand-made messages.
 */
#include "ui/UiTest.h"

#include "base/Platform.h"
#include "support/CaseName.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QXmlStreamReader>
#include <filesystem>
#include <ostream>
#include <vector>

namespace dresk::test {
namespace {

// --- Which language the windows speak ------------------------------------------------------

struct LanguageCase {
    const char* name;
    const char* locale;
    const char* setting; // [options] language=
    Language expected;
};

// GoogleTest finds this by argument lookup and prints the row's name in its reports; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const LanguageCase& row, std::ostream* out) {
    *out << row.name;
}

class ChooseLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(ChooseLanguage, TheSettingFirstThenTheLocale) {
    const LanguageCase& row = GetParam();
    // A known setting wins over the locale; anything else falls through to it. So "de" under
    // en_US.UTF-8 gives English, while "english" under C gives Russian.
    EXPECT_EQ(chooseLanguage(QString::fromLatin1(row.locale), row.setting), row.expected);
}

// The locale decides between English and everything else: German and Ukrainian both end in
// Russian. A setting is matched whole, after trimming and without regard to case, so " EN\t"
// counts as en but "e" and "enx" do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseLanguage,
    ::testing::Values(
        LanguageCase{"C locale", "C", "", Language::Russian},
        LanguageCase{"POSIX locale", "POSIX", "", Language::Russian},
        LanguageCase{"Russian locale", "ru_RU.UTF-8", "", Language::Russian},
        LanguageCase{"German locale", "de_DE.UTF-8", "", Language::Russian},
        LanguageCase{"Ukrainian locale", "uk_UA.UTF-8", "", Language::Russian},
        LanguageCase{"US English locale", "en_US.UTF-8", "", Language::English},
        LanguageCase{"British English locale", "en_GB", "", Language::English},
        LanguageCase{"English without a country", "en", "", Language::English},
        LanguageCase{"en over the C locale", "C", "en", Language::English},
        LanguageCase{"en over a Russian locale", "ru_RU.UTF-8", "en", Language::English},
        LanguageCase{"ru over an English locale", "en_US.UTF-8", "ru", Language::Russian},
        LanguageCase{"capitals and blanks", "C", " EN\t", Language::English},
        LanguageCase{"RU in capitals", "en_US.UTF-8", "RU", Language::Russian},
        LanguageCase{"unknown value, English locale", "en_US.UTF-8", "de", Language::English},
        LanguageCase{"unknown value, C locale", "C", "english", Language::Russian},
        LanguageCase{"part of a name", "C", "e", Language::Russian},
        LanguageCase{"a name and more", "C", "enx", Language::Russian}),
    caseName<LanguageCase>);

// A start in a directory whose dresk.ini (if any) says settings, under the locale.
struct StartCase {
    const char* name;
    const char* settings; // nullptr: no dresk.ini
    const char* locale;
    const char* send;          // the send button, as read
    const char* firstMenu;     // the first title of the menu bar, as read
    const char* notConfigured; // the message of a send before the paths are given
    // Empty when the setting is absent or known; otherwise the full sentence that tells the user
    // which value was not understood.
    const char* note;          // the note about the setting
};

void PrintTo(const StartCase& row, std::ostream* out) {
    *out << row.name;
}

// These are compared with the message box text as UTF-8, so they must match the program's texts to
// the letter.
const char* const kNotConfiguredRu = "Вы должны сначала сконфигурировать утилиту! Укажите пути!";
const char* const kNotConfiguredEn = "You must configure dresk first! Enter the paths!";

class StartLanguage : public UiTest, public ::testing::WithParamInterface<StartCase> {
protected:
    // The windows go before their language does.
    ~StartLanguage() override { windows.reset(); }
    // Members of this class are destroyed before those it inherits, so without the reset in the
    // destructor the inherited windows would outlive this scope and see the language change under
    // them.
    LanguageScope language_;
};

TEST_P(StartLanguage, TheWindowsSpeakTheChosenLanguage) {
    const StartCase& row = GetParam();
    // A null row leaves the directory without a dresk.ini, which is a different case from a file
    // that lacks the language key.
    if (row.settings != nullptr)
        writeSettings(row.settings);
    // The language is set before startProgram() makes the windows. The locale comes from the row
    // and not from the environment, so the result does not depend on the machine running the test.
    const QString note =
        application().useStartupLanguage(Profile::open(start.str()).settings(),
                                         QString::fromLatin1(row.locale));
    startProgram();

    // The button is looked up by its object name, since its text is the very thing under test.
    auto* send = windows->mainform->findChild<QPushButton*>(QStringLiteral("hatch"));
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(withoutMnemonic(send->text()).toStdString(), row.send);
    const QList<QAction*> menus = windows->mainform->menuBar()->actions();
    ASSERT_FALSE(menus.isEmpty());
    // The form's texts are compared without the Alt marker, because the letter it marks may differ
    // between the languages.
    EXPECT_EQ(withoutMnemonic(menus.first()->text()).toStdString(), row.firstMenu);
    // A text of the code, not of a form: its context is the class with its namespace.
    EXPECT_EQ(answerMessageBox([&] { send->click(); }).toStdString(), row.notConfigured);
    EXPECT_EQ(note.toStdString(), row.note);
}

// The "Language = ru" row also covers a capital in the key, blanks around the equals sign and CRLF
// line ends. In the last row "fr" is unknown, so en_GB.UTF-8 decides for English and the note
// names the rejected value.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartLanguage,
    ::testing::Values(
        StartCase{"nothing said, C locale", nullptr, "C", "Отправить!", "Файл", kNotConfiguredRu,
                  ""},
        StartCase{"nothing said, English locale", nullptr, "en_US.UTF-8", "Send!", "File",
                  kNotConfiguredEn, ""},
        StartCase{"en over the C locale", "[options]\nlanguage=en\n", "C", "Send!", "File",
                  kNotConfiguredEn, ""},
        StartCase{"ru over an English locale", "[options]\r\nLanguage = ru\r\n", "en_US.UTF-8",
                  "Отправить!", "Файл", kNotConfiguredRu, ""},
        StartCase{"unknown language", "[options]\nlanguage=fr\n", "en_GB.UTF-8", "Send!", "File",
                  kNotConfiguredEn,
                  "dresk.ini names an unknown language in section [options]: fr (ru and en are "
                  "known). The language was chosen from the system settings."}),
    caseName<StartCase>);

// Two sources of text have to switch together: the program's own translations and those of Qt.
// Each is probed with one text before, inside and after nested scopes.
TEST(LanguageScopeTest, PutsBackTheProgramsAndTheToolkitsTexts) {
    // A lambda, so that the lookup happens anew at each call and reflects the translators
    // installed at that moment. With no translation found, translate() returns the key itself,
    // here the Russian text.
    const auto program = [] {
        return QCoreApplication::translate("MainWindow", "&Файл").toStdString();
    };
    // Here the key is English, the reverse of the program's texts: it is Russian that needs a
    // translation from Qt, and "Cancel" comes back when none is installed.
    const auto toolkit = [] {
        return QCoreApplication::translate("QProgressDialog", "Cancel").toStdString();
    };
    // The later checks compare with the Russian state, so a language left over from another test
    // must stop this one at once.
    ASSERT_EQ(application().language(), Language::Russian);
    const std::string russianCancel = toolkit();
    EXPECT_EQ(russianCancel, "Отменить") << "the toolkit's Russian (qt6-translations-l10n)";
    {
        LanguageScope english(Language::English);
        EXPECT_EQ(program(), "&File");
        EXPECT_EQ(toolkit(), "Cancel");
        {
            // The inner scope has to put back the language it found, English, and not the
            // program's default; the check after this block tells the two apart.
            LanguageScope russian(Language::Russian);
            EXPECT_EQ(program(), "&Файл");
        }
        EXPECT_EQ(program(), "&File");
    }
    EXPECT_EQ(application().language(), Language::Russian);
    EXPECT_EQ(program(), "&Файл");
    EXPECT_EQ(toolkit(), russianCancel);
}

// Every text the windows show, of every kind of control.
QStringList shownTexts(QWidget* window) {
    QStringList texts{window->windowTitle()};
    // findChildren() searches the whole tree below the window but leaves out the window itself,
    // which is why it is appended afterwards for its own tooltip and accessible texts.
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets << window;
    for (QWidget* widget : widgets) {
        texts << widget->toolTip() << widget->accessibleName() << widget->accessibleDescription();
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts << label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts << button->text();
        if (auto* group = qobject_cast<QGroupBox*>(widget))
            texts << group->title();
        if (auto* menu = qobject_cast<QMenu*>(widget))
            texts << menu->title();
        // Items are collected from combo boxes with a fixed list; those of an editable one are
        // left out.
        if (auto* combo = qobject_cast<QComboBox*>(widget); combo && !combo->isEditable())
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        if (auto* text = qobject_cast<QTextEdit*>(widget))
            texts << text->toPlainText();
    }
    for (QAction* action : window->findChildren<QAction*>())
        texts << action->text() << action->toolTip();
    // A null QString compares equal to an empty one, so this drops both kinds. Duplicates stay in
    // the list.
    texts.removeAll(QString());
    return texts;
}

class EnglishWindows : public UiTest {
protected:
    // The same order as in StartLanguage: the windows are destroyed while English is still in
    // force.
    ~EnglishWindows() override { windows.reset(); }
    // Built with the fixture, so English is already in force when the test body calls
    // startProgram().
    LanguageScope language_{Language::English};
};

TEST_F(EnglishWindows, ShowNoRussianWord) {
    startProgram();
    QStringList texts;
    // The casts give the braced list a single element type, which the loop needs to deduce it. The
    // two dialogs are requested here through their accessors, so their texts are gathered as well
    // as the main window's.
    for (QWidget* window : {static_cast<QWidget*>(windows->mainform.get()),
                            static_cast<QWidget*>(windows->settingsDialog()),
                            static_cast<QWidget*>(windows->aboutDialog())})
        texts << shownTexts(window);
    // Proves that texts were really collected: an empty list would pass the search for Russian
    // below. The "&" stays in the expected strings because shownTexts() takes captions as they are
    // set.
    for (const char* expected : {"Olvane fileecho dresk GUI", "Settings", "About dresk",
                                 "Path to the Olvane &configuration file:", "Select &all files"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    // The range is the Unicode Cyrillic block. One such letter anywhere in a text is enough for
    // filter() to keep it.
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    const QStringList russian = texts.filter(cyrillic);
    EXPECT_TRUE(russian.isEmpty()) << russian.join(QStringLiteral(" | ")).toStdString();
}

// --- The translations are complete ---------------------------------------------------------

// One message of a .ts file.
struct TsMessage {
    QString context;
    QString source;
    // For a numerus message this holds the plural forms run together, so it can't be compared with
    // the source piece by piece.
    QString translation;
    bool unfinished = false;
    bool gone = false; // vanished or obsolete: the sources no longer have it
    bool numerus = false;
};

// Reads the file as a stream: a "message" element appends a record, and the "source" and
// "translation" elements that follow fill in the last one. A file that can't be opened fails the
// test and yields an empty list.
std::vector<TsMessage> readTs(const QString& path) {
    std::vector<TsMessage> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return messages;
    }
    QXmlStreamReader xml(&file);
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView element = xml.name();
        if (element == u"name") {
            // The name comes once at the head of a context and holds for the messages after it,
            // until the next name replaces it.
            context = xml.readElementText();
        } else if (element == u"message") {
            messages.push_back({context, {}, {}});
            // Attributes belong to the current start tag, so they are read before the loop moves
            // the reader on.
            messages.back().numerus = xml.attributes().value(QLatin1String("numerus")) == u"yes";
        } else if (element == u"source" && !messages.empty()) {
            // The check for an empty list keeps back() from being called with no record, which
            // would be undefined behaviour.
            messages.back().source = xml.readElementText();
        } else if (element == u"translation" && !messages.empty()) {
            // Both flags are derived from the type before readElementText() below moves the reader
            // past this tag. A finished translation has no type, which leaves both false.
            const QStringView type = xml.attributes().value(QLatin1String("type"));
            messages.back().unfinished = type == u"unfinished";
            messages.back().gone = type == u"vanished" || type == u"obsolete";
            // Plural forms are child elements of the translation. By default readElementText()
            // treats a child as an error, which would end the reading at the first numerus
            // message.
            messages.back().translation =
                xml.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    // Malformed XML also makes atEnd() true, so the loop ends quietly and the error has to be
    // asked for here. The messages read up to that point are still returned.
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return messages;
}

QStringList placeholders(const QString& text) {
    // Matches %1 to %99, the localised form such as %L1, and %n. Two digits are taken together, so
    // "%12" is one placeholder and not %1 followed by a 2.
    static const QRegularExpression placeholder(QStringLiteral("%L?(\\d{1,2}|n)"));
    QStringList found;
    for (const QRegularExpressionMatch& match : placeholder.globalMatch(text))
        found << match.captured();
    // Sorting makes the comparison ignore order but not number: "%2: file %1" gives %1, %2 just
    // like "файл %1 из %2", while a repeated placeholder counts twice.
    found.sort();
    return found;
}

// Whether a caption marks a letter for Alt with "&" ("&&" shows an "&").
bool hasMnemonic(const QString& text) {
    // Stops one short of the end so that the next character exists; a lone "&" at the very end
    // marks nothing. An empty text skips the loop.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] != QLatin1Char('&'))
            return true;
        // Steps over the second half of "&&", which would otherwise be taken for a marker of its
        // own. In "&&&F" the pair is skipped and the third "&" counts.
        ++i;
    }
    return false;
}

// What keeps messages from reading right in the translated windows, one line each.
QStringList translationProblems(const std::vector<TsMessage>& messages) {
    QStringList problems;
    for (const TsMessage& message : messages) {
        // Tested first, because a text gone from the sources is allowed to have an empty
        // translation.
        if (message.gone)
            continue;
        // The three values go into one arg() call, which fills them in a single pass. With chained
        // calls, a "%2" inside the quoted source text would be taken for a place to fill.
        const auto report = [&](const char* what) {
            problems << QStringLiteral("%1 \"%2\": %3")
                            .arg(message.context, message.source, QString::fromUtf8(what));
        };
        // Reported even when a translation is present, since it may be a guess carried over from a
        // similar text. The continue keeps it to one problem per message.
        if (message.unfinished) {
            report("not translated yet");
            continue;
        }
        if (message.translation.isEmpty()) {
            report("no translation");
            continue;
        }
        // The checks below count things in the whole text, and several plural forms in one string
        // would make the counts differ.
        if (message.numerus)
            continue;
        const QString& source = message.source;
        const QString& translation = message.translation;
        // From here on the checks are independent, so one message can yield several lines.
        if (placeholders(source) != placeholders(translation))
            report("the translation has other placeholders (%1, %2, ...)");
        if (source.count(QLatin1Char('\n')) != translation.count(QLatin1Char('\n')))
            report("the translation has another number of line breaks");
        if (hasMnemonic(source) != hasMnemonic(translation))
            report("the translation lacks the & of the Alt key, or has one too many");
        // Such blanks matter where a text is joined to another. What is compared is whether a
        // blank stands at each end, not how many there are.
        if (source.startsWith(QLatin1Char(' ')) != translation.startsWith(QLatin1Char(' ')) ||
            source.endsWith(QLatin1Char(' ')) != translation.endsWith(QLatin1Char(' ')))
            report("the translation has other blanks at its ends");
    }
    return problems;
}

struct CheckCase {
    const char* name;
    TsMessage message;
    const char* problem; // a part of the one problem reported; nullptr: none
};

void PrintTo(const CheckCase& row, std::ostream* out) {
    *out << row.name;
}

class TranslationCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(TranslationCheck, FindsWhatWouldReadWrong) {
    const CheckCase& row = GetParam();
    // The list holds the one message, so each line returned is about it.
    const QStringList problems = translationProblems({row.message});
    if (row.problem == nullptr) {
        EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    } else {
        // Exactly one problem is expected: a row that also set off a second check would fail. It
        // is an assertion because first() needs a list that isn't empty.
        ASSERT_EQ(problems.size(), 1) << problems.join('\n').toStdString();
        EXPECT_TRUE(problems.first().contains(QString::fromUtf8(row.problem)))
            << problems.first().toStdString();
        EXPECT_TRUE(problems.first().contains(row.message.source))
            << "the report names the text: " << problems.first().toStdString();
    }
}

// Leaves the three flags at false, which makes a finished message that the sources still have.
TsMessage translated(const char* source, const char* translation) {
    return {QStringLiteral("MainWindow"), QString::fromUtf8(source), QString::fromUtf8(translation)};
}

// Takes its message by value and returns the changed copy, so it can wrap translated() within a
// row.
TsMessage marked(TsMessage message, bool unfinished, bool gone) {
    message.unfinished = unfinished;
    message.gone = gone;
    return message;
}

// The rows without a problem guard against false alarms: reordered placeholders, a shown "&&" and
// a gone text must all pass. In the last row both texts begin with a blank but only the source
// ends with one, so the ends differ.
INSTANTIATE_TEST_SUITE_P(
    Cases, TranslationCheck,
    ::testing::Values(
        CheckCase{"translated", translated("&Файл", "&File"), nullptr},
        CheckCase{"new text", marked(translated("Новое", ""), true, false), "not translated yet"},
        CheckCase{"changed text with a guess", marked(translated("Новое!", "New"), true, false),
                  "not translated yet"},
        CheckCase{"empty translation", translated("Новое", ""), "no translation"},
        CheckCase{"gone text", marked(translated("Старое", ""), false, true), nullptr},
        CheckCase{"placeholder lost", translated("Каталог %1 недоступен.", "No such directory."),
                  "placeholders"},
        CheckCase{"placeholder changed", translated("%1 из %2", "%1 of %3"), "placeholders"},
        CheckCase{"placeholders in another order", translated("файл %1 из %2", "%2: file %1"),
                  nullptr},
        CheckCase{"line break lost", translated("Файл %1 из %2:\n%3", "File %1 of %2: %3"),
                  "line breaks"},
        CheckCase{"mnemonic lost", translated("О&тправить!", "Send!"), "&"},
        CheckCase{"mnemonic added", translated("Файлы", "&Files"), "&"},
        CheckCase{"shown ampersand", translated("Файлы && каталоги", "Files && directories"),
                  nullptr},
        CheckCase{"leading blank lost", translated(" Удалено: %1.", "Deleted: %1."), "blanks"},
        CheckCase{"trailing blank lost", translated(" Укажите файл ", " Choose a file"), "blanks"}),
    caseName<CheckCase>);

// The .ts files of the program, as the build knows them.
QStringList tsFiles() {
    // The build passes the paths as one string joined with "|". Empty parts are dropped, so an
    // empty definition gives an empty list, which the tests assert against before using it.
    return QString::fromUtf8(DRESK_TS_FILES).split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

// Brings a copy of ts up to date with the program's sources (and extra ones), as
// update_translations does with the file itself; returns what lupdate complained of.
QStringList lupdateInto(const QString& ts, const QStringList& extraSources = {}) {
    QProcess lupdate;
    // Warnings may come on the error channel; merging it into the standard one lets the single
    // readAll() below catch both.
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    // The "@" makes lupdate read the source paths from a list file. Obsolete entries are dropped
    // from the copy, and -silent suppresses progress output so that the remaining lines can be
    // taken as complaints.
    lupdate.start(QStringLiteral(DRESK_LUPDATE_PATH),
                  QStringList{QStringLiteral("@" DRESK_LUPDATE_SOURCES)}
                      << extraSources
                      << QStringList{QStringLiteral("-ts"), ts, QStringLiteral("-locations"),
                                     QStringLiteral("none"), QStringLiteral("-no-obsolete"),
                                     QStringLiteral("-silent")});
    // Waits up to a minute. These are expectations and not assertions, so the output is still
    // collected and can explain the failure.
    EXPECT_TRUE(lupdate.waitForFinished(60000)) << lupdate.errorString().toStdString();
    EXPECT_EQ(lupdate.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(lupdate.exitCode(), 0);
    QStringList complaints;
    // The prefix tells these lines from those of translationProblems(), with which the callers
    // merge them.
    for (const QString& line : QString::fromLocal8Bit(lupdate.readAll()).split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            complaints << QStringLiteral("lupdate: ") + line.trimmed();
    return complaints;
}

// lupdate rewrites the file it is given, so it gets a copy and the source tree stays unchanged.
// copy_file() throws if the target exists, so the directory must not already hold a file of that
// name.
std::string copyOf(const QString& ts, const TempDir& dir) {
    const std::string copy = dir.file(std::filesystem::path(ts.toStdString()).filename().string());
    std::filesystem::copy_file(ts.toStdString(), copy);
    return copy;
}

bool hasTranslated(const std::vector<TsMessage>& messages, const char* context,
                   const char* source) {
    // The first message with this context and source decides. A text that is absent counts as not
    // translated.
    for (const TsMessage& message : messages)
        if (message.context == QLatin1String(context) &&
            message.source == QString::fromUtf8(source))
            return !message.unfinished && !message.translation.isEmpty();
    return false;
}

// Why the tests that run lupdate do not run on Windows.
constexpr const char* kLupdateIsTheBuildMachines =
    "lupdate is a program of the building machine; the native build checks the translations";

TEST(Translations, EveryTextOfTheWindowsIsTranslated) {
    if (platform::kWindows)
        GTEST_SKIP() << kLupdateIsTheBuildMachines;
    // With no files the loop below would run zero times and the test would pass without checking a
    // thing.
    ASSERT_FALSE(tsFiles().isEmpty());
    for (const QString& ts : tsFiles()) {
        SCOPED_TRACE(ts.toStdString());
        // A fresh directory for each file, so that two .ts files of the same name in different
        // folders don't collide.
        TempDir dir;
        const QString copy = QString::fromStdString(copyOf(ts, dir));
        // The update comes before the reading: it enters texts new in the sources as unfinished,
        // and that is how translationProblems() gets to see them.
        QStringList problems = lupdateInto(copy);
        const std::vector<TsMessage> messages = readTs(copy);
        problems << translationProblems(messages);
        EXPECT_TRUE(problems.isEmpty())
            << problems.join('\n').toStdString()
            << "\nBring the file up to date with `cmake --build build --target update_translations`"
               " and translate what it lacks with Qt Linguist (`linguist "
            << ts.toStdString() << "`).";
        // lupdate did read the sources: texts of a form, of the code and of this folder.
        EXPECT_TRUE(hasTranslated(messages, "MainWindow", "О&тправить!"));
        // Classes translated in code have their namespace in the context, while the form's context
        // above is the bare class name.
        EXPECT_TRUE(hasTranslated(messages, "dresk::SendController", "Прервать"));
        EXPECT_TRUE(hasTranslated(messages, "dresk::DreskApplication", "Неизвестная ошибка."));
    }
}

// Shows that the completeness check can fail: a source file with an unknown text goes through the
// same steps and must be reported.
TEST(Translations, ANewTextWithoutTranslationIsReported) {
    if (platform::kWindows)
        GTEST_SKIP() << kLupdateIsTheBuildMachines;
    ASSERT_FALSE(tsFiles().isEmpty());
    TempDir dir;
    const QString copy = QString::fromStdString(copyOf(tsFiles().first(), dir));
    const std::string source = dir.file("NewText.cpp");
    // lupdate parses this file without compiling it, so the one call to translate() with literal
    // arguments is enough.
    writeFile(source,
              "#include <QCoreApplication>\n"
              "QString newText() {\n"
              "    return QCoreApplication::translate(\"dresk::MainWindow\", \"Новый текст\");\n"
              "}\n");
    QStringList problems = lupdateInto(copy, {QString::fromStdString(source)});
    problems << translationProblems(readTs(copy));
    // Looks for one exact line and tolerates others, so gaps in the real translations are left to
    // the test above. The text arrives as unfinished, hence "not translated yet" and not "no
    // translation".
    EXPECT_TRUE(
        problems.contains(QStringLiteral("dresk::MainWindow \"Новый текст\": not translated yet")))
        << problems.join('\n').toStdString();
}

} // namespace
} // namespace dresk::test
