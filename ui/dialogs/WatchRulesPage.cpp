/*
 * Shows the watched folders in a table and edits one at a time in a form that takes the table's
 * place. startEditing fills the form, changes to it go through checkForm, and save passes
 * formEntries to the writer; sections_ changes only once the writer reports success, and the table
 * is then filled anew. A write may be answered later, so writing_ keeps save and removeSelected
 * from starting a second one meanwhile. Matching files are listed on a worker thread. Table rows,
 * editing_ and sections_ share one numbering.
 */
#include "ui/dialogs/WatchRulesPage.h"

#include "ui/common/PathBytes.h"
#include "ui/common/SettingsStore.h"
#include "ui/common/WorkerResult.h"
#include "ui_WatchRulesPage.h"

#include "base/Ascii.h"
#include "browse/DirectoryListing.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QPushButton>

namespace dresk {

namespace {

std::string sectionOf(const std::string& name) {
    return std::string(kWatchSectionPrefix) + name;
}

// The value of key among entries, the way dresk.ini reads it: the first of that key.
std::string valueOf(const WatchEntries& entries, std::string_view key) {
    // Keys match without regard to ASCII case, so "Mask" answers for "mask". A missing key and an
    // empty value both come back as an empty string, which callers cannot tell apart.
    for (const auto& [k, value] : entries)
        if (equalsIgnoringAsciiCase(k, key))
            return value;
    return {};
}

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

} // namespace

// The lambdas hold the store by reference, so the store must outlive the writer and each copy of
// it. failureText is taken once, here, and does not follow later changes in the store.
WatchRulesWriter WatchRulesWriter::forStore(SettingsStore& store) {
    WatchRulesWriter writer;
    writer.writeSection = [&store](std::string section, WatchEntries entries,
                                   std::function<void(bool)> done) {
        store.writeSection(std::move(section), std::move(entries), std::move(done));
    };
    writer.removeSection = [&store](std::string section, std::function<void(bool)> done) {
        store.removeSection(std::move(section), std::move(done));
    };
    writer.failureText = store.writeErrorText();
    return writer;
}

// echoes_ is built from the member pages_, the parameter having been moved from by then; this
// relies on pages_ being declared before echoes_. The empty list it starts with means checkForm
// can dereference echoes_ at any time.
WatchRulesPage::WatchRulesPage(std::vector<WatchSection> sections, std::string profileDirectory,
                               CodePages pages, WatchRulesWriter writer, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::WatchRulesPage>()), sections_(std::move(sections)),
      profileDirectory_(std::move(profileDirectory)), pages_(std::move(pages)),
      writer_(std::move(writer)),
      echoes_(std::make_shared<const EchoLookup>(std::make_shared<const EchoList>(), pages_)) {
    ui_->setupUi(this);
    ui_->ruleform->hide();
    fillTable();

    connect(ui_->addrule, &QPushButton::clicked, this, [this] { startEditing(std::nullopt); });
    connect(ui_->editrule, &QPushButton::clicked, this, [this] {
        if (const auto rule = selectedRule())
            startEditing(rule);
    });
    connect(ui_->watchrules, &QTableWidget::cellDoubleClicked, this,
            [this](int row) { startEditing(static_cast<std::size_t>(row)); });
    connect(ui_->removerule, &QPushButton::clicked, this, &WatchRulesPage::removeSelected);
    // The buttons are worked out again only when the selection changes; a change of writing_ alone
    // does not run this, which is why removeSelected sets its button itself.
    connect(ui_->watchrules, &QTableWidget::itemSelectionChanged, this, [this] {
        const bool selected = selectedRule().has_value();
        ui_->editrule->setEnabled(selected && !writing_);
        ui_->removerule->setEnabled(selected && !writing_);
    });
    connect(ui_->saverule, &QPushButton::clicked, this, &WatchRulesPage::save);
    connect(ui_->cancelrule, &QPushButton::clicked, this, &WatchRulesPage::stopEditing);

    // textChanged also fires when the program sets a text, so startEditing sets off these checks
    // while it is still filling the form.
    for (QLineEdit* field : {ui_->rulename, ui_->ruledir, ui_->rulemask, ui_->ruleecho,
                             ui_->ruledesc, ui_->rulesettle, ui_->ruleretry})
        connect(field, &QLineEdit::textChanged, this, &WatchRulesPage::checkForm);
    for (QCheckBox* box : {ui_->ruleowndesc, ui_->ruledelete})
        connect(box, &QCheckBox::toggled, this, &WatchRulesPage::checkForm);
    // The files that match change with the folder and the mask only.
    connect(ui_->ruledir, &QLineEdit::textChanged, this, &WatchRulesPage::refreshMatches);
    connect(ui_->rulemask, &QLineEdit::textChanged, this, &WatchRulesPage::refreshMatches);
    // Nothing has been selected yet and no selection signal has come, so the two buttons get their
    // first state here.
    ui_->editrule->setEnabled(false);
    ui_->removerule->setEnabled(false);
}

WatchRulesPage::~WatchRulesPage() = default;

void WatchRulesPage::setEchoes(std::shared_ptr<const EchoLookup> echoes) {
    // A null lookup leaves the present one in place, which keeps echoes_ from ever becoming null.
    if (echoes)
        echoes_ = std::move(echoes);
    // isHidden tells whether the form itself was hidden, not whether it can be seen: an open form
    // on a page that is not in front is checked again too.
    if (!ui_->ruleform->isHidden())
        checkForm();
}

// Row i is always sections_[i]. selectedRule and the double click use the row as an index, so
// sorting the table by itself would make them act on the wrong rule.
void WatchRulesPage::fillTable() {
    auto* table = ui_->watchrules;
    table->clearContents();
    table->setRowCount(static_cast<int>(sections_.size()));
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const WatchSection& section = sections_[i];
        // A rule without a mask is shown as "*", but its entries stay as they are and the form
        // shows the mask empty.
        const std::string mask = valueOf(section.entries, "mask");
        const QString cells[] = {text(section.name), text(valueOf(section.entries, "dir")),
                                 text(mask.empty() ? "*" : mask),
                                 text(valueOf(section.entries, "echo"))};
        for (int column = 0; column < 4; ++column)
            table->setItem(static_cast<int>(i), column, new QTableWidgetItem(cells[column]));
    }
}

