// Reference data objects and their data modules, and the users' module.

#include "admin/dUsers.h"
#include "data/PasswordHash.h"
#include "data/cSimpleData.h"
#include "fb/FbError.h"
#include "reference/dCodes.h"
#include "reference/dSites.h"
#include "reference/dVatRate.h"
#include "reference/dVendor.h"
#include "support/DmFixture.h"
#include "support/ScriptedSeam.h"
#include "support/TestDatabase.h"

#include <QTest>

using kit::MsgType;

namespace {

std::unique_ptr<TDmReference> makeModule(const QString &kind)
{
    if (kind == "vendor")
        return std::make_unique<TDmVendor>();
    if (kind == "job")
        return std::make_unique<TDmJobCodes>();
    if (kind == "account")
        return std::make_unique<TDmAccountCodes>();
    if (kind == "vat")
        return std::make_unique<TDmVatRate>();
    return std::make_unique<TDmSites>();
}

// The column a row is listed by, and a statement that makes the row in use.
struct Kind {
    QString textColumn;
    QString useSql; // :1 is the new row's id
};

Kind kindOf(const QString &kind)
{
    if (kind == "vendor")
        return {"v_name", "insert into orders (o_id, o_vendor_id) values (1, :1)"};
    if (kind == "job")
        return {"jc_code", "insert into order_lines (ol_id, ol_job_code_id) values (1, :1)"};
    if (kind == "account")
        return {"ac_code", "insert into order_lines (ol_id, ol_account_code_id) values (1, :1)"};
    if (kind == "vat")
        return {"vr_code", "insert into invoice_lines (il_id, il_vate_rate_id) values (1, :1)"};
    return {"s_name", "insert into users (u_id, u_site_id, u_user_name) values (99, :1, 'x')"};
}

void exec(TDmBase &module, const QString &sql, const QVariantList &values)
{
    TSimpleData q(&DM->DB, &module.TMain);
    QStringList codes;
    for (int i = 0; i < values.size(); ++i)
        codes << "n";
    q.Prepare(sql, values, codes);
    q.Execute();
}

// A sorted list of three columns: entries join the texts, yet sort by the first.
class NameAndAddress : public TDmReference {
public:
    NameAndAddress()
        : TDmReference(nullptr, QStringLiteral("select v_id, v_name, v_cfacs_code from vendors"),
                       true)
    {}
};

// Restores the default locale, which the collator of the sorted lists follows.
struct DefaultLocale {
    explicit DefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(saved); }
    QLocale saved;
};

// Checks that the list box's entries are the module's rows (the same keys, the
// texts joined, the same order) and gives the rows' first texts in that order.
QStringList listedFirstTexts(TDmReference &module)
{
    const TPList rows = module.ListRows();
    const std::vector<TLItemID> entries = module.ListEntries();
    QStringList firstTexts;
    [&] {
        QCOMPARE(entries.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            QCOMPARE(entries[i].Key, rows[i].Key.toInt());
            QCOMPARE(entries[i].Text, rows[i].Texts.join(u';'));
            firstTexts << rows[i].Texts.value(0);
        }
    }();
    return firstTexts;
}

} // namespace

class TestRefData : public QObject {
    Q_OBJECT

private slots:
    // Every function once on an embedded database and once on the server.
    void initTestCase_data() { addDatabasePlaces(); }
    void listDetailPattern_data();
    void listDetailPattern();
    void vendorListIsSortedByName();
    void listEntriesAreTheListedRows_data();
    void listEntriesAreTheListedRows();
    void vendorSettersCutToTheColumn();
    void vatRateByCode();
    void codesEnabledSwitch_data();
    void codesEnabledSwitch();
    void usersPasswordIsStoredHashed();
};

void TestRefData::listDetailPattern_data()
{
    QTest::addColumn<QString>("kind");
    for (const char *k : {"vendor", "job", "account", "vat", "site"})
        QTest::newRow(k) << QString(k);
}

