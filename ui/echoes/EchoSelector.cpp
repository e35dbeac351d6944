#include "ui/echoes/EchoSelector.h"

#include "catalogue/EchoSearch.h"
#include "ui/echoes/EchoListModel.h"

#include <QAbstractProxyModel>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QListView>
#include <QLocale>

#include <algorithm>
#include <vector>

namespace dresk {

// The entries offered while the user types: some rows of the selector's own model, so that
// choosing one selects that very entry of the selector. The popup shows the first kShown of
// them and, below, how many more there are: the toolkit's completer lays out and searches
// every row it is given at every keystroke, which over the quarter of a million names that
// one letter finds in a million took most of a tenth of a second; and nobody scrolls
// through more than a few hundred suggestions rather than type another letter.
class EchoSuggestions : public QAbstractProxyModel {
public:
    static constexpr std::size_t kShown = 1000;

    explicit EchoSuggestions(EchoListModel* source, QObject* parent) : QAbstractProxyModel(parent) {
        setSourceModel(source);
        connect(source, &QAbstractItemModel::modelReset, this, [this] { setRows({}, {}); });
    }

    // rows: every row of the source that matches; more: the note shown below the first
    // kShown when there are more (%1: how many).
    void setRows(std::vector<int> rows, const QString& more) {
        beginResetModel();
        rows_ = std::move(rows);
        more_ = rows_.size() > kShown ? more.arg(QLocale().toString(qulonglong(rows_.size() - kShown)))
                                      : QString();
        endResetModel();
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
        return parent.isValid() || column != 0 || row < 0 || row >= rowCount()
                   ? QModelIndex()
                   : createIndex(row, 0);
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = {}) const override {
        if (parent.isValid())
            return 0;
        return static_cast<int>(std::min(rows_.size(), kShown)) + (more_.isEmpty() ? 0 : 1);
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 1;
    }
    QModelIndex mapToSource(const QModelIndex& proxy) const override {
        return proxy.isValid() && isSuggestion(proxy.row())
                   ? sourceModel()->index(rows_[std::size_t(proxy.row())], 0)
                   : QModelIndex();
    }
    QModelIndex mapFromSource(const QModelIndex& source) const override {
        if (!source.isValid())
            return {};
        const auto shownEnd = rows_.begin() + std::ptrdiff_t(std::min(rows_.size(), kShown));
        const auto found = std::find(rows_.begin(), shownEnd, source.row());
        return found == shownEnd ? QModelIndex() : index(int(found - rows_.begin()), 0);
    }
    // The note is not an entry: it cannot be chosen.
    QVariant data(const QModelIndex& proxy, int role) const override {
        if (proxy.isValid() && !isSuggestion(proxy.row()))
            return role == Qt::DisplayRole ? QVariant(more_) : QVariant();
        return QAbstractProxyModel::data(proxy, role);
    }
    Qt::ItemFlags flags(const QModelIndex& proxy) const override {
        if (proxy.isValid() && !isSuggestion(proxy.row()))
            return Qt::NoItemFlags;
        return QAbstractProxyModel::flags(proxy);
    }

private:
    bool isSuggestion(int row) const { return std::size_t(row) < std::min(rows_.size(), kShown); }

    std::vector<int> rows_;
    QString more_;
};

QString fromAnsi(const QByteArray& bytes, const CodePages& pages) {
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (auto utf8 = pages.ansiToUtf8(view))
        return QString::fromStdString(*utf8);
    return QString::fromUtf8(bytes);
}

EchoSelector::EchoSelector(QComboBox* combo)
    : QObject(combo), combo_(combo), model_(new EchoListModel(this)),
      suggestions_(new EchoSuggestions(model_, this)), completer_(new QCompleter(this)) {
    combo_->setModel(model_);
    // Every entry is one line of one font: the view need not measure a million of them.
    if (auto* view = qobject_cast<QListView*>(combo_->view()))
        view->setUniformItemSizes(true);
    combo_->setInsertPolicy(QComboBox::NoInsert);

    // The toolkit's own completer filters by asking the model for every entry's text at
    // every keystroke; the offer is made here instead, from the names' bytes.
    completer_->setModel(suggestions_);
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setMaxVisibleItems(10);
    // The popup lays out its rows as the combo's list does: without this it measures the
    // text of every suggestion, which for half a million of them takes seconds a keystroke.
    if (auto* view = qobject_cast<QListView*>(completer_->popup()))
        view->setUniformItemSizes(true);
    combo_->setCompleter(completer_);
    connect(combo_->lineEdit(), &QLineEdit::textEdited, this, &EchoSelector::offerEchoesContaining);
}

void EchoSelector::setEchoes(std::shared_ptr<const EchoSearch> echoes, const CodePages& pages) {
    combo_->setUpdatesEnabled(false);
    model_->setEchoes(std::move(echoes), pages);
    combo_->setUpdatesEnabled(true);
}

void EchoSelector::clear() {
    model_->clear();
    combo_->setEditText({});
}

void EchoSelector::selectPreferred(const std::string& preferred) {
    combo_->setCurrentIndex(model_->findIgnoringCase(preferred));
}

int EchoSelector::selectedIndex() const {
    const int current = combo_->currentIndex();
    if (current >= 0 && model_->text(current) == combo_->currentText())
        return current;
    return model_->findExact(combo_->currentText());
}

std::string EchoSelector::selectedName() const {
    const int index = selectedIndex();
    return index < 0 ? std::string() : std::string(model_->name(index));
}

QString EchoSelector::text(int index) const {
    return index < 0 || index >= model_->rowCount() ? QString() : model_->text(index);
}

void EchoSelector::offerEchoesContaining(const QString& typed) {
    // The line edit opens, updates or closes the popup itself once this is done.
    suggestions_->setRows(model_->rowsContaining(typed),
                          tr("… и ещё %1 — введите название подробнее"));
}

QString EchoSelector::currentText() const {
    return combo_->currentText();
}

void EchoSelector::setCurrentText(const QString& text) {
    combo_->setEditText(text);
}

} // namespace dresk
