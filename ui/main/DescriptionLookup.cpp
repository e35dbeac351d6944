#include "ui/main/DescriptionLookup.h"

#include "base/Paths.h"
#include "describe/OwnDescription.h"
#include "ui/common/PathBytes.h"
#include "ui/common/WorkerResult.h"

#include <QFutureWatcher>
#include <QLineEdit>

namespace dresk {

DescriptionLookup::DescriptionLookup(QLineEdit* field, std::string codePage,
                                     std::function<std::size_t()> length, QObject* parent)
    : QObject(parent), field_(field), codePage_(std::move(codePage)), length_(std::move(length)) {
    pool_.setMaxThreadCount(2);
    // What the user typed is theirs: it is never replaced by a file's own description.
    connect(field_, &QLineEdit::textEdited, this, [this] { ours_.clear(); });
}

DescriptionLookup::~DescriptionLookup() {
    cancel();
    pool_.waitForDone();
}

bool DescriptionLookup::mayReplace() const {
    const QString shown = field_->text();
    return shown.isEmpty() || shown == ours_;
}

void DescriptionLookup::cancel() {
    if (cancel_)
        *cancel_ = true;
    cancel_.reset();
}

void DescriptionLookup::forget() {
    ours_.clear();
}

void DescriptionLookup::lookUp(const std::string& path) {
    cancel(); // the focus moved on: the last lookup is no longer wanted
    if (path.empty()) {
        emit shown(std::nullopt);
        return;
    }
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    cancel_ = cancel;
    ++running_;
    using Result = WorkerResult<DescribeResult>;
    auto* watcher = new QFutureWatcher<Result>(this);
    connect(watcher, &QFutureWatcher<Result>::finished, this, [this, watcher, cancel, path] {
        watcher->deleteLater();
        --running_;
        // A look-up that failed for want of memory finds nothing: the field is left alone.
        const Result result = watcher->result();
        const DescribeResult found = result.value.value_or(DescribeResult{});
        if (!*cancel && !found.cancelled && cancel_ == cancel) {
            cancel_.reset();
            emit shown(found.shown);
            if (result.ok())
                apply(found, pathText(std::string(fileNameOf(path))));
        }
        emit settled();
    });
    watcher->setFuture(runOnWorker(
        &pool_, [path, codePage = codePage_, helper = archiveHelper_, length = length_(), cancel] {
            return findOwnDescription(path, codePage, helper, cancel.get(), length);
        }));
}

void DescriptionLookup::apply(const DescribeResult& found, const QString& file) {
    if (!mayReplace())
        return; // typed meanwhile, or before: the user's own words stay
    if (found.description) {
        ours_ = QString::fromStdString(found.description->text);
        field_->setText(ours_);
        field_->setCursorPosition(0); // the line is read from its start
        emit this->found(file, found.description->source);
        return;
    }
    // The text put there belonged to the file before: it goes with it.
    if (!ours_.isEmpty())
        field_->clear();
    ours_.clear();
    if (found.damagedArchive)
        emit unreadable(file);
}

} // namespace dresk
