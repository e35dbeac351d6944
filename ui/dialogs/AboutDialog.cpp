#include "ui/dialogs/AboutDialog.h"

#include "ui_AboutDialog.h"

#include <QCoreApplication>
#include <QIcon>
#include <QPalette>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

// The pictures are compiled into a static library, whose resources are not registered
// by themselves.
static void initResources() {
    Q_INIT_RESOURCE(resources);
}

namespace dresk {

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::AboutDialog>()) {
    initResources();
    ui_->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    // Drawn from the SVG where the toolkit has its icon engine, sharp at any scale; the PNG,
    // rendered from the same SVG, where it has not (Windows' build of it).
    QIcon logo(QStringLiteral(":/dresk/logo.svg"));
    logo.addFile(QStringLiteral(":/dresk/logo.png"));
    ui_->Logo->setPixmap(logo.pixmap(ui_->Logo->maximumSize(), devicePixelRatioF()));
    // The text sits on the window's own colour, like a label.
    QPalette palette = ui_->about->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    ui_->about->setPalette(palette);
    ui_->about->viewport()->setCursor(Qt::ArrowCursor);
    ui_->about->setPlainText(AboutDialog::tr("Программа предназначена для отправки файлов\n"
                                             "в файлэхи с помощью файлэхопроцессора kelto,\n"
                                             "входящего в состав пакета Olvane.\n"
                                             "\n"
                                             "dresk, версия %1 — сделано для сисопов FidoNet.\n"
                                             "Свободная программа: GPL-3.0-or-later.")
                                 .arg(QCoreApplication::applicationVersion()));
    QTextCursor everything(ui_->about->document());
    everything.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignCenter);
    everything.mergeBlockFormat(centred);
    // Every line is shown whole, none is wrapped and nothing needs scrolling: the text takes
    // the size of its longest line and of all its lines, and the box grows around it.
    QTextDocument* text = ui_->about->document();
    text->setTextWidth(-1);
    const QSize needed = text->size().toSize() + QSize(1, 1);
    const int frame = 2 * ui_->about->frameWidth();
    ui_->about->setFixedSize(needed.width() + frame, needed.height() + frame);
    connect(ui_->SpeedButton1, &QToolButton::clicked, this, &AboutDialog::onCloseClicked);
    // The box opens on its button, as a message box does; Tab leads to the text, which the
    // keyboard can then read line by line.
    ui_->SpeedButton1->setFocus();
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::onCloseClicked() {
    accept();
}

} // namespace dresk
