#pragma once

// What the comparison benchmarks (ours against the bare client, on an embedded file
// and optionally through a server) share: the places they connect to, a scratch folder,
// a database made for them, the bare client's reads, and the table they print.

#include "BenchTiming.h"

#include "app/tools/DemoData.h"
#include "app/tools/ScaleData.h"
#include "data/schema.h"
#include "fb/Attachment.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

// A database to connect to and the account to connect with.
struct Connection {
    QString where;
    QString user;
    QString password;

    static Connection embedded(const QString &file) { return {file, "SYSDBA", QString()}; }
    // A server's database, with the test server's account from the environment.
    static Connection server(const QString &where)
    {
        return {where, qEnvironmentVariable("TAVERMOSS_TEST_USER", QStringLiteral("SYSDBA")),
                qEnvironmentVariable("TAVERMOSS_TEST_PASSWORD")};
    }
};

// A temporary folder for the benchmark's database, which also keeps the program's
// configuration file away from the user's.
class ScratchFolder : public QTemporaryDir {
public:
    ScratchFolder()
    {
        if (!isValid())
            throw Failure(QStringLiteral("No temporary folder."));
        qputenv("TAVERMOSS_CONFIG_DIR", filePath(QStringLiteral("config")).toUtf8());
    }
};

// The best of repeats runs of the work.
inline Span bestOf(int repeats, const std::function<void()> &work)
{
    Span fastest = kNone;
    for (int i = 0; i < repeats; ++i) {
        Stopwatch start;
        work();
        fastest = best(fastest, since(start));
    }
    return fastest;
}

inline QVariant id(qint64 value)
{
    return QVariant::fromValue<qlonglong>(value);
}

// Binds ":1", ":2" ... wherever they stand in the statement.
inline void bind(fb::Statement &s, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        for (int position : s.positionsOf(QString::number(i + 1)))
            s.setValue(position, values[i]);
}

// The bare client's way to show a list: every row fetched, every column as text.
inline qint64 bareFetch(fb::Attachment &db, fb::Transaction &tr, const QString &sql,
                        const QVariantList &values = {})
{
    fb::Statement s(db, sql);
    bind(s, values);
    s.openCursor(tr);
    qint64 rows = 0;
    std::vector<QString> texts;
    const int columns = int(s.outputLayout().columns.size());
    while (s.fetchNext()) {
        for (int c = 0; c < columns; ++c)
            texts.push_back(s.column(c).toText());
        texts.clear();
        ++rows;
    }
    return rows;
}

// The first column of the first row, or -1 (an empty text) when there is no row.
inline qint64 firstInteger(fb::Attachment &db, fb::Transaction &tr, const QString &sql,
                           const QVariantList &values = {})
{
    fb::Statement s(db, sql);
    bind(s, values);
    s.openCursor(tr);
    const qint64 value = s.fetchNext() ? s.column(0).toInt64() : -1;
    s.closeCursor();
    return value;
}

inline QString firstText(fb::Attachment &db, fb::Transaction &tr, const QString &sql)
{
    fb::Statement s(db, sql);
    s.openCursor(tr);
    const QString value = s.fetchNext() ? s.column(0).toText() : QString();
    s.closeCursor();
    return value;
}

// A new database at path with the demo data, then filled by fill on a connection
// made for loading (no forced writes, a large page cache); says what it makes.
inline QString makeDatabase(const QString &path, const QString &what,
                            const std::function<void(fb::Attachment &)> &fill)
{
    std::printf("Making %s in %s ...\n", qPrintable(what), qPrintable(path));
    std::fflush(stdout);
    Stopwatch start;
    fb::Attachment db;
    Schema::createDatabase(db, path, QStringLiteral("SYSDBA"), QString(),
                           QStringLiteral("Bench-Only-Pw-1"));
    fillDemoData(db);
    db.disconnect();
    fb::AttachOptions load;
    load.forcedWrites = fb::AttachOptions::ForcedWrites::Off;
    load.pageBuffers = 32768;
    db.connect(path, QStringLiteral("SYSDBA"), QString(), load);
    fill(db);
    std::printf("made in %.0f s\n", since(start).wall);
    return path;
}

