#pragma once

#include "text/CodePages.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <string>

class QComboBox;
class QCompleter;
class QModelIndex;

namespace dresk {

class EchoSearch;
class EchoListModel;
class EchoSuggestions;

// Decodes a text of the ANSI code page for display; bytes that do not decode are shown as
// replacement characters, the original bytes being kept wherever they matter.
QString fromAnsi(const QByteArray& bytes, const CodePages& pages);

// The editable echo selector over the echo list. While the user types, it offers the echoes
// whose names contain the typed text anywhere, without regard to case: the first thousand,
// and below them how many more there are.
class EchoSelector : public QObject {
    Q_OBJECT
public:
    explicit EchoSelector(QComboBox* combo);

    // Shows the names of list that are not of the UUE. family, in list order.
    void setEchoes(std::shared_ptr<const EchoSearch> echoes, const CodePages& pages);
    void clear();

    // Selects the first entry equal to preferred (bytes of the ANSI code page) without
    // regard to case; no entry when it is empty or matches none.
    void selectPreferred(const std::string& preferred);

    // The selected entry: -1 when none is, or when the text shown is one of the user's own.
    // A text typed to the letter of an entry counts as choosing it.
    int selectedIndex() const;
    // The selected entry's name as the configuration spells it; empty when none.
    std::string selectedName() const;
    QString text(int index) const;
    // The text in the field, chosen or typed.
    QString currentText() const;
    void setCurrentText(const QString& text);

private slots:
    void offerEchoesContaining(const QString& typed);

private:
    QComboBox* combo_;
    EchoListModel* model_;
    EchoSuggestions* suggestions_;
    QCompleter* completer_;
};

} // namespace dresk
