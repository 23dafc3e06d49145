#pragma once

// What the benchmarks share: wall and CPU time of a piece of work, and a single value
// read with the bare client.

#include "fb/Attachment.h"
#include "fb/Failure.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>

namespace bench {

using Clock = std::chrono::steady_clock;

// Wall time and the CPU time of the whole process (the embedded engine's
// threads included); on a shared machine the second moves less with the load.
struct Stopwatch {
    Clock::time_point wall = Clock::now();
    std::clock_t cpu = std::clock();
};

struct Span {
    double wall = 0;
    double cpu = 0;
    Span &operator+=(const Span &other)
    {
        wall += other.wall;
        cpu += other.cpu;
        return *this;
    }
};

inline Span since(const Stopwatch &start)
{
    return {std::chrono::duration<double>(Clock::now() - start.wall).count(),
            double(std::clock() - start.cpu) / CLOCKS_PER_SEC};
}

inline Span best(const Span &a, const Span &b)
{
    return {std::min(a.wall, b.wall), std::min(a.cpu, b.cpu)};
}

inline const Span kNone{std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::infinity()};

// The first column of the first row, read in a transaction of its own.
inline qint64 singleInteger(fb::Attachment &db, const QString &sql)
{
    fb::TransactionScope scope(db);
    fb::Statement s(db, sql);
    s.openCursor(scope.transaction());
    if (!s.fetchNext())
        throw Failure(QStringLiteral("No row from: %1").arg(sql));
    const qint64 value = s.column(0).toInt64();
    s.closeCursor();
    return value;
}

} // namespace bench
