#pragma once

// What the benchmarks share: wall and CPU time of a piece of work, a single value read
// with the bare client, the handling of arguments and failures in main, and the
// verdict line each benchmark ends with.

#include "base/Failure.h"
#include "fb/Attachment.h"
#include "fb/Master.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <firebird/Interface.h>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>
#include <cmath>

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

// A fixed pseudo-random sequence, so every run fills the same tables and files.
class Sequence {
public:
    std::uint32_t next()
    {
        FState ^= FState << 13;
        FState ^= FState >> 7;
        FState ^= FState << 17;
        return std::uint32_t(FState >> 16);
    }
    int below(int n) { return int(next() % std::uint32_t(n)); }
    template <typename T> void shuffle(std::vector<T> &items)
    {
        for (size_t i = items.size(); i > 1; --i)
            std::swap(items[i - 1], items[size_t(below(int(i)))]);
    }

private:
    std::uint64_t FState = 0x9E3779B97F4A7C15ull;
};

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

// The verdict every benchmark ends with, as its last line of output:
// "worst ratio 1.23 (target 1.50): met" (or "NOT met"). The worst ratio is the
// target-bearing ratio (ours over bare by wall time, or for a scaling benchmark the
// time for twice the work over the time for the work) that comes nearest to its
// target or furthest past it; a benchmark whose paths have different targets
// names the target of that ratio. So anyone can read the outcome from the last line.
class Verdict {
public:
    explicit Verdict(double target) : FTarget(target), FWorstTarget(target) {}

    // A ratio that is not a number (nothing was measured) counts as failing.
    void add(double ratio) { add(ratio, FTarget); }
    void add(double ratio, double target)
    {
        if (std::isnan(ratio))
            ratio = INFINITY;
        if (!FAny() || ratio / target > FWorst / FWorstTarget) {
            FWorst = ratio;
            FWorstTarget = target;
        }
    }
    bool met() const { return FAny() && FWorst <= FWorstTarget; }

    QString line() const
    {
        return QStringLiteral("worst ratio %1 (target %2): %3")
            .arg(FAny() ? QString::number(FWorst, 'f', 2) : QStringLiteral("none"),
                 QString::number(FWorstTarget, 'f', 2),
                 met() ? QStringLiteral("met") : QStringLiteral("NOT met"));
    }
    void print() const
    {
        std::printf("\n%s\n", qPrintable(line()));
        std::fflush(stdout);
    }

private:
    bool FAny() const { return FWorst >= 0; }

    double FTarget;
    double FWorst = -1;
    double FWorstTarget;
};

// Runs a benchmark, printing a failure as "name: message" followed by a verdict
// of nothing measured, so even a failed run ends with its verdict line; the exit
// code (1 on failure).
inline int runReportingFailures(const char *name, double target, const std::function<int()> &run)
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
    std::fflush(stderr);
    Verdict(target).print();
    return 1;
}

} // namespace bench
