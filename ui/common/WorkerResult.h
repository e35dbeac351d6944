#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

namespace dresk {

// What work on a worker thread gives back to the window: its value, or why there is none.
// Nothing a worker throws may reach the window's thread, where it would leave a job half
// applied; it comes back here as a text for the user instead.
template <typename T> struct WorkerResult {
    std::optional<T> value;
    QString error;

    bool ok() const { return value.has_value(); }
};

// Runs work on pool and catches whatever it throws.
template <typename Work>
QFuture<WorkerResult<std::invoke_result_t<Work>>> runOnWorker(QThreadPool* pool, Work work) {
    using Value = std::invoke_result_t<Work>;
    if (pool == nullptr)
        pool = QThreadPool::globalInstance();
    return QtConcurrent::run(pool, [work = std::move(work)]() mutable -> WorkerResult<Value> {
        try {
            return {std::optional<Value>(work()), {}};
        } catch (const std::bad_alloc&) {
            return {std::nullopt,
                    QCoreApplication::translate("dresk::Worker", "Не хватило памяти.")};
        } catch (const std::exception& error) {
            return {std::nullopt, QString::fromLocal8Bit(error.what())};
        } catch (...) {
            return {std::nullopt,
                    QCoreApplication::translate("dresk::DreskApplication", "Неизвестная ошибка.")};
        }
    });
}

} // namespace dresk