void TestRefData::listDetailPattern()
{
    QFETCH(QString, kind);
    DmFixture f;
    ScriptedSeam seam;
    auto module = makeModule(kind);
    const Kind k = kindOf(kind);
    QVERIFY(module->ListRows().empty());

    // Add and Save: the row is committed and listed.
    module->NewRow();
    const qint64 id =
        module->Object().Data()->FieldByName(k.textColumn.section('_', 0, 0) + "_id").AsInteger();
    module->Object().Data()->FieldByName(k.textColumn).SetAsString("B-first");
    module->SaveRow();
    QVERIFY(module->TMain.active());
    TPList list = module->ListRows();
    QCOMPARE(int(list.size()), 1);
    QCOMPARE(list[0].Key, QString::number(id));
    QCOMPARE(list[0].Texts, QStringList{"B-first"});

    // Remove then Cancel brings it back; Remove then Save removes it.
    module->LoadRow(id);
    QVERIFY(module->DeleteRow());
    QVERIFY(module->ListRows().empty());
    module->CancelRow();
    QVERIFY(!module->Object().Data()->Active()); // the detail stays closed after Cancel
    QCOMPARE(int(module->ListRows().size()), 1);

    // A row still in use is refused with the integrity message and stays.
    module->LoadRow(id);
    exec(*module, k.useSql, {id});
    // (The screens' test shows the line naming the referring table.)
    seam.expectPrefix(MsgType::Error, "Cannot delete this record due to integrity contraints.\n");
    QVERIFY(!module->DeleteRow());
    QVERIFY(seam.allExpectedShown());
    QCOMPARE(int(module->ListRows().size()), 1);
    module->CancelRow();

    module->LoadRow(id);
    QVERIFY(module->DeleteRow());
    module->SaveRow();
    QCOMPARE(f.count(QString("select count(*) from %1")
                         .arg(kind == "vendor"    ? "vendors"
                              : kind == "job"     ? "job_codes"
                              : kind == "account" ? "account_codes"
                              : kind == "vat"     ? "vat_rate"
                                                  : "sites")),
             0);
}

void TestRefData::vendorListIsSortedByName()
{
    DmFixture f;
    TDmVendor module;
    for (const char *name : {"delta", "Alpha", "charlie", "Bravo"}) {
        module.NewVendor();
        module.Vendor.SetVendorName(name);
        module.Vendor.Save();
    }
    module.SaveVendor();
    QStringList names;
    for (const TPListItem &item : module.ListVendors())
        names << item.Texts.value(0);
    QCOMPARE(names, (QStringList{"Alpha", "Bravo", "charlie", "delta"}));
}

void TestRefData::listEntriesAreTheListedRows_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("C") << "C";
    QTest::newRow("en_GB") << "en_GB";
    QTest::newRow("de_DE") << "de_DE";
}

// The list box is filled from entries read straight from the rows: they must be the
// rows the module lists, in the same order, with the order of the locale (in the C
// locale the order of the UTF-16 units, where names share long beginnings or
// differ only after them).
void TestRefData::listEntriesAreTheListedRows()
{
    QFETCH(QString, locale);
    DmFixture f;
    const DefaultLocale use{QLocale(locale)};
    QStringList names = {"delta",
                         "Alpha",
                         "charlie",
                         "Bravo",
                         "M\u00fcller",
                         "Mueller",
                         "zebra",
                         "Zebra",
                         "Abcdefgh",
                         "Abcdefg",
                         "Abcdefgi",
                         "Abcd",
                         "Abc",
                         "",
                         "\u00c6ndring",
                         "Same",
                         "\u00c7elik",
                         "Same",
                         "A",
                         "A!",
                         QString::fromUtf8("\xf0\x9f\x98\x80 smile"),
                         "\ue000 private"};
    // Names sharing long beginnings, some repeated, some the beginning of others, in
    // an order of their own: enough of them to be sorted in parts.
    for (int i = 0; i < 60; ++i)
        names << QStringLiteral("%1 Office %2 %3")
                     .arg(i % 3 == 0   ? "Northern"
                          : i % 3 == 1 ? "North"
                                       : "Northern Office")
                     .arg(i % 4 == 0 ? "Supplies" : "Services")
                     .arg((i * 37) % 20);
    TDmVendor module;
    for (int i = 0; i < names.size(); ++i) {
        module.NewVendor();
        module.Vendor.SetVendorName(names[i]);
        // The second text sorts against the first where the two are joined.
        module.Vendor.SetVendorCode(names[i] == "A" ? "z" : "y");
        module.Vendor.Save();
    }
    module.SaveVendor();

    QStringList expected = names;
    if (locale == "C")
        std::stable_sort(expected.begin(), expected.end(),
                         [](const QString &a, const QString &b) { return a < b; });
    else
        std::stable_sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
            return QString::localeAwareCompare(a, b) < 0;
        });

    QCOMPARE(listedFirstTexts(module), expected);
    if (QTest::currentTestFailed())
        return;
    NameAndAddress wide;
    QCOMPARE(listedFirstTexts(wide), expected);
}

