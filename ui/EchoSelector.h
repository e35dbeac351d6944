#pragma once

#include <QByteArray>
#include <QString>

class QComboBox;

namespace dresk {

class CodePages;
class EchoList;

// Decodes a text of the ANSI code page for display; bytes that do not decode are shown as
// replacement characters, the original bytes being kept wherever they matter.
QString fromAnsi(const QByteArray& bytes, const CodePages& pages);

// Fills the echo selector with the names of list that are not of the UUE. family, in
// list order, keeping each name's original bytes, then selects preferredEcho.
void fillEchoSelector(QComboBox* selector, const EchoList& list, const QByteArray& preferredEcho,
                      const CodePages& pages);

// Selects the first entry equal to preferredEcho without regard to case; no entry when it
// is empty or matches none.
void selectPreferredEcho(QComboBox* selector, const QByteArray& preferredEcho,
                         const CodePages& pages);

// The selected entry: -1 when none is, or when the text shown is one of the user's own.
int selectedEchoIndex(const QComboBox* selector);

// The original bytes of entry index, as the configuration spelled the name.
QByteArray echoBytes(const QComboBox* selector, int index);

// Lets the editable selector offer, while the user types, every entry containing the
// typed text anywhere, without regard to case.
void enableEchoTypeAhead(QComboBox* selector);

} // namespace dresk
