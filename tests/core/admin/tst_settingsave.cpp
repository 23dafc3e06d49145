// Saving the settings while another workstation's save of them is under way: this save's
// writes meet the other's uncommitted change and wait for it. What the other commits
// meanwhile, on the setting being waited for or on one written after it, is never
// written over; what it undoes does not stop this save. On an embedded file opened
// twice and on the loopback server.

#include "admin/dSetup.h"
#include "data/cData.h"
#include "fb/Statement.h"
#include "fb/Transaction.h"
#include "support/TestDatabase.h"
#include "support/Workstations.h"

#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <thread>

namespace {

void store(Workstations &w, const QString &key, const QString &value)
{
    w.otherRuns("update or insert into setup (s_name, s_param) values (?, ?) matching (s_name)",
                {key, value});
}

QString stored(Workstations &w, const QString &key)
{
    return w.stored("select s_param from setup where s_name = ?", {key}).toString();
}

} // namespace

class TestSettingSave : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() { addDatabasePlaces(); }
    void saveMeetsAnotherSave_data();
    void saveMeetsAnotherSave();
};

void TestSettingSave::saveMeetsAnotherSave_data()
{
    QTest::addColumn<QString>("held");            // the key the other save has written, uncommitted
    QTest::addColumn<bool>("heldCommits");        // false: the other save is undone
    QTest::addColumn<bool>("siteSavedMeanwhile"); // a third save commits the site name
    QTest::addColumn<QString>("refusedName");     // the setting named; empty when this save stores
    QTest::addColumn<QString>("site");            // stored afterwards
    QTest::addColumn<QString>("contact");

    QTest::newRow("their save of the same setting commits")
        << "SiteName" << true << false << "Site Name"
        << "Their Site"
        << "Old Contact";
    QTest::newRow("their save of the same setting is undone") << "SiteName" << false << false << ""
                                                              << "My Site"
                                                              << "My Contact";
    // Waiting on the contact, this save has compared the site name already; the site
    // name committed meanwhile is found by its write.
    QTest::newRow("a later setting is saved while this one waits")
        << "ContactName" << false << true << "Site Name"
        << "Their Site"
        << "Old Contact";
}

void TestSettingSave::saveMeetsAnotherSave()
{
    QFETCH(QString, held);
    QFETCH(bool, heldCommits);
    QFETCH(bool, siteSavedMeanwhile);
    QFETCH(QString, refusedName);
    QFETCH(QString, site);
    QFETCH(QString, contact);

    Workstations w(currentDatabasePlace() == DatabasePlace::Server);
    store(w, "SiteName", "Old Site");
    store(w, "ContactName", "Old Contact");
    TDmSetup dm;
    // Shown, then edited: the contact is written first, the site name after it.
    const std::vector<TDmSetup::SettingWrite> writes{
        {"ContactName", "Site Contact", dm.Settings().ReadParam("ContactName"), "My Contact"},
        {"SiteName", "Site Name", dm.Settings().ReadParam("SiteName"), "My Site"}};

    // The other workstation's save, written and not committed yet.
    fb::Transaction theirs(w.other);
    theirs.start();
    fb::Statement write(w.other, "update setup set s_param = ? where s_name = ?");
    write.setString(0, held == "SiteName" ? "Their Site" : "Their Contact");
    write.setString(1, held);
    write.execute(theirs);
    // It ends while this save waits for it (this thread is blocked in the write then).
    std::thread other([&] {
        QThread::msleep(700);
        if (siteSavedMeanwhile) {
            fb::Transaction third(w.other);
            third.start();
            fb::Statement site(w.other, "update setup set s_param = 'Their Site' "
                                        "where s_name = 'SiteName'");
            site.execute(third);
            third.commit();
        }
        if (heldCommits)
            theirs.commit();
        else
            theirs.rollback();
    });
    auto joined = qScopeGuard([&] { other.join(); });

    QString refusal;
    try {
        dm.WriteSettings(writes);
        dm.CommitSettings();
    } catch (const ERecordConflict &e) {
        refusal = e.message();
        dm.CancelSettings();
    }
    joined.dismiss();
    other.join();

    if (refusedName.isEmpty())
        QCOMPARE(refusal, QString());
    else
        QCOMPARE(refusal,
                 QStringLiteral("The setting \"%1\" was changed on another workstation after it "
                                "was shown here, so your changes were not saved.")
                     .arg(refusedName));
    QCOMPARE(stored(w, "SiteName"), site);
    QCOMPARE(stored(w, "ContactName"), contact);
}

QTEST_GUILESS_MAIN(TestSettingSave)
#include "tst_settingsave.moc"
