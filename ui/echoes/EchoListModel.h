#pragma once

#include "catalogue/EchoLookup.h"
#include "catalogue/EchoSearch.h"
#include "text/CodePages.h"

#include <QAbstractListModel>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dresk {

// The echo selector's entries: a view over the echo list as the configuration declares it,
// without the UUE. family. Names stay in the list's packed buffer; a text is decoded only
// when a view asks for it, so that a configuration of a million echoes costs little more
// than its names' bytes. Which entries a text finds is the core's EchoLookup's answer, the
// one dresk-hatch gives too: the model only turns typed texts into the names' bytes and the
// lookup's indices into rows.
class EchoListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kNameBytesRole = Qt::UserRole + 1;

    explicit EchoListModel(QObject* parent = nullptr);

    void setEchoes(std::shared_ptr<const EchoSearch> echoes, CodePages pages);
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The name of row as the configuration spells it.
    std::string_view name(int row) const;
    QString text(int row) const;

    // The first row whose name is text, letter for letter; -1 when none is.
    int findExact(const QString& text) const;
    // The first row equal to name without regard to letter case; -1 when none is.
    int findIgnoringCase(std::string_view name) const;
    // The rows whose names contain text without regard to letter case, in list order.
    std::vector<int> rowsContaining(const QString& text) const;

private:
    // The row of an index of the list; -1 for a name that is not shown.
    int rowOf(std::optional<std::size_t> index) const;
    // Typed text in the names' code page; nothing when the code page cannot hold it, and then
    // no name holds it either.
    std::optional<std::string> ansi(const QString& text) const;

    std::unique_ptr<const EchoLookup> lookup_;
    std::vector<std::uint32_t> rows_; // indices into the list of the names shown, ascending
    CodePages pages_ = CodePages::create({}, {});
};

} // namespace dresk
