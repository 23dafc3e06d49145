#pragma once

#include "Value.h"

#include <QByteArray>
#include <memory>
#include <utility>
#include <vector>

namespace Firebird {
class IStatement;
class IMessageMetadata;
} // namespace Firebird

namespace fb {

// A statement as the server prepared it, with the descriptions that came with it.
struct Prepared {
    Firebird::IStatement *handle = nullptr;
    Firebird::IMessageMetadata *described = nullptr; // the parameters the server expects
    Firebird::IMessageMetadata *output = nullptr;
    std::shared_ptr<const RowLayout> layout;
    unsigned type = 0; // isc_info_sql_stmt_...

    // Frees the server statement and the descriptions. Never throws.
    void free() noexcept;
};

// Prepared statements a transaction keeps after their Statement objects are gone, so
// that the same text run again in it (a setting read key after key, a report printed
// order after order) is not prepared again. A few of them, the least recently kept
// freed first; all freed when the transaction ends.
class PreparedCache {
public:
    static constexpr size_t Capacity = 16;

    PreparedCache() = default;
    ~PreparedCache() { clear(); }
    PreparedCache(const PreparedCache &) = delete;
    PreparedCache &operator=(const PreparedCache &) = delete;

    // The statement kept for this text, handed over to the caller; one without a
    // handle when there is none.
    Prepared take(const QByteArray &text);
    void keep(const QByteArray &text, Prepared prepared);
    void clear() noexcept;
    size_t size() const { return FEntries.size(); }

private:
    std::vector<std::pair<QByteArray, Prepared>> FEntries; // the oldest first
};

} // namespace fb