std::optional<std::size_t> WatchRulesPage::selectedRule() const {
    const auto rows = ui_->watchrules->selectionModel()->selectedRows();
    if (rows.isEmpty() || rows.front().row() >= static_cast<int>(sections_.size()))
        return std::nullopt;
    return static_cast<std::size_t>(rows.front().row());
}

// Opens the form for the rule at that index, or an empty one for a new rule when there is none.
void WatchRulesPage::startEditing(std::optional<std::size_t> rule) {
    // Set before any field: the checks that the fields set off leave out the rule at editing_, and
    // with an old value they would compare this rule with itself.
    editing_ = rule;
    const WatchEntries none;
    const WatchEntries& entries = rule ? sections_[*rule].entries : none;
    // A rule keeps its name: a new name would be a new section, the old one left behind.
    ui_->rulename->setText(rule ? text(sections_[*rule].name) : QString());
    ui_->rulename->setReadOnly(rule.has_value());
    ui_->ruledir->setText(text(valueOf(entries, "dir")));
    ui_->rulemask->setText(text(valueOf(entries, "mask")));
    ui_->ruleecho->setText(text(valueOf(entries, "echo")));
    ui_->ruledesc->setText(text(valueOf(entries, "desc")));
    ui_->ruleowndesc->setChecked(valueOf(entries, "owndesc") == "1");
    ui_->ruledelete->setChecked(valueOf(entries, "delete") == "1");
    ui_->rulesettle->setText(text(valueOf(entries, "settle")));
    ui_->ruleretry->setText(text(valueOf(entries, "retry")));
    ui_->ruleform->setTitle(rule ? tr("Папка %1").arg(text(sections_[*rule].name))
                                 : tr("Новая папка"));
    // The form takes the list's place while it is open: one of them at a time, each with its
    // own Alt keys beside the dialog's.
    ui_->rulelist->hide();
    ui_->rulesstatus->clear();
    ui_->ruleform->show();
    // Called outright because setText emits nothing when the text stays the same: a new rule
    // opened on an already empty form would otherwise keep old messages and an old list of files.
    checkForm();
    refreshMatches();
    (rule ? ui_->ruledir : ui_->rulename)->setFocus();
}

void WatchRulesPage::stopEditing() {
    editing_.reset();
    ++matchesGeneration_; // a listing still under way is of no use now
    ui_->ruleform->hide();
    ui_->rulelist->show();
    ui_->watchrules->setFocus();
}

WatchEntries WatchRulesPage::formEntries() const {
    // Only what differs from the watcher's defaults is written, so that a rule reads as the
    // sysop would write it by hand.
    WatchEntries entries;
    auto add = [&entries](const char* key, const QString& value) {
        if (!value.isEmpty())
            entries.emplace_back(key, utf8(value));
    };
    // dir and echo are added even when empty, unlike the optional keys. A form with folder "in",
    // echo "NEWS" and the delete box ticked gives dir=in, echo=NEWS, delete=1 and nothing else.
    entries.emplace_back("dir", utf8(ui_->ruledir->text()));
    add("mask", ui_->rulemask->text());
    entries.emplace_back("echo", utf8(ui_->ruleecho->text()));
    add("desc", ui_->ruledesc->text());
    if (ui_->ruleowndesc->isChecked())
        entries.emplace_back("owndesc", "1");
    if (ui_->ruledelete->isChecked())
        entries.emplace_back("delete", "1");
    add("settle", ui_->rulesettle->text());
    add("retry", ui_->ruleretry->text());
    return entries;
}

