#pragma once

// What the benchmarks share: wall and CPU time of a piece of work, a single value read
// with the bare client, and the handling of arguments and failures in main.

#include "fb/Attachment.h"
#include "fb/Failure.h"
#include "fb/Master.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <firebird/Interface.h>
#include <functional>
#include <limits>

#include <QStringList>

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

// The positive whole number given as argument index, or fallback when there is none;
// anything else turns ok false.
inline int positiveArgument(const QStringList &args, int index, int fallback, bool &ok)
{
    if (args.size() <= index)
        return fallback;
    bool good = false;
    const int value = args[index].toInt(&good);
    ok = ok && good && value > 0;
    return value;
}

// Runs a benchmark, printing a failure as "name: message"; the exit code (1 on failure).
inline int runReportingFailures(const char *name, const std::function<int()> &run)
{
    try {
        return run();
    } catch (const Failure &e) {
        std::fprintf(stderr, "%s: %s\n", name, qPrintable(e.message()));
    } catch (const Firebird::FbException &e) {
        char text[1024];
        fb::util()->formatStatus(text, sizeof text, e.getStatus());
        std::fprintf(stderr, "%s: %s\n", name, text);
    }
    return 1;
}

} // namespace bench
