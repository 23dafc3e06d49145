// The business object base and the screens' data module base.

#include "data/cBOBase.h"
#include "data/cSetup.h"
#include "data/dBase.h"
#include "fb/FbError.h"
#include "support/DmFixture.h"
#include "support/ScriptedSeam.h"
#include "support/TestDatabase.h"

#include <QTest>

namespace {

// A business object over account codes, as the reference screens have one.
class TCode : public TCBOBase {
public:
    // The family is set in the constructor, so it is in place before any Load or setter runs.
    TCode(QObject *owner, const TBOContext &context) : TCBOBase(owner, context)
    {
        UseFamily(Catalogue::AccountCode);
    }
    void LoadCode(qint64 id)
    {
        // ":1" is bound to the id. When no row has this id, the object holds no row, which the
        // setter test depends on.
        Load(QStringLiteral("select * from account_codes where ac_id = :1"), {id}, {"n"});
    }
    QString Code() { return Get("ac_code").AsString(); }
    // Set on a browsing row puts it into edit. On no row at all, it throws a Failure.
    void SetCode(const QString &v) { Set("ac_code", v); }
    void SetDesc(const QString &v) { Set("ac_desc", v); }
    qint64 Id() { return Get("ac_id").AsInteger(); }
};

// Code is built with this module's context. The tests show that its work is committed and rolled
// back through the module's TMain.
class TDmCodes : public TDmBase {
public:
    TDmCodes() : Code(this, Context()) {}
    TCode Code;
    // Posts the row only when it is being edited, then commits TMain. After the commit, TMain is
    // still active.
    void Save()
    {
        if (Code.IsEditing())
            Code.Save();
        DM->CommitWork(TMain);
    }
    // TMain stays active after the rollback, and any id the generator gave out is not returned to
    // it.
    void Cancel() { DM->RollbackWork(TMain); }
};

} // namespace

class TestBoBase : public QObject {
    Q_OBJECT

private slots:
    // Every function once on an embedded database and once on the server.
    void initTestCase_data() { addDatabasePlaces(); }
    void selectValue_data();
    void selectValue();
    void findValueTellsNoValueFromAStoredMinusOne_data();
    void findValueTellsNoValueFromAStoredMinusOne();
    void newStampsAndSaveCommitsWithTheScreen();
    void settersEditTheCurrentRow();
    void setterWithoutARowRaises();
    void cancelAfterNewLeavesGeneratorAdvanced();
    void destroyingTheModuleDiscardsWork();
    void createForUsesTheGlobalTransaction();
    void deleteRefusedByTheDatabase();
    void setupReadsAndWrites();
    void setupMissingKeyInTwoTransactions();
    void setupIntegerKeys_data();
    void setupIntegerKeys();
    void amountFormatsFollowTheSetup();
};

void TestBoBase::selectValue_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("a count always returns a row")
        << "select count(*) cnt from setup where s_name = 'Missing'" << QVariant(qlonglong(0));
    // Both "no row" and a NULL first column come back as -1, the same value a stored -1 would
    // give. FindValue below tells them apart.
    QTest::newRow("no row") << "select s_param from setup where s_name = 'Missing'" << QVariant(-1);
    QTest::newRow("NULL first column") << "select null from dual" << QVariant(-1);
    QTest::newRow("a value") << "select u_user_name from users" << QVariant("Super");
}

void TestBoBase::selectValue()
{
    QFETCH(QString, sql);
    QFETCH(QVariant, expected);
    DmFixture f;
    TDmCodes module;
    const QVariant got = module.Code.SelectValue(sql);
    // Compared as text, so a count held as a different integer type still matches "0".
    QCOMPARE(got.toString(), expected.toString());
}

// Unlike SelectValue, a missing row or NULL gives no value at all, while -1, whether stored as a
// number or as text, is returned as found.
void TestBoBase::findValueTellsNoValueFromAStoredMinusOne_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no row") << "select s_param from setup where s_name = 'Missing'" << false << "";
    QTest::newRow("NULL first column") << "select null from dual" << false << "";
    QTest::newRow("a stored -1") << "select -1 from dual" << true << "-1";
    QTest::newRow("a stored '-1' text") << "select '-1' from dual" << true << "-1";
    QTest::newRow("a count of none")
        << "select count(*) from setup where s_name = 'Missing'" << true << "0";
}

void TestBoBase::findValueTellsNoValueFromAStoredMinusOne()
{
    QFETCH(QString, sql);
    QFETCH(bool, found);
    QFETCH(QString, expected);
    DmFixture f;
    TDmCodes module;
    // Empty parameter and type lists, since these queries bind nothing.
    const std::optional<QVariant> got = module.Code.FindValue(sql, {}, {});
    QCOMPARE(got.has_value(), found);
    if (found)
        QCOMPARE(got->toString(), expected);
}