// A database of the demo data and scale times an organisation's five years.
inline QString makeScaleDatabase(const QString &path, double scale)
{
    return makeDatabase(
        path, QStringLiteral("a scale-%1 database").arg(scale),
        [scale](fb::Attachment &db) { fillScaleData(db, scale, [](const QString &) {}); });
}

// The pass on the embedded database, then the one through the server when one is
// named, both counted in one verdict; the exit code.
inline int
runPasses(double target, const QString &database, const QString &server,
          const std::function<void(const QString &, const Connection &, Verdict &)> &pass)
{
    Verdict verdict(target);
    pass(QStringLiteral("Embedded: %1").arg(database), Connection::embedded(database), verdict);
    if (!server.isEmpty())
        pass(QStringLiteral("Server: %1").arg(server), Connection::server(server), verdict);
    verdict.print();
    return verdict.met() ? 0 : 1;
}

// The whole of a benchmark's main: an application of type App (no windows shown),
// then run on its arguments, a failure reported with the verdict line.
template <typename App>
int runMain(int argc, char **argv, const char *name, double target,
            int (*run)(const QStringList &args))
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    return runReportingFailures(name, target, [&] { return run(app.arguments()); });
}

// The table of a comparison: a row per piece of work with our time, the bare
// client's, their ratio (counted in the verdict against the row's target) and the
// rows the work handled; the processes' CPU times where asked for.
struct TableLayout {
    int workWidth = 46;
    const char *bareCaption = "bare s";
    bool withCpu = false;
};

class ComparisonTable {
public:
    explicit ComparisonTable(Verdict &verdict, TableLayout layout = {})
        : FVerdict(verdict), FLayout(layout)
    {}

    void header(const QString &pass) const
    {
        std::printf("\n%s\n%-*s %10s %10s %8s", qPrintable(pass), FLayout.workWidth, "work",
                    "ours s", FLayout.bareCaption, "ratio");
        if (FLayout.withCpu)
            std::printf(" %9s %9s %7s", "ours cpu", "bare cpu", "ratio");
        std::printf(" %7s %9s\n", "target", "rows");
    }
    void row(const QString &what, const Span &ours, const Span &bare, double target,
             qint64 rows) const
    {
        const double ratio = ours.wall / bare.wall;
        FVerdict.add(ratio, target);
        std::printf("%-*s %10.4f %10.4f %8.3f", FLayout.workWidth, qPrintable(what), ours.wall,
                    bare.wall, ratio);
        if (FLayout.withCpu)
            std::printf(" %9.4f %9.4f %7.2f", ours.cpu, bare.cpu, ours.cpu / bare.cpu);
        std::printf(" %7.2f %9lld\n", target, static_cast<long long>(rows));
        std::fflush(stdout);
    }
    void note(const QString &text) const
    {
        std::printf("  %s\n", qPrintable(text));
        std::fflush(stdout);
    }

private:
    Verdict &FVerdict;
    TableLayout FLayout;
};

// The comparison on the database named in args[1] (a scale-1 database made for the
// run when none is named, which takes minutes), and through the server named in
// args[2] when there is one, printed in a table of the given layout.
inline int compareOnScaleDatabase(const QStringList &args, double target, TableLayout layout,
                                  void (*pass)(const QString &, const Connection &,
                                               ComparisonTable &))
{
    ScratchFolder folder;
    const QString database =
        args.size() > 1 ? args[1]
                        : makeScaleDatabase(folder.filePath(QStringLiteral("scale1.fdb")), 1.0);
    return runPasses(target, database, args.value(2),
                     [&](const QString &title, const Connection &c, Verdict &verdict) {
                         ComparisonTable table(verdict, layout);
                         pass(title, c, table);
                     });
}

} // namespace bench
