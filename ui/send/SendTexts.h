#pragma once

#include "send/SendReport.h"

#include <QCoreApplication>
#include <QString>

namespace dresk {

// A send's report in the window's language: the one place where the window puts a report
// into words. It says what the report holds and works nothing out that it does not.
class SendTexts {
    Q_DECLARE_TR_FUNCTIONS(dresk::SendTexts)
public:
    // Why a file was not sent, in a few words after its name.
    static QString fileReason(const FileReport& file);
    // Why the whole send was refused, as a message of its own.
    static QString refusal(const SendRefusal& refusal);
    // What the status line says of a send that ran nothing for a reason other than a refusal.
    static QString nothingRan(SendEnding ending);
};

} // namespace dresk