void TestBoBase::newStampsAndSaveCommitsWithTheScreen()
{
    DmFixture f;
    // The user id set here is what New stamps into ac_user_id, along with ac_date.
    f.dm->UserId = 1;
    TDmCodes module;
    module.Code.New();
    QVERIFY(module.Code.IsEditing());
    module.Code.SetCode("4000");
    module.Code.SetDesc("Stationery");
    // The new row is not visible to the fixture's count until the module commits.
    QCOMPARE(f.count("select count(*) from account_codes"), 0);
    module.Save();
    QVERIFY(module.TMain.active()); // saved with commit-retaining
    QCOMPARE(f.count("select count(*) from account_codes where ac_code = '4000' and "
                     "ac_user_id = 1 and ac_date is not null"),
             1);
    // A second module, reading through its own transaction, sees the committed row.
    TDmCodes other;
    other.Code.LoadCode(module.Code.Id());
    QCOMPARE(other.Code.Code(), QStringLiteral("4000"));
}

void TestBoBase::settersEditTheCurrentRow()
{
    DmFixture f;
    TDmCodes module;
    module.Code.New();
    module.Code.SetCode("A");
    module.Save();
    // Save posts the edit, so the object is back to browsing.
    QVERIFY(!module.Code.IsEditing());
    module.Code.SetCode("B"); // a browsing row goes into edit
    QCOMPARE(module.Code.Data()->GetState(), TData::State::Edit);
    module.Code.SetDesc("second setter keeps the first change");
    QCOMPARE(module.Code.Code(), QStringLiteral("B"));
    module.Save();
    QCOMPARE(f.count("select count(*) from account_codes where ac_code = 'B' and "
                     "ac_desc = 'second setter keeps the first change'"),
             1);
}

// The row was deleted after it was chosen: the change is refused, not made a new row.
void TestBoBase::setterWithoutARowRaises()
{
    DmFixture f;
    TDmCodes module;
    // No account code has id 42 in the empty table, so the object holds no row.
    module.Code.LoadCode(42);
    try {
        module.Code.SetCode("X");
        QFAIL("a setter on no row went through");
    } catch (const Failure &e) {
        QCOMPARE(e.message(), QStringLiteral("The account code to be changed is not in the "
                                             "database: another workstation may have deleted it."));
    }
    // The refused setter leaves the object out of edit, and the later Save commits nothing.
    QVERIFY(!module.Code.IsEditing());
    module.Save();
    QCOMPARE(f.count("select count(*) from account_codes"), 0);
}

void TestBoBase::cancelAfterNewLeavesGeneratorAdvanced()
{
    DmFixture f;
    TDmCodes module;
    module.Code.New();
    // New has already taken an id from the generator.
    const qint64 first = module.Code.Id();
    module.Cancel();
    QVERIFY(module.TMain.active());
    QCOMPARE(f.count("select count(*) from account_codes"), 0);
    module.Code.New();
    // The rolled-back id is not handed out again: the next New gets exactly one more.
    QCOMPARE(module.Code.Id(), first + 1);
}

void TestBoBase::destroyingTheModuleDiscardsWork()
{
    DmFixture f;
    {
        TDmCodes module;
        module.Code.New();
        module.Code.SetCode("Lost");
        module.Code.Save(); // posted, never committed
    }
    // Destroying the module discarded the posted row along with its uncommitted transaction.
    QCOMPARE(f.count("select count(*) from account_codes"), 0);
}

void TestBoBase::createForUsesTheGlobalTransaction()
{
    DmFixture f;
    QVERIFY(!f.dm->TGlobal.active());
    // With no transaction given, Create starts TGlobal and works in it.
    auto code = f.dm->Create<TCode>();
    QVERIFY(f.dm->TGlobal.active());
    QCOMPARE(code->Transaction(), &f.dm->TGlobal);
    fb::Transaction mine(f.dm->DB);
    mine.start();
    auto other = f.dm->Create<TCode>(&mine);
    QCOMPARE(other->Transaction(), &mine);
}

void TestBoBase::deleteRefusedByTheDatabase()
{
    DmFixture f;
    TDmCodes module;
    module.Code.New();
    module.Code.SetCode("In use");
    module.Save();
    // An order line pointing at the code makes the database refuse to delete it.
    module.Code.ExecSQL("insert into order_lines (ol_id, ol_account_code_id) values (1, :1)",
                        {module.Code.Id()}, {"n"});
    QVERIFY_THROWS_EXCEPTION(fb::FbError, module.Code.Delete());
    // After the refused delete, the object still holds its row.
    QCOMPARE(module.Code.Code(), QStringLiteral("In use"));
    module.Code.ExecSQL("delete from order_lines", {}, {});
    module.Code.Delete();
    module.Save();
    QCOMPARE(f.count("select count(*) from account_codes"), 0);
}

