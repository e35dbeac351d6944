/*
 * Paints a decoded description into a text view in the colours of its ANSI sequences. show() sets
 * the caption, empties the view and passes the bytes to render(), which cuts them into runs at
 * each colour sequence. Attributes carries the colours from one sequence to the next, and
 * plainDescriptionText cleans every run before it is inserted. The constructor prepares the view
 * once, with its font, palette and line mode, so show() only has to replace the text.
 */
#include "ui/main/DescriptionPreview.h"

#include "describe/DescriptionText.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPalette>
#include <QTextCursor>
#include <QTextEdit>
#include <string_view>

namespace dresk {

namespace {

// The sixteen colours of the DOS text screen, which ANSI art was drawn for.
const QColor kPalette[16] = {
    QColor(0x00, 0x00, 0x00), QColor(0xAA, 0x00, 0x00), QColor(0x00, 0xAA, 0x00),
    QColor(0xAA, 0x55, 0x00), QColor(0x00, 0x00, 0xAA), QColor(0xAA, 0x00, 0xAA),
    QColor(0x00, 0xAA, 0xAA), QColor(0xAA, 0xAA, 0xAA), QColor(0x55, 0x55, 0x55),
    QColor(0xFF, 0x55, 0x55), QColor(0x55, 0xFF, 0x55), QColor(0xFF, 0xFF, 0x55),
    QColor(0x55, 0x55, 0xFF), QColor(0xFF, 0x55, 0xFF), QColor(0x55, 0xFF, 0xFF),
    QColor(0xFF, 0xFF, 0xFF)};
constexpr int kDefaultForeground = 7;
constexpr int kDefaultBackground = 0;

// What the SGR sequences (ESC [ ... m) set so far.
struct Attributes {
    // Both colours are indexes into kPalette, 0 to 15. Brightness is kept apart from them, so
    // "1;31" and "31;1" end in the same colour.
    int foreground = kDefaultForeground;
    int background = kDefaultBackground;
    bool bright = false;

    // Takes what stands between "[" and "m". "1;33" sets bright, then foreground 3, which format()
    // draws as colour 11.
    void apply(std::string_view parameters) {
        if (parameters.empty()) {
            *this = Attributes();
            return;
        }
        int value = 0;
        // The one turn past the end closes the last number, which has no separator behind it.
        for (std::size_t i = 0; i <= parameters.size(); ++i) {
            if (i < parameters.size() && parameters[i] >= '0' && parameters[i] <= '9') {
                value = value * 10 + (parameters[i] - '0');
                // The cap keeps a long row of digits from overflowing int; 1000 matches no code
                // below, so such a number is ignored.
                if (value > 1000)
                    value = 1000;
                continue;
            }
            // An empty parameter counts as 0: ";31" first resets, then sets foreground 1. Numbers
            // without a branch change nothing.
            if (value == 0)
                *this = Attributes();
            else if (value == 1)
                bright = true;
            else if (value == 22)
                bright = false;
            else if (value >= 30 && value <= 37)
                foreground = value - 30;
            else if (value == 39)
                foreground = kDefaultForeground;
            else if (value >= 40 && value <= 47)
                background = value - 40;
            else if (value == 49)
                background = kDefaultBackground;
            else if (value >= 90 && value <= 97)
                foreground = value - 90 + 8;
            else if (value >= 100 && value <= 107)
                background = value - 100 + 8;
            value = 0;
        }
    }

