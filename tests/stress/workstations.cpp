// Several workstations on one server database at once, each a process with its own
// connection: they raise orders between them while they also authorise, correct and
// invoice them (several closing the same order at once), batch the invoices and change
// the same vendors, settings and role. Afterwards nothing saved may be lost: the
// counters the shared rows hold equal the saves reported, no order is closed twice,
// and the database keeps stress::checkInvariants. Every refused save must have named
// the record and said that another workstation changed it, never the engine's text
// alone, and no save may wait longer than the lock timeout.
// The last line is "lost updates: N, unnamed conflicts: M".

#include "StressWork.h"

#include "base/Failure.h"
#include "data/FailureWords.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

using namespace stress;

namespace {

// Transactions wait this long for a lock (see fb::Transaction::start), and a save may
// wait a few times in a row: longer than this is a hang.
constexpr qint64 HangMs = 15000;

void say(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Texts of the engine that a user must never be left with alone.
bool engineText(const QString &text)
{
    static const QStringList raw = {
        QStringLiteral("deadlock"),      QStringLiteral("update conflicts"),
        QStringLiteral("lock conflict"), QStringLiteral("violation of"),
        QStringLiteral("SQLCODE"),       QStringLiteral("concurrent transaction"),
        QStringLiteral("-Error while"),  QStringLiteral("Statement failed")};
    for (const QString &r : raw)
        if (text.contains(r, Qt::CaseInsensitive))
            return true;
    return false;
}

// --- one workstation ---------------------------------------------------------------------

// Raises `orders` orders; with `mixed`, does the other work of the day between them. Each
// line of `out`: "saved KIND KEY", "refused KIND TEXT", "slow MS KIND", "done ORDERS MS".
int runWorkstation(const Target &target, int index, quint32 seed, int orders, bool mixed,
                   const QString &outPath)
{
    QFile outFile(outPath);
    if (!outFile.open(QIODevice::WriteOnly))
        return 2;
    QTextStream out(&outFile);
    Workstation w(target, QStringLiteral("ws%1").arg(index), seed);
    using Save = std::function<Saved()>;
    const std::vector<std::pair<QString, Save>> others = {
        {QStringLiteral("correction"), [&] { return w.correctOrder(); }},
        {QStringLiteral("authorisation"), [&] { return w.authoriseOrder(); }},
        {QStringLiteral("invoice"), [&] { return w.invoiceOrder(3, true); }},
        {QStringLiteral("batch"), [&] { return w.makeBatch(); }},
        {QStringLiteral("vendor"), [&] { return w.changeVendor(); }},
        {QStringLiteral("settings"), [&] { return w.saveSettings(); }},
        {QStringLiteral("role"), [&] { return w.changeRole(); }},
    };
    auto run = [&](const QString &kind, const Save &save) {
        QElapsedTimer timer;
        timer.start();
        try {
            const Saved s = save();
            if (!s.kind.isEmpty())
                out << "saved " << s.kind << ' ' << s.key << '\n';
            for (const QString &text : w.takeMessages())
                out << "refused " << kind << ' ' << QString(text).replace(u'\n', u' ') << '\n';
        } catch (const Failure &e) {
            QStringList texts = w.takeMessages();
            // A failure said in a message box comes with the module's own summary.
            if (texts.isEmpty())
                texts << FailureWords::text(e);
            for (const QString &text : texts)
                out << "refused " << kind << ' ' << QString(text).replace(u'\n', u' ') << '\n';
        }
        if (timer.elapsed() > HangMs)
            out << "slow " << timer.elapsed() << ' ' << kind << '\n';
    };
    QElapsedTimer all;
    all.start();
    for (int i = 0; i < orders; ++i) {
        run(QStringLiteral("order"), [&] { return w.raiseOrder(); });
        if (mixed) {
            const auto &[kind, save] = others[size_t(w.random().bounded(int(others.size())))];
            run(kind, save);
        }
    }
    out << "done " << orders << ' ' << all.elapsed() << '\n';
    return 0;
}

// --- the parent ------------------------------------------------------------------------------

struct Outcome {
    std::map<QString, int> saved;           // by kind
    std::map<QString, int> savesOf;         // "vendor 2", "role StressA", "settings"
    std::set<QString> raised;               // the orders raised in this run, by id
    std::map<QString, int> settingsWritten; // how many saves wrote each counter value
    std::map<QString, int> corrections;     // corrections saved, by order id
    std::map<QString, int> refused;         // by kind
    QStringList unnamed;                    // refusals without words
    QStringList slow;
    double seconds = 0;
    int orders = 0;
};

Outcome runAll(const Target &target, int count, int orders, bool mixed, quint32 seed)
{
    QTemporaryDir dir;
    std::vector<std::unique_ptr<QProcess>> children;
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < count; ++i) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        const int share = orders / count + (i < orders % count ? 1 : 0);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--ws"), target.database, target.user, target.password,
                  QString::number(i), QString::number(seed + quint32(i)), QString::number(share),
                  mixed ? "1" : "0", dir.filePath(QStringLiteral("ws%1.txt").arg(i))});
        children.push_back(std::move(p));
    }
    for (auto &p : children)
        p->waitForFinished(-1);
    Outcome o;
    o.seconds = double(wall.elapsed()) / 1000.0;
    for (int i = 0; i < count; ++i) {
        QFile f(dir.filePath(QStringLiteral("ws%1.txt").arg(i)));
        if (!f.open(QIODevice::ReadOnly)) {
            o.unnamed << QStringLiteral("workstation %1 left no record").arg(i);
            continue;
        }
        for (const QByteArray &raw : f.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw);
            const QString head = line.section(u' ', 0, 0);
            if (head == u"saved") {
                const QString kind = line.section(u' ', 1, 1);
                const QString key = line.section(u' ', 2);
                ++o.saved[kind];
                if (kind == u"vendor" || kind == u"role")
                    ++o.savesOf[kind + u' ' + key];
                else if (kind == u"settings") {
                    ++o.savesOf[kind];
                    ++o.settingsWritten[key];
                } else if (kind == u"order")
                    o.raised.insert(key);
                else if (kind == u"correction")
                    ++o.corrections[key];
            } else if (head == u"refused") {
                const QString kind = line.section(u' ', 1, 1);
                const QString text = line.section(u' ', 2);
                ++o.refused[kind];
                const bool named =
                    text.contains(QStringLiteral("another workstation"), Qt::CaseInsensitive) ||
                    FailureWords::saysKnownCause(text);
                if (!named || engineText(text))
                    o.unnamed << kind + QStringLiteral(": ") + text;
            } else if (head == u"slow") {
                o.slow << line.mid(5);
            } else if (head == u"done") {
                o.orders += line.section(u' ', 1, 1).toInt();
            }
        }
    }
    return o;
}