void TestBoBase::setupReadsAndWrites()
{
    DmFixture f;
    TDmBase module;
    TSetup setup(&module, module.Context());
    // A missing key reads empty and leaves an empty row once committed.
    QCOMPARE(setup.ReadParam("OrderPrefix"), QString());
    // An empty stored value reads as the default of 2.
    QCOMPARE(setup.UnitDecimals(), 2);
    // Committing keeps the empty row that reading the missing key inserted.
    f.dm->CommitWork(module.TMain);
    QCOMPARE(f.count("select count(*) from setup where s_name = 'OrderPrefix' and s_param = ''"),
             1);
    // Writing an existing key updates its one row; a new key inserts one.
    setup.SetOrderPrefix("PO");
    // A second write to the same key updates its one row instead of adding another.
    setup.SetOrderPrefix("PX");
    setup.SetUseJobCode(true);
    f.dm->CommitWork(module.TMain);
    QCOMPARE(f.count("select count(*) from setup where s_name = 'OrderPrefix'"), 1);
    QCOMPARE(setup.OrderPrefix(), QStringLiteral("PX"));
    // The flag is stored as the text "True".
    QCOMPARE(f.count("select count(*) from setup where s_name = 'UseJobCode' and s_param = 'True'"),
             1);
    // "-1" reads as a missing key and is reset.
    setup.WriteParam("ContactName", "-1");
    // A stored "-1" reads as empty and resets the key, so reading it directly also gives empty.
    QCOMPARE(setup.ContactName(), QString());
    QCOMPARE(setup.ReadParam("ContactName"), QString());
    setup.WriteParam("UseAccCode", "true");
    // Lowercase "true" reads as false, while the setter stores "True".
    QVERIFY(!setup.UseAccCode());
}

// Two screens reading the same missing key one after the other, both transactions open:
// the second neither waits on the first nor fails on a duplicate key.
void TestBoBase::setupMissingKeyInTwoTransactions()
{
    DmFixture f;
    TDmBase first, second;
    TSetup a(&first, first.Context());
    TSetup b(&second, second.Context());
    // The first read inserts the missing key inside the first screen's open transaction. The
    // second read must neither block on that row nor hit a duplicate key.
    QCOMPARE(a.UnitDecimals(), 2);
    QCOMPARE(b.UnitDecimals(), 2);
    // Only one row exists even though both screens read the missing key.
    QCOMPARE(f.count("select count(*) from setup where s_name = 'UnitDecimals'"), 1);
    first.TMain.rollback();
    // After the first screen rolls back, exactly one empty UnitDecimals row is still there, so the
    // row outlived that rollback.
    QCOMPARE(f.count("select count(*) from setup where s_name = 'UnitDecimals' and s_param = ''"),
             1);
}

void TestBoBase::setupIntegerKeys_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("unitDecimals"); // -1: a conversion failure
    QTest::newRow("empty reads as the default") << "" << 2;
    QTest::newRow("a number") << "4" << 4;
    QTest::newRow("text that is not a number fails") << "two" << -1;
}

void TestBoBase::setupIntegerKeys()
{
    QFETCH(QString, stored);
    QFETCH(int, unitDecimals);
    DmFixture f;
    TDmBase module;
    TSetup setup(&module, module.Context());
    setup.WriteParam("UnitDecimals", stored);
    // Text that is not a number throws a Failure, while empty text falls back to 2.
    if (unitDecimals < 0)
        QVERIFY_THROWS_EXCEPTION(Failure, setup.UnitDecimals());
    else
        QCOMPARE(setup.UnitDecimals(), unitDecimals);
}

void TestBoBase::amountFormatsFollowTheSetup()
{
    DmFixture f;
    TDmBase module;
    TSetup setup(&module, module.Context());
    // With 3 decimals, the first section must end in ",0.000".
    setup.SetUnitDecimals(3);
    const QString format = setup.UnitPriceFormat();
    const QStringList sections = format.split(u';');
    QCOMPARE(sections.size(), 2);
    QVERIFY2(sections[0].endsWith(",0.000"), qPrintable(format));
    // The second section is the negative form: the first section with a leading minus sign.
    QCOMPARE(sections[1], u'-' + sections[0]);
    // PriceFormat's first section must also hold the ",0." thousands-and-decimals pattern.
    QVERIFY(setup.PriceFormat().split(u';')[0].contains(",0."));
}

QTEST_GUILESS_MAIN(TestBoBase)
#include "tst_bobase.moc"
