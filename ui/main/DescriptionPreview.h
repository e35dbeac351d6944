#pragma once

#include "describe/OwnDescription.h"

#include <QObject>
#include <QString>
#include <optional>

class QLabel;
class QTextEdit;

namespace dresk {

// Shows, read only, the text the focused file carries (its FILE_ID.DIZ, DESC.SDI, or its entry
// in FILES.BBS or DESCRIPT.ION) as its author drew it: in a monospaced font that has the box
// drawing characters, with the ANSI colours on a dark background, under a caption naming the
// source and, for a description from an archive, its code page.
class DescriptionPreview : public QObject {
    Q_OBJECT
public:
    DescriptionPreview(QTextEdit* view, QLabel* caption, QObject* parent = nullptr);

public slots:
    // Nothing: the file carries no description (or no file has the focus).
    void show(const std::optional<OwnDescription>& description);

private:
    QTextEdit* view_;
    QLabel* caption_;
};

// The caption of a description shown: its source, and its code page when it came from an
// archive; with the letter of its Alt key, which leads to the text.
QString previewCaption(const std::optional<OwnDescription>& description);

} // namespace dresk