// Saves reported that the shared rows do not count: each was lost to another
// workstation's later save of what it had read before.
QStringList lostUpdates(fb::Attachment &db, const Outcome &o)
{
    QStringList lost;
    auto compare = [&lost](const QString &what, qint64 stored, int saves) {
        if (stored != saves)
            lost << QStringLiteral("%1 counts %2 saves, %3 were reported")
                        .arg(what)
                        .arg(stored)
                        .arg(saves);
    };
    for (int v = 1; v <= SharedVendors; ++v) {
        const auto it = o.savesOf.find(QStringLiteral("vendor %1").arg(v));
        compare(QStringLiteral("vendor %1").arg(v),
                rows(db, "select v_phone1 from vendors where v_id = ?", {v})
                    .value(0)
                    .value(0)
                    .toLongLong(),
                it == o.savesOf.end() ? 0 : it->second);
    }
    const auto settings = o.savesOf.find(QStringLiteral("settings"));
    compare(QStringLiteral("the settings"),
            rows(db, "select s_param from setup where s_name = ?", {CounterSettings[0]})
                .value(0)
                .value(0)
                .toLongLong(),
            settings == o.savesOf.end() ? 0 : settings->second);
    // Each settings save writes the count it read plus one: two saves of the same count
    // both read the same value, and the later one should have been refused.
    for (const auto &[value, saves] : o.settingsWritten)
        if (saves > 1)
            lost << QStringLiteral("%1 saves each wrote the settings count %2")
                        .arg(saves)
                        .arg(value);
    int roleSaves = 0;
    for (const QString &command : {QStringLiteral("StressA"), QStringLiteral("StressB")}) {
        const auto it = o.savesOf.find(QStringLiteral("role ") + command);
        const int saves = it == o.savesOf.end() ? 0 : it->second;
        roleSaves += saves;
        // Each save turned the right over: an odd count leaves it ticked.
        const bool ticked = rows(db,
                                 "select p_can_view from permissions where p_role_id = 2 "
                                 "and p_name = ?",
                                 {command})
                                .value(0)
                                .value(0)
                                .toString() == u"T";
        if (ticked != (saves % 2 == 1))
            lost << QStringLiteral("the role's right on %1 is %2 after %3 saves that each turned "
                                   "it over")
                        .arg(command, ticked ? "ticked" : "unticked")
                        .arg(saves);
    }
    compare(QStringLiteral("the role"),
            rows(db, "select r_desc from roles where r_id = 2").value(0).value(0).toLongLong(),
            roleSaves);
    // A correction adds one to the quantity of the order's first line, which its raise
    // set to one: a correction lost to another workstation's leaves the line short.
    int checkedOrders = 0;
    for (const QVariantList &r :
         rows(db, "select l.ol_order_id, l.ol_quantity from order_lines l where l.ol_id = "
                  "(select min(f.ol_id) from order_lines f where f.ol_order_id = l.ol_order_id)")) {
        const QString order = r[0].toString();
        if (!o.raised.contains(order))
            continue;
        ++checkedOrders;
        const auto it = o.corrections.find(order);
        const int corrections = it == o.corrections.end() ? 0 : it->second;
        compare(QStringLiteral("the first line of order id %1").arg(order),
                qRound64(r[1].toDouble()) - 1, corrections);
    }
    if (checkedOrders < int(o.raised.size()))
        lost << QStringLiteral("%1 raised orders have no lines")
                    .arg(int(o.raised.size()) - checkedOrders);
    // An order is closed by one invoice: the others see it paid and step back.
    for (const QVariantList &r :
         rows(db, "select o_order_number, count(*) from invoices join orders on o_id = "
                  "i_order_id group by o_order_number having count(*) > 1"))
        lost << QStringLiteral("order %1 was closed by %2 invoices")
                    .arg(r[0].toString(), r[1].toString());
    return lost;
}

