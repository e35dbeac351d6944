#include "ui/EchoSelector.h"

#include "catalogue/EchoList.h"
#include "ui/EchoListModel.h"

#include <QAbstractProxyModel>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QListView>

namespace dresk {

// The entries offered while the user types: some rows of the selector's own model, so that
// choosing one selects that very entry of the selector.
class EchoSuggestions : public QAbstractProxyModel {
public:
    explicit EchoSuggestions(EchoListModel* source, QObject* parent) : QAbstractProxyModel(parent) {
        setSourceModel(source);
        connect(source, &QAbstractItemModel::modelReset, this, [this] { setRows({}); });
    }

    void setRows(std::vector<int> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
        return parent.isValid() || column != 0 || row < 0 || row >= rowCount()
                   ? QModelIndex()
                   : createIndex(row, 0);
    }
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 1;
    }
    QModelIndex mapToSource(const QModelIndex& proxy) const override {
        return proxy.isValid() ? sourceModel()->index(rows_[std::size_t(proxy.row())], 0)
                               : QModelIndex();
    }
    QModelIndex mapFromSource(const QModelIndex& source) const override {
        if (!source.isValid())
            return {};
        const auto found = std::find(rows_.begin(), rows_.end(), source.row());
        return found == rows_.end() ? QModelIndex() : index(int(found - rows_.begin()), 0);
    }

private:
    std::vector<int> rows_;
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

void EchoSelector::setEchoes(std::shared_ptr<const EchoList> list, const CodePages& pages) {
    combo_->setUpdatesEnabled(false);
    model_->setEchoes(std::move(list), pages);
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
    suggestions_->setRows(model_->rowsContaining(typed));
    if (suggestions_->rowCount() > 0 && !typed.isEmpty())
        completer_->complete();
    else if (completer_->popup())
        completer_->popup()->hide();
}

} // namespace dresk
