#include "ui/journal/JournalWindow.h"

#include "ui/common/Messages.h"
#include "ui/common/SettingsStore.h"
#include "ui/watch/WatcherPanel.h"
#include "ui/watch/WatcherService.h"
#include "ui_JournalWindow.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <cstring>

namespace dresk {

namespace {

// Paths too long for their column lose their middle, so that the file's name stays in view.
class MiddleElided : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideMiddle;
    }
};

} // namespace

JournalWindow::JournalWindow(std::string journalPath, SettingsStore& settings, TextDecoder decode,
                             QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::JournalWindow>()),
      journalPath_(std::move(journalPath)), settings_(settings) {
    ui_->setupUi(this);
    // A window to keep open beside the main window while sending, not a question to answer.
    setModal(false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(true);

    model_ = new JournalModel(std::move(decode), this);
    ui_->entries->setModel(model_);
    ui_->entries->setItemDelegateForColumn(JournalTexts::File, new MiddleElided(ui_->entries));
    // Fixed row heights and column widths: the view then never measures the texts of the
    // rows, of which there may be a hundred thousand.
    const QFontMetrics metrics(ui_->entries->font());
    QHeaderView* rows = ui_->entries->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(metrics.height() + 6);
    QHeaderView* columns = ui_->entries->horizontalHeader();
    const int padding = 3 * metrics.horizontalAdvance(QLatin1Char(' '));
    auto width = [&](const char* sample) {
        return metrics.horizontalAdvance(QString::fromUtf8(sample)) + padding;
    };
    columns->resizeSection(JournalTexts::Date, width("0000-00-00 00:00:00"));
    columns->resizeSection(JournalTexts::Echo, width("SU.HAMRADIO.FILES"));
    columns->resizeSection(JournalTexts::File, width("/home/sysop/fido/outbound/nodelist.a50"));
    columns->resizeSection(JournalTexts::Size, width("0000000000"));
    columns->resizeSection(JournalTexts::Result, width("не отправлен: exit status 2"));

    // The watcher of the same profile, above the switch it obeys too.
    watcherPanel_ =
        new WatcherPanel(settings_.profile().directory(), WatcherService::serviceProfile(),
                         WatcherService::ofSession(), this);
    ui_->journallayout->insertWidget(ui_->journallayout->indexOf(ui_->dupguard), watcherPanel_);

    connect(ui_->filter, &QLineEdit::textChanged, this, &JournalWindow::filterChange);
    connect(ui_->dupguard, &QCheckBox::clicked, this, &JournalWindow::onDupguardClicked);
    connect(ui_->close, &QPushButton::clicked, this, &JournalWindow::onCloseClicked);
    connect(&watcher_, &QFutureWatcherBase::finished, this, &JournalWindow::journalRead);
    showGuardSetting();
    showStatus();
}

JournalWindow::~JournalWindow() {
    if (watcher_.isRunning()) {
        cancel_->store(true);
        watcher_.waitForFinished();
    }
}

void JournalWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shown again after being closed, or for the first time: the journal and the setting may
    // have changed meanwhile. Coming back from the task bar is no reason to read again.
    if (!event->spontaneous()) {
        showGuardSetting();
        reload();
    }
}

void JournalWindow::reload() {
    // A read whose result is not yet applied is told to stop, and the next starts from its
    // slot: a new future is only ever set once the last one's end has been handled.
    if (loading_) {
        cancel_->store(true);
        reloadPending_ = true;
        return;
    }
    startRead();
}

void JournalWindow::startRead() {
    loading_ = true;
    reloadPending_ = false;
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    showStatus();
    watcher_.setFuture(
        runOnWorker(nullptr, [path = journalPath_, texts = model_->texts(), cancel = cancel_] {
            return JournalData::read(path, texts, cancel.get());
        }));
}

void JournalWindow::journalRead() {
    if (reloadPending_) {
        // The read that ends here was told to stop; only the one after it counts.
        startRead();
        return;
    }
    WorkerResult<std::shared_ptr<const JournalData>> read = watcher_.result();
    loading_ = false;
    readFailure_ = read.error;
    if (read.value && !(*read.value)->cancelled)
        model_->setJournal(std::move(*read.value));
    showStatus();
    emit loaded();
}

void JournalWindow::filterChange() {
    model_->setFilter(ui_->filter->text());
    showStatus();
}

void JournalWindow::onDupguardClicked() {
    const bool ask = ui_->dupguard->isChecked();
    settings_.write(keys::dupguard, std::string(ask ? kOn : kOff), [this](bool written) {
        if (written)
            return;
        // The box shows what the file holds, which the refused write left as it was.
        showGuardSetting();
        showStandardError(this, settings_.writeErrorText());
    });
}

void JournalWindow::onCloseClicked() {
    close();
}

void JournalWindow::showGuardSetting() {
    // Only "0" turns the question off: a setting never written, or one mistyped, keeps the
    // safer behaviour.
    ui_->dupguard->setChecked(settings_.current().askBeforeSendingAgain);
}

void JournalWindow::showStatus() {
    if (loading_ && model_->totalEntries() == 0) {
        ui_->status->setText(JournalWindow::tr("Журнал читается…"));
        return;
    }
    QString text = JournalWindow::tr(
                       "Показано записей: %1 из %2. Пропущено строк (повреждённых или чужих): %3")
                       .arg(model_->rowCount())
                       .arg(model_->totalEntries())
                       .arg(model_->skippedLines());
    if (!readFailure_.isEmpty())
        text += QLatin1Char(' ') + JournalWindow::tr("Журнал не прочитан: %1").arg(readFailure_);
    else if (const int error = model_->readError())
        text += QLatin1Char(' ') + JournalWindow::tr("Журнал прочитан не весь: %1")
                                       .arg(QString::fromLocal8Bit(std::strerror(error)));
    ui_->status->setText(text);
}

} // namespace dresk