int runParent(const QStringList &args)
{
    QString serverRoot;
    int port = 0, count = 8, orders = 10000, throughputOrders = 200;
    quint32 seed = QRandomGenerator::global()->generate();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString &a = args[i];
        const QString &v = args[i + 1];
        if (a == u"--server-root")
            serverRoot = v;
        else if (a == u"--port")
            port = v.toInt();
        else if (a == u"--workstations")
            count = std::max(1, v.toInt());
        else if (a == u"--orders")
            orders = std::max(1, v.toInt());
        else if (a == u"--throughput-orders")
            throughputOrders = std::max(1, v.toInt());
        else if (a == u"--seed")
            seed = v.toUInt();
        else
            throw Failure(QStringLiteral("unknown option %1").arg(a));
    }
    QFile pw(serverRoot + QStringLiteral("/sysdba.password"));
    if (serverRoot.isEmpty() || port <= 0 || !pw.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("--server-root and --port name the running server of "
                                     "scripts/fbserver"));
    Target target;
    target.password = QString::fromUtf8(pw.readAll()).trimmed();
    auto databaseFor = [&](const QString &name) {
        return QStringLiteral("127.0.0.1/%1:%2/%3.fdb").arg(port).arg(serverRoot, name);
    };
    say(QStringLiteral("%1 workstations, %2 orders, seed %3").arg(count).arg(orders).arg(seed));

    // Throughput: the same number of orders raised by 1, 2, 4 ... workstations at once.
    for (int k = 1; k <= count; k *= 2) {
        target.database = databaseFor(QStringLiteral("throughput-%1").arg(k));
        QFile::remove(target.database.section(u':', -1));
        createDatabase(target);
        const Outcome t = runAll(target, k, throughputOrders, false, seed);
        say(QStringLiteral("throughput with %1 workstation%2: %3 orders in %4 s, %5 orders/s")
                .arg(k)
                .arg(k == 1 ? "" : "s")
                .arg(t.saved.count(QStringLiteral("order")) ? t.saved.at(QStringLiteral("order"))
                                                            : 0)
                .arg(t.seconds, 0, 'f', 1)
                .arg(double(t.saved.count(QStringLiteral("order"))
                                ? t.saved.at(QStringLiteral("order"))
                                : 0) /
                         t.seconds,
                     0, 'f', 1));
        if (k < count && k * 2 > count)
            k = count / 2; // the last round runs all of them
    }

    // The day's work, all at once.
    target.database = databaseFor(QStringLiteral("workstations"));
    QFile::remove(target.database.section(u':', -1));
    createDatabase(target);
    const Outcome o = runAll(target, count, orders, true, seed);
    say(QStringLiteral("mixed work: %1 workstations, %2 s").arg(count).arg(o.seconds, 0, 'f', 1));
    for (const auto &[kind, n] : o.saved) {
        const auto refused = o.refused.find(kind);
        say(QStringLiteral("  %1: %2 saved, %3 refused")
                .arg(kind)
                .arg(n)
                .arg(refused == o.refused.end() ? 0 : refused->second));
    }
    int conflicts = 0;
    for (const auto &[kind, n] : o.refused)
        conflicts += n;
    say(QStringLiteral("conflicts reported to the user: %1").arg(conflicts));

    fb::Attachment db;
    db.connect(target.database, target.user, target.password);
    const QStringList breaches = checkInvariants(db);
    const QStringList lost = lostUpdates(db, o);
    db.disconnect();
    for (const QString &b : breaches)
        say(QStringLiteral("VIOLATION: ") + b);
    for (const QString &l : lost)
        say(QStringLiteral("LOST UPDATE: ") + l);
    for (const QString &u : o.unnamed)
        say(QStringLiteral("UNNAMED: ") + u);
    for (const QString &s : o.slow)
        say(QStringLiteral("HANG (ms, save): ") + s);
    say(QStringLiteral("invariant violations: %1, saves longer than %2 s: %3")
            .arg(breaches.size())
            .arg(HangMs / 1000)
            .arg(o.slow.size()));
    say(QStringLiteral("lost updates: %1, unnamed conflicts: %2")
            .arg(lost.size())
            .arg(o.unnamed.size()));
    return lost.isEmpty() && o.unnamed.isEmpty() && breaches.isEmpty() && o.slow.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir config;
    qputenv("TAVERMOSS_CONFIG_DIR", QFile::encodeName(config.path()));
    try {
        if (args.value(1) == u"--ws")
            return runWorkstation({args.value(2), args.value(3), args.value(4)},
                                  args.value(5).toInt(), args.value(6).toUInt(),
                                  args.value(7).toInt(), args.value(8) == u"1", args.value(9));
        return runParent(args);
    } catch (const Failure &e) {
        say(QStringLiteral("workstations: ") + e.message());
        say(QStringLiteral("lost updates: 0, unnamed conflicts: 1"));
        return 2;
    }
}
