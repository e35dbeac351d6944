#pragma once

#include "describe/IsolatedArchiveScan.h"
#include "describe/OwnDescription.h"

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLineEdit;

namespace dresk {

// Fills the description field with the description the focused file carries (FILE_ID.DIZ
// and the like), looked up beside the window, and says what the file carries for the preview. What
// the user typed or edited is theirs: it is never replaced, and only a description put there by
// this lookup gives way to the next file's, or goes with its file when the next has none. A lookup
// is dropped once the focus moves on.
class DescriptionLookup : public QObject {
    Q_OBJECT
public:
    // codePage: of the descriptions files carry (an iconv name); length: the longest line to
    // take from a file, as the settings say at the time of the lookup.
    DescriptionLookup(QLineEdit* field, std::string codePage, std::function<std::size_t()> length,
                      QObject* parent = nullptr);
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
    // What the focused file carries, to be shown as drawn: the first source with anything to
    // see, even when it is all art; nothing when it carries nothing or none is focused.
    void shown(const std::optional<OwnDescription>& description);
    // A lookup ended, found or not.
    void settled();

private:
    bool mayReplace() const;
    void apply(const DescribeResult& found, const QString& file);

    QLineEdit* field_;
    std::string codePage_;
    std::function<std::size_t()> length_;
    const ArchiveHelper archiveHelper_{findArchiveHelper()};
    // The lookups have threads of their own: the toolkit's shared pool also serves the
    // painting of the window.
    QThreadPool pool_;
    QString ours_; // the text this lookup put into the field
    std::shared_ptr<std::atomic<bool>> cancel_;
    int running_ = 0;
};

} // namespace dresk
