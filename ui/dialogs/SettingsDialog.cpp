#include "ui/dialogs/SettingsDialog.h"

#include "base/Ascii.h"
#include "base/Platform.h"
#include "describe/DescriptionText.h"
#include "settings/Language.h"
#include "text/CodePages.h"
#include "ui/common/Messages.h"
#include "ui/common/PathBytes.h"
#include "ui/common/SettingsStore.h"
#include "ui/dialogs/WatchRulesPage.h"
#include "ui_SettingsDialog.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QStringList>
#include <QTabBar>

namespace dresk {

SettingsDialog::SettingsDialog(SettingsStore& settings, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::SettingsDialog>()), settings_(settings) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    connect(ui_->browseconfig, &QPushButton::clicked, this, &SettingsDialog::onBrowseConfigClicked);
    connect(ui_->browsekelto, &QPushButton::clicked, this, &SettingsDialog::onBrowseKeltoClicked);
    connect(ui_->save, &QPushButton::clicked, this, &SettingsDialog::onSaveClicked);
    for (QComboBox* page : {ui_->ansicp, ui_->oemcp, ui_->dizcp})
        connect(page, &QComboBox::editTextChanged, this, &SettingsDialog::checkCodePages);
    fillFields();
    rules_ = new WatchRulesPage(settings_.profile().watchSections(),
                                settings_.profile().directory(), settings_.profile().pages(),
                                WatchRulesWriter::forStore(settings_), this);
    ui_->pages->addTab(rules_, tr("П&апки"));
    // Tab goes through the fields of the page shown; Ctrl+Tab and the pages' Alt keys turn
    // the pages. So the dialog still opens on its first field.
    ui_->pages->tabBar()->setFocusPolicy(Qt::NoFocus);
}

SettingsDialog::~SettingsDialog() = default;

namespace {

// The code pages DOS and Windows uploads and configurations use, offered in each list; any
// other name the converter knows may be typed.
const char* const kCodePageNames[] = {"CP866", "CP1251", "CP437",      "KOI8-R", "UTF-8",
                                      "CP850", "CP1252", "ISO-8859-5", "KOI8-U"};

// The value of [options] language= for each entry of the list, in its order.
const char* const kLanguages[] = {"", "ru", "en"};

void fillCodePages(QComboBox* box, const std::string& current) {
    box->addItem(QString());
    for (const char* name : kCodePageNames)
        box->addItem(QString::fromLatin1(name));
    box->setCurrentText(QString::fromStdString(current));
}

int languageIndex(const std::string& value) {
    if (const std::optional<Language> named = languageNamed(value))
        return *named == Language::English ? 2 : 1;
    return 0;
}

} // namespace

QString SettingsDialog::automaticText() {
    return tr("автоматически");
}

void SettingsDialog::setEchoes(std::shared_ptr<const EchoLookup> echoes) {
    rules_->setEchoes(std::move(echoes));
}

void SettingsDialog::fillFields() {
    const Settings& settings = settings_.current();
    ui_->configpath->setText(pathText(settings.configPath));
    ui_->keltopath->setText(pathText(settings.processorPath));
    ui_->desclen->setMaximum(int(kMaxDescriptionLength));
    ui_->desclen->setValue(int(settings.descriptionLength.value_or(kDefaultDescriptionLength)));
    fillCodePages(ui_->ansicp, settings.ansiCodePage);
    fillCodePages(ui_->oemcp, settings.oemCodePage);
    fillCodePages(ui_->dizcp, settings.dizCodePage);
    // Found for each file: the default, and what "auto" in dresk.ini says.
    ui_->dizcp->setItemText(0, automaticText());
    if (settings.dizCodePage.empty() ||
        equalsIgnoringAsciiCase(settings.dizCodePage, kAutomaticDiz))
        ui_->dizcp->setCurrentIndex(0);
    ui_->ownbydefault->setChecked(settings.descriptionsFromFiles);
    ui_->dupguard->setChecked(settings.askBeforeSendingAgain);
    ui_->language->setCurrentIndex(languageIndex(settings.language));
    checkCodePages();
}

void SettingsDialog::checkCodePages() {
    QStringList unknown;
    for (QComboBox* box : {ui_->ansicp, ui_->oemcp, ui_->dizcp}) {
        const QString name = box->currentText().trimmed();
        if (box == ui_->dizcp && name == automaticText())
            continue;
        if (!name.isEmpty() && !isKnownCodePage(name.toStdString()))
            unknown << name;
    }
    ui_->cpstatus->setText(
        unknown.isEmpty()
            ? QString()
            : tr("Неизвестная кодовая страница: %1.").arg(unknown.join(QStringLiteral(", "))));
}