bool WatchRulesPage::checkForm() {
    std::vector<WatchSection> others;
    // The rule being edited is left out, so that it does not clash with its own stored form: with
    // editing_ at 1 of three rules, others holds rules 0 and 2. For a new rule all of them are
    // passed.
    for (std::size_t i = 0; i < sections_.size(); ++i)
        if (!editing_ || i != *editing_)
            others.push_back(sections_[i]);
    const WatchRuleCheck check = checkWatchRule(utf8(ui_->rulename->text()), formEntries(),
                                                profileDirectory_, *echoes_, pages_, others);
    // The watcher's own words: what it would refuse at its start is what is shown here.
    QStringList messages;
    for (const WatchRuleProblem& problem : check.problems)
        messages << text(problem.message);
    ui_->ruleproblems->setText(messages.join(QLatin1Char('\n')));
    const bool good = check.problems.empty();
    // The form can still be typed in during a write, so a good check alone must not enable the
    // button again.
    ui_->saverule->setEnabled(good && !writing_);
    return good;
}

void WatchRulesPage::refreshMatches() {
    // Taken before the early return below, so that emptying the folder also outdates a listing
    // already under way.
    const unsigned generation = ++matchesGeneration_;
    const std::string folder = watchedFolder(utf8(ui_->ruledir->text()), profileDirectory_);
    const std::string mask = utf8(ui_->rulemask->text());
    ui_->rulematches->clear();
    if (folder.empty())
        return;
    using Result = WorkerResult<std::vector<std::string>>;
    auto* watcher = new QFutureWatcher<Result>(this);
    // Connected before setFuture, so that a listing that ends at once is not missed. The watcher
    // deletes itself even when its result is stale; the page as its parent covers the case where
    // the page goes first.
    connect(watcher, &QFutureWatcher<Result>::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != matchesGeneration_)
            return; // the folder or mask changed meanwhile
        const Result result = watcher->result();
        ui_->rulematches->clear();
        if (result.value)
            for (const std::string& name : *result.value)
                ui_->rulematches->addItem(pathText(name));
    });
    // A folder that cannot be read lists nothing; the check above says why.
    watcher->setFuture(runOnWorker(nullptr, [folder, mask] {
        try {
            return filesMatching(folder, mask);
        } catch (const ListingError&) {
            return std::vector<std::string>{};
        }
    }));
}

void WatchRulesPage::save() {
    if (writing_ || !checkForm())
        return;
    const std::string name = utf8(ui_->rulename->text());
    // One copy goes to the writer and another into the callback, so sections_ later receives
    // exactly what was written, whatever the fields hold by then. The index in editing_ is
    // captured for the same reason.
    WatchEntries entries = formEntries();
    writing_ = true;
    ui_->saverule->setEnabled(false);
    writer_.writeSection(sectionOf(name), entries,
                         [this, page = QPointer<WatchRulesPage>(this), name, entries,
                          editing = editing_](bool written) {
                             // The page may have been closed before the answer came; nothing
                             // reached through this, writing_ included, may be used before this
                             // test.
                             if (!page)
                                 return;
                             writing_ = false;
                             if (!written) {
                                 ui_->ruleproblems->setText(writer_.failureText);
                                 // On failure the form stays open with its texts, ready for
                                 // another try.
                                 ui_->saverule->setEnabled(true);
                                 return;
                             }
                             if (editing)
                                 sections_[*editing].entries = entries;
                             else
                                 sections_.push_back({name, entries});
                             fillTable();
                             stopEditing();
                         });
}

void WatchRulesPage::removeSelected() {
    const auto rule = selectedRule();
    if (!rule || writing_)
        return;
    writing_ = true;
    ui_->removerule->setEnabled(false);
    ui_->rulesstatus->clear();
    // Copied because the callback needs the name after this call has returned, and it finds the
    // rule by name rather than by index.
    const std::string name = sections_[*rule].name;
    writer_.removeSection(sectionOf(name),
                          [this, page = QPointer<WatchRulesPage>(this), name](bool written) {
                              if (!page)
                                  return;
                              writing_ = false;
                              if (!written) {
                                  ui_->rulesstatus->setText(writer_.failureText);
                                  ui_->removerule->setEnabled(selectedRule().has_value());
                                  return;
                              }
                              for (auto it = sections_.begin(); it != sections_.end(); ++it)
                                  if (it->name == name) {
                                      sections_.erase(it);
                                      // The erase invalidates the iterator, so the loop must end
                                      // here.
                                      break;
                                  }
                              // An index in editing_ may no longer fit after the erase: with rule
                              // 0 of three removed, index 2 lies past the end. A form open for a
                              // new rule holds no index and stays.
                              if (editing_)
                                  stopEditing();
                              fillTable();
                          });
}

} // namespace dresk
