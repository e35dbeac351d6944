#pragma once

#include "describe/DescriptionSource.h"
#include "describe/IsolatedArchiveScan.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <string>

class QLineEdit;

namespace dresk {

// Fills the description field with the description the focused file carries (FILE_ID.DIZ
// and the like), looked up beside the window. What the user typed or edited is theirs: it is
// never replaced, and only a description put there by this lookup gives way to the next
// file's, or goes with its file when the next has none. A lookup is dropped once the focus
// moves on.
class DescriptionLookup : public QObject {
    Q_OBJECT
public:
    // codePage: of the descriptions files carry (an iconv name).
    DescriptionLookup(QLineEdit* field, std::string codePage, QObject* parent = nullptr);
    ~DescriptionLookup() override;

    // The focused file changed to path (empty: none).
    void lookUp(const std::string& path);
    // Drops the lookup under way, if any.
    void cancel();
    // The field was emptied for another reason (a send's reset): nothing in it is ours.
    void forget();
    bool isRunning() const { return running_ > 0; }

signals:
    // The field got fileName's own description, from source.
    void found(const QString& fileName, DescriptionSource source);
    // fileName is an archive that could not be read.
    void unreadable(const QString& fileName);
    // A lookup ended, found or not.
    void settled();

private:
    bool mayReplace() const;

    QLineEdit* field_;
    std::string codePage_;
    const ArchiveHelper archiveHelper_{findArchiveHelper()};
    // The lookups have threads of their own: the toolkit's shared pool also serves the
    // painting of the window.
    QThreadPool pool_;
    QString ours_; // the text this lookup put into the field
    std::shared_ptr<std::atomic<bool>> cancel_;
    int running_ = 0;
};

} // namespace dresk