std::vector<std::pair<SettingKey, std::string>> SettingsDialog::changedEntries() const {
    const Settings& now = settings_.current();
    Settings asked = now;
    asked.configPath = pathBytes(ui_->configpath->text());
    asked.processorPath = pathBytes(ui_->keltopath->text());
    asked.ansiCodePage = ui_->ansicp->currentText().trimmed().toStdString();
    asked.oemCodePage = ui_->oemcp->currentText().trimmed().toStdString();
    asked.dizCodePage = ui_->dizcp->currentText().trimmed().toStdString();
    if (ui_->dizcp->currentText().trimmed() == automaticText()) {
        // Absent and "auto" say the same: what dresk.ini holds stays.
        const bool automaticNow =
            now.dizCodePage.empty() || equalsIgnoringAsciiCase(now.dizCodePage, kAutomaticDiz);
        asked.dizCodePage = automaticNow ? now.dizCodePage : std::string(kAutomaticDiz);
    }
    asked.descriptionsFromFiles = ui_->ownbydefault->isChecked();
    asked.askBeforeSendingAgain = ui_->dupguard->isChecked();
    const int language = ui_->language->currentIndex();
    // A language dresk.ini names in its own spelling ("EN") stays as it is written.
    if (language != languageIndex(now.language))
        asked.language = kLanguages[language < 0 ? 0 : language];
    // The length goes into dresk.ini only once it is changed from what holds now.
    const auto length = static_cast<std::size_t>(ui_->desclen->value());
    if (length != now.descriptionLength.value_or(kDefaultDescriptionLength))
        asked.descriptionLength = length;

    std::vector<std::pair<SettingKey, std::string>> changed;
    for (const SettingSpec& spec : settingsTable()) {
        if (spec.writer != SettingWriter::Sysop)
            continue;
        const std::string value = asked.get(spec.key);
        if (value != now.get(spec.key))
            changed.emplace_back(spec.key, value);
    }
    return changed;
}

// The file dialogs are made on first use: building one costs more than the rest of the
// program's start, and most runs never browse.
QFileDialog* SettingsDialog::fileDialog(QFileDialog*& dialog, const char* name,
                                        const QString& title, const QString& filter) {
    if (dialog == nullptr) {
        dialog = new QFileDialog(this, title);
        dialog->setObjectName(QString::fromLatin1(name));
        dialog->setFileMode(QFileDialog::ExistingFile);
        if (!filter.isEmpty())
            dialog->setNameFilter(filter);
    }
    return dialog;
}

void SettingsDialog::browse(QFileDialog* dialog, QLineEdit* field) {
    // The dialog is asked without waiting for it; the chosen file fills the field, spelt as
    // the system spells paths ("\" on Windows, where the toolkit gives "/").
    disconnect(dialog, &QFileDialog::fileSelected, nullptr, nullptr);
    connect(dialog, &QFileDialog::fileSelected, field,
            [field](const QString& file) { field->setText(QDir::toNativeSeparators(file)); });
    dialog->open();
}

void SettingsDialog::onBrowseConfigClicked() {
    browse(fileDialog(openconfig_, "openconfig",
                      SettingsDialog::tr("Укажите размещение конфигурационного файла olvane"), {}),
           ui_->configpath);
}

void SettingsDialog::onBrowseKeltoClicked() {
    // kelto as its file is called on this system.
    const QString filter =
        QStringLiteral("kelto (kelto*%1)")
            .arg(QString::fromLatin1(platform::kProgramSuffix.data(),
                                     qsizetype(platform::kProgramSuffix.size())));
    browse(fileDialog(openkelto_, "openkelto", SettingsDialog::tr("Укажите размещение kelto.exe"),
                      filter),
           ui_->keltopath);
}

void SettingsDialog::onSaveClicked() {
    // Stored as typed: a field of spaces counts as filled.
    if (ui_->configpath->text().isEmpty() || ui_->keltopath->text().isEmpty()) {
        showMessage(this, SettingsDialog::tr("Вы должны указать пути к конфигурационному файлу "
                                             "olvane и файлу kelto.exe!"));
        return;
    }
    if (saving_)
        return;
    if (!ui_->cpstatus->text().isEmpty()) {
        ui_->pages->setCurrentWidget(ui_->codepagespage);
        showMessage(this, ui_->cpstatus->text());
        return;
    }
    // In the table's order (config, then kelto, ...); a refused write leaves the rest
    // unwritten and the dialog open.
    SettingsStore::Entries entries = changedEntries();
    if (entries.empty()) {
        accept();
        return;
    }
    saving_ = true;
    settings_.write(std::move(entries), [this](bool written) {
        saving_ = false;
        if (written)
            accept();
        else
            showStandardError(this, settings_.writeErrorText());
    });
}

} // namespace dresk
