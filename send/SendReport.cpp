/*
 * Counts the file reports that meet a condition, walking the whole list on each call, so the
 * totals follow any later change to files.
 */
#include "send/SendReport.h"

#include <algorithm>

namespace dresk {

namespace {

template <typename Predicate> std::size_t countFiles(const SendReport& report, Predicate p) {
    return static_cast<std::size_t>(std::count_if(report.files.begin(), report.files.end(), p));
}

} // namespace

// Refused and NotRun files count as attempted, so allSent is false for them; if every file was
// skipped, 0 equals 0 and it is true.
std::size_t SendReport::attemptedCount() const {
    return countFiles(*this, [](const FileReport& f) { return f.outcome != FileOutcome::Skipped; });
}

std::size_t SendReport::sentCount() const {
    return countFiles(*this, [](const FileReport& f) { return f.outcome == FileOutcome::Sent; });
}

std::size_t SendReport::deletedCount() const {
    return countFiles(*this, [](const FileReport& f) { return f.deleted; });
}

std::size_t SendReport::adaptedDescriptions() const {
    return countFiles(*this, [](const FileReport& f) { return f.descriptionAdapted; });
}

std::size_t SendReport::deleteFailures() const {
    return countFiles(*this, [](const FileReport& f) { return f.deleteError != 0; });
}

} // namespace dresk
