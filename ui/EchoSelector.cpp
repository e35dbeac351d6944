#include "ui/EchoSelector.h"

#include "catalogue/EchoList.h"
#include "hatch/CodePages.h"

#include <QComboBox>
#include <QCompleter>
#include <QStandardItemModel>
#include <QStringList>

namespace dresk {

namespace {
constexpr int kBytesRole = Qt::UserRole + 1;
}

QString fromAnsi(const QByteArray& bytes, const CodePages& pages) {
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (auto utf8 = pages.ansiToUtf8(view))
        return QString::fromStdString(*utf8);
    return QString::fromUtf8(bytes);
}

void fillEchoSelector(QComboBox* selector, const EchoList& list, const QByteArray& preferredEcho,
                      const CodePages& pages) {
    selector->setUpdatesEnabled(false);
    QStringList texts;
    QList<QByteArray> bytes;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string_view name = list[i];
        if (isUueName(name))
            continue;
        bytes << QByteArray(name.data(), static_cast<qsizetype>(name.size()));
        texts << fromAnsi(bytes.back(), pages);
    }
    // The items get their bytes before they are inserted, all at once as addItems does it:
    // setting the bytes afterwards sent a change notice per item to the selector and its
    // completer, which with ten thousand echoes showed in the start-up. The selector keeps
    // the standard model it was made with.
    auto* model = static_cast<QStandardItemModel*>(selector->model());
    QList<QStandardItem*> items;
    items.reserve(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        auto* item = new QStandardItem(texts[i]);
        item->setData(bytes[i], kBytesRole);
        items << item;
    }
    if (!items.isEmpty())
        model->invisibleRootItem()->insertRows(selector->count(), items);
    selector->setUpdatesEnabled(true);
    selectPreferredEcho(selector, preferredEcho, pages);
}

void selectPreferredEcho(QComboBox* selector, const QByteArray& preferredEcho,
                         const CodePages& pages) {
    const QString wanted = fromAnsi(preferredEcho, pages);
    int found = -1;
    if (!wanted.isEmpty()) {
        for (int i = 0; i < selector->count(); ++i)
            if (selector->itemText(i).compare(wanted, Qt::CaseInsensitive) == 0) {
                found = i;
                break;
            }
    }
    selector->setCurrentIndex(found);
}

int selectedEchoIndex(const QComboBox* selector) {
    const int current = selector->currentIndex();
    if (current >= 0 && selector->itemText(current) == selector->currentText())
        return current;
    if (!selector->isEditable())
        return current;
    // A text typed to the letter of an entry counts as choosing that entry.
    return selector->findText(selector->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
}

QByteArray echoBytes(const QComboBox* selector, int index) {
    if (index < 0 || index >= selector->count())
        return {};
    const QVariant stored = selector->itemData(index, kBytesRole);
    return stored.isValid() ? stored.toByteArray() : selector->itemText(index).toUtf8();
}

void enableEchoTypeAhead(QComboBox* selector) {
    selector->setInsertPolicy(QComboBox::NoInsert);
    auto* completer = new QCompleter(selector->model(), selector);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setMaxVisibleItems(10);
    selector->setCompleter(completer);
}

} // namespace dresk
