/*
 * Turns the parts of a send's report into sentences by choosing a case and filling its
 * placeholders; nothing is kept between calls. System error texts come in the locale's encoding
 * and so go through fromLocal8Bit(), while code page names and characters are taken as UTF-8.
 */
#include "ui/send/SendTexts.h"

#include "base/SignalName.h"
#include "ui/common/PathBytes.h"

#include <cstring>

namespace dresk {

// The order of the checks matters: run is read only if the file ran, and a stop by the user is
// told before the signal or exit code that such a stop can leave behind.
QString SendTexts::fileReason(const FileReport& file) {
    if (!file.ran)
        return tr("не отправлен: отправка прервана");
    const RunResult& run = file.run;
    if (run.stoppedByUser)
        return tr("kelto остановлен: отправка прервана");
    if (!run.started)
        return tr("kelto не запустился: %1")
            .arg(QString::fromLocal8Bit(std::strerror(run.startError)));
    if (!run.exited)
        return tr("kelto прерван сигналом %1 (%2)")
            .arg(run.signal)
            .arg(QString::fromLocal8Bit(signalName(run.signal)));
    return tr("kelto завершился с кодом %1").arg(run.exitStatus);
}

QString SendTexts::refusal(const SendRefusal& refusal) {
    switch (refusal.kind) {
    case SendRefusal::Kind::DescriptionNotInCodePage:
        return tr("В описании есть символ «%2», которого нет в кодовой странице %1. "
                  "Файл не отправлен.")
            .arg(QString::fromStdString(refusal.codePage),
                 QString::fromStdString(refusal.character));
    case SendRefusal::Kind::PathNotInCodePage:
        // The two-argument arg() fills both places in one pass, so a path that contains "%2" is
        // shown as it is.
        return tr("Путь к файлу %1 нельзя передать kelto: в кодовой странице %2 нет некоторых "
                  "его символов. Ничего не отправлено.")
            .arg(pathText(refusal.path), QString::fromStdString(refusal.codePage));
    case SendRefusal::Kind::NotARegularFile:
        // The system's reason in its own words, when the file could not even be looked at.
        return refusal.error != 0
                   ? tr("Файл %1 недоступен: %2. Ничего не отправлено.")
                         .arg(pathText(refusal.path),
                              QString::fromLocal8Bit(std::strerror(refusal.error)))
                   : tr("%1 — не обычный файл. Ничего не отправлено.").arg(pathText(refusal.path));
    }
    return {};
}

QString SendTexts::nothingRan(SendEnding ending) {
    switch (ending) {
    case SendEnding::Cancelled:
    case SendEnding::HeldBack:
    case SendEnding::NothingToSend:
        return tr("Ничего не отправлено.");
    // Both give an empty string; a refusal is worded by refusal().
    case SendEnding::Ran:
    case SendEnding::Refused:
        break;
    }
    return {};
}

} // namespace dresk