void TestRefData::vendorSettersCutToTheColumn()
{
    DmFixture f;
    TDmVendor module;
    module.NewVendor();
    module.Vendor.SetVendorName("Cutter Ltd");
    module.Vendor.SetPhone1(QString(45, '7'));
    module.Vendor.SetFax1(QString(31, '8'));
    module.Vendor.SetContactName1(QString(70, 'c'));
    module.SaveVendor();
    QCOMPARE(f.count("select char_length(v_phone1) from vendors"), 30);
    QCOMPARE(f.count("select char_length(v_fax1) from vendors"), 30);
    QCOMPARE(f.count("select char_length(v_contact_name1) from vendors"), 60);
    // The name is not cut: the database decides.
    module.LoadVendor(module.Vendor.VendorId());
    module.Vendor.SetVendorName(QString(51, 'n'));
    QVERIFY_THROWS_EXCEPTION(fb::FbError, module.SaveVendor());
}

void TestRefData::vatRateByCode()
{
    DmFixture f;
    TDmVatRate module;
    module.NewVatRate();
    module.VatRate.Data()->FieldByName("vr_code").SetAsString("SR");
    module.VatRate.Data()->FieldByName("vr_rate").SetAsFloat(0.2);
    module.SaveVatRate();
    const qint64 id = module.VatRate.Data()->FieldByName("vr_id").AsInteger();
    QCOMPARE(module.VatRate.VatRateIdByCode("SR"), id);
    QCOMPARE(module.VatRate.VatRateIdByCode("sr"), -1);
    QCOMPARE(module.VatRate.VatRateIdByCode("XX"), -1);
}

void TestRefData::codesEnabledSwitch_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("key");
    QTest::newRow("job codes") << "job"
                               << "UseJobCode";
    QTest::newRow("account codes") << "account"
                                   << "UseAccCode";
}

void TestRefData::codesEnabledSwitch()
{
    QFETCH(QString, kind);
    QFETCH(QString, key);
    DmFixture f;
    std::unique_ptr<TDmCodes> module;
    if (kind == "job")
        module = std::make_unique<TDmJobCodes>();
    else
        module = std::make_unique<TDmAccountCodes>();
    QVERIFY(!module->CodesEnabled());
    module->SetCodesEnabled(true);
    QVERIFY(module->CodesEnabled());
    // Nothing of the switch is committed before Save (reading the missing key only
    // created it empty).
    QCOMPARE(
        f.count(
            QString("select count(*) from setup where s_name = '%1' and s_param <> ''").arg(key)),
        0);
    module->CancelRow(); // Cancel undoes the switch
    QVERIFY(!module->CodesEnabled());
    module->SetCodesEnabled(true);
    module->SaveRow();
    QCOMPARE(f.count(QString("select count(*) from setup where s_name = '%1' and s_param = 'True'")
                         .arg(key)),
             1);
    module->SetCodesEnabled(false);
    module->SaveRow();
    QCOMPARE(f.count(QString("select count(*) from setup where s_name = '%1' and s_param = 'False'")
                         .arg(key)),
             1);
}

void TestRefData::usersPasswordIsStoredHashed()
{
    DmFixture f;
    TDmUsers module;
    module.NewUser();
    module.User.Data()->FieldByName("u_user_name").SetAsString("clerk");
    module.User.Data()->FieldByName("u_role_id").SetAsInteger(1);
    module.SetTypedPassword("Clerk-Pw-1");
    module.SaveUser();
    const qint64 id = module.User.Data()->FieldByName("u_id").AsInteger();
    TSimpleData q(&DM->DB, &module.TMain);
    q.Prepare("select u_password from users where u_id = :1", {id}, {"n"});
    q.Execute();
    const QString stored = q.Field(0).AsString();
    QVERIFY(PasswordHash::isHashed(stored));
    QVERIFY(PasswordHash::verify(stored, "Clerk-Pw-1"));
    // Saving again without typing keeps the stored hash.
    module.LoadUser(id);
    module.User.Edit();
    module.User.Data()->FieldByName("u_name").SetAsString("Clerk Person");
    module.SaveUser();
    q.Execute();
    QCOMPARE(q.Field(0).AsString(), stored);
    TUser check(nullptr, module.Context());
    QVERIFY(check.CheckLogon("clerk", "Clerk-Pw-1"));
    // The list is in user-name order.
    QStringList names;
    for (const TPListItem &item : module.ListUsers())
        names << item.Texts.value(0);
    QCOMPARE(names, (QStringList{"Super", "clerk"}));
}

QTEST_GUILESS_MAIN(TestRefData)
#include "tst_refdata.moc"