    QTextCharFormat format() const {
        QTextCharFormat f;
        // Only 0 to 7 are raised by 8. The codes 90 to 97 already give 8 to 15, and another 8
        // would read beyond the palette.
        f.setForeground(kPalette[bright && foreground < 8 ? foreground + 8 : foreground]);
        f.setBackground(kPalette[background]);
        return f;
    }
};

// Writes the decoded text into the view: runs of text in the colours the SGR sequences set,
// a cursor move to the right as blanks, every other sequence and code left out.
void render(QTextEdit* view, std::string_view decoded) {
    QTextCursor cursor(view->document());
    Attributes attributes;
    std::string run;
    // Inserts the pending run in the colours in force now, so it has to run before the attributes
    // change.
    auto flush = [&] {
        if (run.empty())
            return;
        const std::string plain = plainDescriptionText(run);
        cursor.insertText(QString::fromUtf8(plain.data(), qsizetype(plain.size())),
                          attributes.format());
        run.clear();
    };
    for (std::size_t i = 0; i < decoded.size();) {
        // An ESC that is last, or not followed by "[", joins the run like any other byte. The
        // length is tested before decoded[i + 1] is read.
        if (decoded[i] != '\x1B' || i + 1 >= decoded.size() || decoded[i + 1] != '[') {
            run += decoded[i++];
            continue;
        }
        std::size_t end = i + 2;
        // Skips parameter and intermediate bytes; the first byte outside this range ends the
        // sequence and tells its kind.
        while (end < decoded.size() && decoded[end] >= 0x20 && decoded[end] <= 0x3F)
            ++end;
        if (end >= decoded.size()) {
            run.append(decoded.substr(i)); // unfinished: plainDescriptionText drops it
            break;
        }
        // For ESC[1;33m at i = 0, end is 6, the parameters are the four bytes "1;33", and reading
        // goes on at 7.
        const std::string_view parameters = decoded.substr(i + 2, end - i - 2);
        if (decoded[end] == 'm') {
            flush();
            attributes.apply(parameters);
        } else {
            run.append(decoded.substr(i, end + 1 - i)); // a cursor move, or a code to drop
        }
        i = end + 1;
    }
    // The text after the last colour sequence, or an unfinished sequence, is still waiting in run.
    flush();
}

} // namespace

QString previewCaption(const std::optional<OwnDescription>& description) {
    if (!description)
        return DescriptionPreview::tr("Т&екст файла: описания нет");
    const QString codePage = QString::fromStdString(description->codePage);
    switch (description->source) {
    case DescriptionSource::FileIdDiz:
        return DescriptionPreview::tr("Т&екст файла: FILE_ID.DIZ, кодовая страница %1")
            .arg(codePage);
    case DescriptionSource::DescSdi:
        return DescriptionPreview::tr("Т&екст файла: DESC.SDI, кодовая страница %1").arg(codePage);
    case DescriptionSource::FilesBbs:
        return DescriptionPreview::tr("Т&екст файла: запись в FILES.BBS");
    case DescriptionSource::DescriptIon:
        return DescriptionPreview::tr("Т&екст файла: запись в DESCRIPT.ION");
    }
    return {};
}

DescriptionPreview::DescriptionPreview(QTextEdit* view, QLabel* caption, QObject* parent)
    : QObject(parent), view_(view), caption_(caption) {
    // A font of fixed width that draws the box drawing characters; the system's fixed font
    // is the fallback.
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSize(QFontDatabase::systemFont(QFontDatabase::FixedFont).pointSize());
    view_->setFont(font);
    view_->setReadOnly(true);
    // Wrapping at the view's width would tear the rows of a drawing apart.
    view_->setLineWrapMode(QTextEdit::NoWrap);
    view_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    QPalette palette = view_->palette();
    // The area no text covers takes the same background as text in the default colours.
    palette.setColor(QPalette::Base, kPalette[kDefaultBackground]);
    palette.setColor(QPalette::Text, kPalette[kDefaultForeground]);
    view_->setPalette(palette);
    // Gives the caption its wording for "no description" before the first file is looked at.
    show(std::nullopt);
}

void DescriptionPreview::show(const std::optional<OwnDescription>& description) {
    const QString caption = previewCaption(description);
    caption_->setText(caption);
    // A screen reader names the text by its caption, which says where it comes from.
    view_->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    // Emptied before the early return, so a file without a description does not leave the previous
    // one's text standing.
    view_->clear();
    if (!description)
        return;
    render(view_, description->decoded);
    // Inserting the text moves the view's cursor along to its end; this brings the first line back
    // into sight.
    view_->moveCursor(QTextCursor::Start);
}

} // namespace dresk
