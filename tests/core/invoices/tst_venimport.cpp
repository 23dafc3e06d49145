// Reading supplier files and loading them into vendors.

#include "base/CsvReader.h"
#include "base/Failure.h"
#include "data/cSimpleData.h"
#include "fb/FbError.h"
#include "invoices/VendorImport.h"
#include "reference/dVendor.h"
#include "support/DmFixture.h"
#include "support/TestDatabase.h"

#include <QBuffer>
#include <QTemporaryFile>
#include <QTest>

namespace {

// Feeds the bytes to kit::CsvReader through an in-memory read-only QBuffer and collects records
// until next() returns false; a Failure thrown by the reader is not caught here, so
// csvFailuresNameTheLine receives it from this call.
QList<QStringList> readAll(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    kit::CsvReader reader(&buffer);
    QList<QStringList> records;
    QStringList fields;
    while (reader.next(fields))
        records << fields;
    return records;
}

// Writes the bytes to a new file in the given directory and returns its path, so tests can pass
// the importer a real file.
QString writeFile(QTemporaryDir &dir, const QByteArray &bytes)
{
    // The counter is shared by every call in the run, so each call gets a new name (import1.csv,
    // then import2.csv, and so on) and a second file in the same directory never overwrites the
    // first.
    static int n = 0;
    const QString path = dir.filePath(QString("import%1.csv").arg(++n));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and each slot ending in _data
// supplies the rows for the test of the same name.
class TestVenImport : public QObject {
    Q_OBJECT

private slots:
    // Every function once on an embedded database and once on the server.
    void initTestCase_data() { addDatabasePlaces(); }
    void csvRecords_data();
    void csvRecords();
    void csvFailuresNameTheLine_data();
    void csvFailuresNameTheLine();
    void csvCopesWithHugeInput();
    void previewRowsAndMapping();
    void duplicateRule();
    void possibleDuplicates();
    void notLoadableRows_data();
    void notLoadableRows();
    void rowsWithMoreFieldsThanAVendorHas_data();
    void rowsWithMoreFieldsThanAVendorHas();
    void saveCreatesAndUpdates();
    void failedSaveCommitsNothingAndNamesTheRow();
    void lostConnectionIsNoFaultOfTheRow();
    void stoppedSaveCommitsNothing();
    void updatedVendorDeletedMeanwhile();
};

void TestVenImport::csvRecords_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<QStringList>>("records");
    // Both CR LF and a bare LF end a record.
    QTest::newRow("CR LF lines") << QByteArray("a,b\r\nc,d\r\n")
                                 << QList<QStringList>{{"a", "b"}, {"c", "d"}};
    // Text after the last line break is still a record, here one with the single field "c".
    QTest::newRow("LF lines, no final break")
        << QByteArray("a,b\nc") << QList<QStringList>{{"a", "b"}, {"c"}};
    // Inside quotes a comma does not split the field, and a doubled quote becomes one quote
    // character.
    QTest::newRow("quoted comma and doubled quotes")
        << QByteArray("\"Smith, Jones & Co\",\"He said \"\"hi\"\"\",x\r\n")
        << QList<QStringList>{{"Smith, Jones & Co", "He said \"hi\"", "x"}};
    // A line break inside quotes stays in the field exactly as written, so one record can span two
    // lines of the file.
    QTest::newRow("line break inside quotes") << QByteArray("\"1 High St\r\nFlat 2\",b\r\n")
                                              << QList<QStringList>{{"1 High St\r\nFlat 2", "b"}};
    // The byte-order mark must not become part of the first field, or a header such as "Name"
    // would compare unequal.
    QTest::newRow("byte-order mark skipped")
        << QByteArray("\xEF\xBB\xBFName,x\n") << QList<QStringList>{{"Name", "x"}};
    QTest::newRow("empty fields kept") << QByteArray(",,\n") << QList<QStringList>{{"", "", ""}};
    QTest::newRow("blank lines skipped")
        << QByteArray("a\r\n\r\n\nb\n") << QList<QStringList>{{"a"}, {"b"}};
    // The expected strings show the decoding rule: valid UTF-8 is read as UTF-8, and the rows that
    // follow show bytes that are not valid UTF-8 being read as Windows-1252.
    QTest::newRow("UTF-8 text") << QByteArray("Caf\xC3\xA9 \xC2\xA3,x\n")
                                << QList<QStringList>{{QString::fromUtf8("Café £"), "x"}};
    QTest::newRow("Windows-1252 letters")
        << QByteArray("Caf\xE9,x\n") << QList<QStringList>{{QString::fromUtf8("Café"), "x"}};
    QTest::newRow("Windows-1252 euro, curly quotes, dashes")
        << QByteArray("\x80"
                      "5 \x96 \x93"
                      "Best\x94 \x97 O\x92"
                      "Brien\x85,x\n")
        << QList<QStringList>{{QString::fromUtf8("€5 – “Best” — O’Brien…"), "x"}};
    // The reader only splits and decodes text; the field comes through unchanged for whatever
    // later stores it.
    QTest::newRow("SQL-looking text is only text")
        << QByteArray("x'; drop table vendors; --,y\n")
        << QList<QStringList>{{"x'; drop table vendors; --", "y"}};
}

void TestVenImport::csvRecords()
{
    QFETCH(QByteArray, input);
    QFETCH(QList<QStringList>, records);
    QCOMPARE(readAll(input), records);
}

void TestVenImport::csvFailuresNameTheLine_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("message");
    QTest::newRow("unterminated quote")
        << QByteArray("a,b\nc,\"open\nd\ne\n")
        << "The quoted field that starts on line 2 is never closed.";
    QTest::newRow("binary data") << QByteArray("a\nb\nc\0d\n", 8)
                                 << "Line 3 holds binary data: the file is not a text file.";
}

void TestVenImport::csvFailuresNameTheLine()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, message);
    try {
        readAll(input);
        // Reached only if readAll returns normally instead of throwing.
        QFAIL("the bad input was read");
    } catch (const Failure &e) {
        QCOMPARE(e.message(), message);
    }
}

void TestVenImport::csvCopesWithHugeInput()
{
    // One quoted field of 10 × 1024 × 1024 = 10,485,760 characters, to show field length is not
    // capped by the reader.
    QByteArray longLine = "\"" + QByteArray(10 * 1024 * 1024, 'x') + "\",b\n";
    const auto one = readAll(longLine);
    QCOMPARE(one.size(), 1);
    QCOMPARE(one[0][0].size(), 10 * 1024 * 1024);
    QByteArray many;
    // Each record such as "v3,c\r\n" is 6 bytes, so 8 bytes per line leaves room for all million
    // records without the array growing during the loop.
    many.reserve(1000000 * 8);
    for (int i = 0; i < 1000000; ++i)
        many += "v" + QByteArray::number(i % 10) + ",c\r\n";
    QCOMPARE(readAll(many).size(), 1000000);
}

void TestVenImport::previewRowsAndMapping()
{
    QTemporaryDir dir;
    TVendorImport import;
    // The second data line has 10 fields in the order name, contact, five address lines, phone,
    // fax and an extra one; its contact is 300 characters long.
    const QString path =
        writeFile(dir, "Name,Contact,Address 1\r\n\"Smith, Jones & Co\",Ann,1 High St\r\nbeta," +
                           QByteArray(300, 'c') + ",a1,a2,a3,a4,a5,0123,0456,ignored\r\n");
    // Stays -1 if the progress callback is never called, which would make the next comparison
    // fail.
    qint64 lastSeen = -1;
    import.ImportCsv(path, [&](qint64 done, qint64) {
        lastSeen = done;
    // Returning true lets the read go on.
    return true;
});
// The last progress value equals the file size in bytes, so progress is reported in bytes up to
// the end of the file.
QCOMPARE(lastSeen, QFileInfo(path).size());
QCOMPARE(import.Count(), 3);
// Kept in name order; the title line is a vendor like any other.
QCOMPARE(import.Rows()[0].v_name, QStringLiteral("beta"));
QCOMPARE(import.Rows()[1].v_name, QStringLiteral("Name"));
QCOMPARE(import.Rows()[2].v_name, QStringLiteral("Smith, Jones & Co"));
// The field order is shown by the values: "0456", the tenth item written, lands in v_fax.
const TImportRow &beta = import.Rows()[0];
// The preview keeps only the first 250 of the 300 contact characters.
QCOMPARE(beta.v_contact.size(), 250);
QCOMPARE(beta.v_fax, QStringLiteral("0456"));
// Rows start ticked as new and unmarked as duplicates until the Mark functions are called.
QVERIFY(beta.v_add);
QCOMPARE(beta.v_dup, QChar(u'N'));
// AddressOf joins all five address fields with CR LF even when they are empty: one given line
// followed by four line breaks.
QCOMPARE(TVendorImport::AddressOf(import.Rows()[2]), QStringLiteral("1 High St\r\n\r\n\r\n\r\n"));
QCOMPARE(TVendorImport::AddressOf(beta), QStringLiteral("a1\r\na2\r\na3\r\na4\r\na5"));

// A file that cannot be read leaves the preview as it was.
const QString bad = writeFile(dir, "x\n\"open\n");
QVERIFY_THROWS_EXCEPTION(Failure, import.ImportCsv(bad));
// Still 3 rows, so the preview is replaced only after a file has been read in full.
QCOMPARE(import.Count(), 3);
}

void TestVenImport::duplicateRule()
{
    QTemporaryDir dir;
    TVendorImport import;
    import.ImportCsv(writeFile(dir, "ACME LTD\nacme ltd\nBeta\nBeta\nGamma\n"));
    // Each entry pairs a database id with a list of names: Acme Ltd has id 7, Beta 8 and gamma 9.
    const TPList vendors = {{"7", {"Acme Ltd"}}, {"8", {"Beta"}}, {"9", {"gamma"}}};
    import.MarkDuplicates(vendors);
    QStringList marks;
    for (const TImportRow &row : import.Rows())
        marks << QString("%1:%2:%3:%4")
                     .arg(row.v_name)
                     .arg(row.v_dup)
                     .arg(row.v_add)
                     .arg(row.v_db_id);
    // Letter-case differences are new vendors; of a name twice only the first is marked.
    QCOMPARE(marks, (QStringList{"ACME LTD:N:1:0", "acme ltd:N:1:0", "Beta:Y:0:8", "Beta:N:1:0",
                                 "Gamma:N:1:0"}));
}

void TestVenImport::possibleDuplicates()
{
    // The fixture provides the database; the loop saves four vendors through the data module
    // before the import is read.
    DmFixture f;
    TDmVendor module;
    for (const char *name : {"Acme Supplies", "Brick & Stone Limited", "Café Noir", "Tesco"}) {
        module.NewVendor();
        module.Vendor.SetVendorName(QString::fromUtf8(name));
        module.SaveVendor();
    }

    QTemporaryDir dir;
    TVendorImport import;
    import.ImportCsv(writeFile(dir, "Acme Supplies\n"       // the same name: the exact rule
                                    "ACME SUPPLIES LTD\n"   // written another way
                                    "Brick and Stone Ltd\n" // "and", "Ltd"
                                    "cafe noir\n"           // accents and case
                                    "Tes\n"                 // "co" inside a word
                                    "Acme Supplies\n"       // the same name again
                                    ",no name\n"            // not loadable
                                    "Ltd\n"));              // nothing but an ending
    import.MarkNotLoadable(module.Vendor.NameSize());
    const TPList vendors = module.ListVendors();
    import.MarkDuplicates(vendors);
    auto marks = [&import] {
        QStringList result;
        for (const TImportRow &row : import.Rows())
            result << QString("%1:%2:%3:%4:%5")
                          .arg(row.v_name, row.v_dup)
                          .arg(row.v_add)
                          .arg(row.v_db_id ? "id" : "-", row.v_reason);
        return result;
    };
    // A snapshot of the exact rule's results, so the test can show the fuzzy pass changes none of
    // them.
    const QStringList exactMarks = marks();
    const TImportCounts exactCounts = import.Counts();

    import.MarkPossibleDuplicates(vendors);
    // The exact rule's marks and counts are as they were.
    QCOMPARE(marks(), exactMarks);
    const TImportCounts counts = import.Counts();
    QCOMPARE(counts.read, exactCounts.read);
    QCOMPARE(counts.fresh, exactCounts.fresh);
    QCOMPARE(counts.duplicates, exactCounts.duplicates);
    QCOMPARE(counts.notLoadable, exactCounts.notLoadable);
    // Only the first "Acme Supplies" matches a stored name exactly; the second copy stays new, as
    // duplicateRule shows.
    QCOMPARE(counts.duplicates, 1);

    QStringList remarks;
    for (const TImportRow &row : import.Rows())
        remarks << row.v_name + " | " + row.Remark();
    // The nameless row sorts first. The exact duplicate has no remark, while the second copy of
    // its name gets one from the fuzzy rule. "Ltd" and "Tes" are not matched: an ending alone, or
    // part of a word, is not enough.
    QCOMPARE(remarks,
             (QStringList{" | No vendor name", "Acme Supplies | ",
                          "Acme Supplies | Possible duplicate of Acme Supplies",
                          "ACME SUPPLIES LTD | Possible duplicate of Acme Supplies",
                          "Brick and Stone Ltd | Possible duplicate of Brick & Stone "
                          "Limited",
                          "cafe noir | Possible duplicate of Café Noir", "Ltd | ", "Tes | "}));
    // Four rows carry a "Possible duplicate" remark, and they are counted apart from the exact
    // duplicates.
    QCOMPARE(counts.possibleDuplicates, 4);
    // The user decides: the rows stay ticked as new vendors.
    for (int i : {2, 3, 4, 5})
        QVERIFY(import.Rows()[size_t(i)].v_add);

    // Loaded as new vendors, they are the vendors' own rows now, nothing to check.
    const TImportSaved saved = import.Save(module);
    // Of 8 rows, 6 are created: the nameless row cannot be loaded and the exact duplicate is
    // unticked.
    QCOMPARE(saved.created, 6);
    for (const TImportRow &row : import.Rows())
        if (row.isLoadable())
            QVERIFY2(row.Remark().isEmpty(), qPrintable(row.v_name));
    // 4 vendors from before plus 6 created gives 10.
    QCOMPARE(f.count("select count(*) from vendors"), 10);
}

void TestVenImport::saveCreatesAndUpdates()
{
    DmFixture f;
    TDmVendor module;
    module.NewVendor();
    module.Vendor.SetVendorName("Existing");
    // Fields the file has no column for, so the test can show that an update keeps them.
    module.Vendor.Data()->FieldByName("v_phone2").SetAsString("keep-2");
    module.Vendor.Data()->FieldByName("v_contact_name2").SetAsString("keep-contact");
    module.SaveVendor();
    const qint64 existing = module.Vendor.VendorId();

    QTemporaryDir dir;
    TVendorImport import;
    import.ImportCsv(writeFile(dir, "Existing,New Contact,1 Road,,,,,0111,0222\n"
                                    "Fresh Supplies,Bob,2 Lane,Town,,,,0333," +
                                        QByteArray(40, '9') + "\n"));
    import.MarkDuplicates(module.ListVendors());
    QVERIFY(import.Rows()[0].isDuplicate());
    import.SetAdd(0, true); // "Update Vendor"
    const TImportSaved saved = import.Save(module);
    QCOMPARE(saved.created, 1);
    QCOMPARE(saved.updated, 1);
    QVERIFY(!saved.cancelled);
    QCOMPARE(f.count("select count(*) from vendors"), 2);
    // After a save, every vendor's v_cfacs_code holds its own id as text.
    QCOMPARE(f.count("select count(*) from vendors where v_cfacs_code = cast(v_id as varchar(20))"),
             2);
    TSimpleData q(&DM->DB, &module.TMain);
    q.Prepare("select v_contact_name1, v_phone1, v_phone2, v_contact_name2, v_address "
              "from vendors where v_id = :1",
              {existing}, {"n"});
    q.Execute();
    // Contact 1 and phone 1 come from the file.
    QCOMPARE(q.Field(0).AsString(), QStringLiteral("New Contact"));
    QCOMPARE(q.Field(1).AsString(), QStringLiteral("0111"));
    // Phone 2 and contact 2 keep the values saved before the import.
    QCOMPARE(q.Field(2).AsString(), QStringLiteral("keep-2"));
    QCOMPARE(q.Field(3).AsString(), QStringLiteral("keep-contact"));
    // The address is stored as AddressOf joins it: the empty address lines still add their line
    // breaks.
    QCOMPARE(q.Field(4).AsString(), QStringLiteral("1 Road\r\n\r\n\r\n\r\n"));
    // The 40-character fax is stored as 30 characters.
    QCOMPARE(f.count("select char_length(v_fax1) from vendors where v_name = 'Fresh Supplies'"),
             30);

    // A second save updates the vendors just made instead of making them again.
    const TImportSaved again = import.Save(module);
    QCOMPARE(again.created, 0);
    QCOMPARE(again.updated, 2);
    QCOMPARE(f.count("select count(*) from vendors"), 2);
}

void TestVenImport::notLoadableRows_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("reason"); // empty: loadable
    QTest::newRow("empty name") << QByteArray() << "No vendor name";
    QTest::newRow("blanks only") << QByteArray("   ") << "No vendor name";
    // Exactly 50 characters is still loadable; 51 is not.
    QTest::newRow("as long as the column") << QByteArray(50, 'N') << "";
    QTest::newRow("one character more")
        << QByteArray(51, 'N') << "Vendor name longer than 50 characters";
    QTest::newRow("longer than the preview keeps")
        << QByteArray(300, 'N') << "Vendor name longer than 50 characters";
    // The limit counts characters, not bytes: 50 accented letters take 100 bytes in UTF-8 and
    // still load.
    QTest::newRow("50 letters that take 100 bytes") << QString(50, QChar(0x00E9)).toUtf8() << "";
}

// Rows the database would refuse are unticked with their reason before Save, and
// stay so whatever is ticked; the rest load.
void TestVenImport::notLoadableRows()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, reason);
    DmFixture f;
    TDmVendor module;
    QCOMPARE(module.Vendor.NameSize(), 50);
    QTemporaryDir dir;
    TVendorImport import;
    import.ImportCsv(writeFile(dir, "Alpha\r\n\"" + name + "\",Contact\r\n"));
    import.MarkNotLoadable(module.Vendor.NameSize());
    import.MarkDuplicates(module.ListVendors());
    // Rows are kept in name order, so the row under test is whichever of the two is not Alpha.
    const int row = import.Rows()[0].v_name == "Alpha" ? 1 : 0;
    QCOMPARE(import.Rows()[size_t(row)].v_reason, reason);
    // v_line is the line of the file the row came from, counted from 1.
    QCOMPARE(import.Rows()[size_t(row)].v_line, 2);
    QCOMPARE(import.Rows()[size_t(row)].v_add, reason.isEmpty());
    const TImportCounts counts = import.Counts();
    QCOMPARE(counts.read, 2);
    QCOMPARE(counts.fresh, reason.isEmpty() ? 2 : 1);
    QCOMPARE(counts.duplicates, 0);
    QCOMPARE(counts.notLoadable, reason.isEmpty() ? 0 : 1);
    import.SetAll(true);
    import.SetAdd(row, true);
    // Neither SetAll nor SetAdd can tick a row that has a reason; it stays unticked.
    QCOMPARE(import.Rows()[size_t(row)].v_add, reason.isEmpty());
    QCOMPARE(import.TickedCount(), reason.isEmpty() ? 2 : 1);
    const TImportSaved saved = import.Save(module);
    QCOMPARE(saved.created, reason.isEmpty() ? 2 : 1);
    QCOMPARE(f.count("select count(*) from vendors"), reason.isEmpty() ? 2 : 1);
    // Alpha is created in every case, so one refused row does not stop the others.
    QCOMPARE(f.count("select count(*) from vendors where v_name = 'Alpha'"), 1);
}

void TestVenImport::rowsWithMoreFieldsThanAVendorHas_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("reason"); // empty: loadable
    // Nine fields: as many as a vendor has.
    const QByteArray nine = "Beta,Ann,1 High St,Town,,,,0111,0222";
    QTest::newRow("nine fields") << nine << "";
    // Empty or blank fields after the ninth do not count; here five more are added, one holding a
    // single space.
    QTest::newRow("nine fields and empty ones after them") << nine + ",,, ,"
                                                           << "";
    QTest::newRow("ten fields") << nine + ",Extra"
                                << "10 fields where a vendor has 9: the last 1 would be lost";
    QTest::newRow("fourteen fields") << nine + ",a,b,c,d,e"
                                     << "14 fields where a vendor has 9: the last 5 would be lost";
    // Counting stops at the last non-empty field: 9 plus an empty one plus the quoted one gives
    // 11, so 2 would be lost.
    QTest::newRow("a field after empty ones")
        << nine + ",,\"quoted, with a comma\""
        << "11 fields where a vendor has 9: the last 2 would be lost";
}

// A line with more fields than a vendor has would lose the rest without a word: like a
// name the database would refuse, it is marked with the reason and is not loaded.
void TestVenImport::rowsWithMoreFieldsThanAVendorHas()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, reason);
    DmFixture f;
    TDmVendor module;
    QTemporaryDir dir;
    TVendorImport import;
    import.ImportCsv(writeFile(dir, "Alpha\r\n" + line + "\r\n"));
    import.MarkNotLoadable(module.Vendor.NameSize());
    import.MarkDuplicates(module.ListVendors());
    QCOMPARE(import.Count(), 2);
    // "Alpha" sorts before "Beta", so Beta is at index 1.
    const TImportRow &row = import.Rows()[1];
    QCOMPARE(row.v_name, QStringLiteral("Beta"));
    QCOMPARE(row.v_reason, reason);
    QCOMPARE(row.v_add, reason.isEmpty());
    QCOMPARE(import.Counts().notLoadable, reason.isEmpty() ? 0 : 1);
    import.SetAll(true);
    const TImportSaved saved = import.Save(module);
    QCOMPARE(saved.created, reason.isEmpty() ? 2 : 1);
    QCOMPARE(f.count("select count(*) from vendors where v_name = 'Beta'"),
             reason.isEmpty() ? 1 : 0);
}

void TestVenImport::failedSaveCommitsNothingAndNamesTheRow()
{
    DmFixture f;
    TDmVendor module;
    QTemporaryDir dir;
    TVendorImport import;
    // Not marked first: the database is left to refuse the long name.
    import.ImportCsv(writeFile(dir, QByteArray(60, 'Z') + "\nAlpha\n"));
    import.MarkDuplicates(module.ListVendors());
    try {
        import.Save(module);
        QFAIL("the long name was saved");
    } catch (const TImportRowRefused &e) {
        QCOMPARE(e.Row(), 1);
        QVERIFY2(e.message().startsWith("Vendor \"" + QString(60, u'Z') +
                                        "\" (row 2 of the preview, line 1 of the file) was "
                                        "refused by the database:\n"),
                 qPrintable(e.message()));
        // The database's own error text is part of the message.
        QVERIFY2(e.message().contains("string right truncation"), qPrintable(e.message()));
        QVERIFY(e.message().endsWith("\nNothing has been saved."));
    }
    QCOMPARE(f.count("select count(*) from vendors"), 0);
    // A later save on the same module still adds nothing, so the failed import left no pending
    // insert behind it.
    module.SaveVendor(); // a later save commits nothing of it
    QCOMPARE(f.count("select count(*) from vendors"), 0);
}

// The connection goes during the load: that is what the application is told (and then
// says in words), not that the database refused the first row.
void TestVenImport::lostConnectionIsNoFaultOfTheRow()
{
    DmFixture f;
    TDmVendor module;
    QTemporaryDir dir;
    TVendorImport import;
    import.ImportCsv(writeFile(dir, "Alpha\nBeta\n"));
    import.MarkDuplicates(module.ListVendors());
    // The connection is ended after the preview is marked and before Save begins.
    endDataModuleConnection(f);
    try {
        import.Save(module);
        QFAIL("the import saved without a connection");
    } catch (const fb::ConnectionLost &) {
    } catch (const Failure &e) {
        // Any other Failure means the lost connection was reported as something else.
        QFAIL(qPrintable("not told as a lost connection: " + e.message()));
    }
    QCOMPARE(f.count("select count(*) from vendors"), 0);
}

void TestVenImport::stoppedSaveCommitsNothing()
{
    DmFixture f;
    TDmVendor module;
    QTemporaryDir dir;
    TVendorImport import;
    import.ImportCsv(writeFile(dir, "Alpha\nBeta\nGamma\n"));
    import.MarkDuplicates(module.ListVendors());
    QList<std::pair<int, int>> calls;
    // The callback runs after each row is written, with the number written and the total.
    // Returning false after the second row stops the save: it returns cancelled instead of
    // throwing.
    const TImportSaved saved = import.Save(module, [&calls](int written, int total) {
        calls.append({written, total});
        return written < 2;
    });
    QVERIFY(saved.cancelled);
    QCOMPARE(saved.created, 0);
    // The callback was called for rows 1 and 2 of 3, and the third row was never written.
    QCOMPARE(calls, (QList<std::pair<int, int>>{{1, 3}, {2, 3}}));
    QCOMPARE(f.count("select count(*) from vendors"), 0);
    // The rows are still new ones: the next save makes all three.
    QVERIFY(!import.Rows()[0].isDuplicate());
    QCOMPARE(import.Save(module).created, 3);
    QCOMPARE(f.count("select count(*) from vendors"), 3);
}

// "Update Vendor" for a vendor another workstation deleted after the file was read:
// refused by name, nothing imported, no new vendor made in its place.
void TestVenImport::updatedVendorDeletedMeanwhile()
{
    DmFixture f;
    // Inserted straight into the table, so the vendor exists before the file is read and matches
    // its second line.
    exec(f, "insert into vendors (v_id, v_name) values (7, 'Acme Ltd')");
    TDmVendor module;
    QTemporaryDir dir;
    TVendorImport import;
    import.ImportCsv(writeFile(dir, "Alpha\nAcme Ltd,New Contact\n"));
    import.MarkDuplicates(module.ListVendors());
    for (int i = 0; i < import.Count(); ++i)
        if (import.Rows()[size_t(i)].isDuplicate())
            import.SetAdd(i, true); // "Update Vendor"
    // Deleted after MarkDuplicates, so the row still refers to id 7 when Save runs.
    exec(f, "delete from vendors where v_id = 7");
    // Two attempts show that the refusal repeats and that the first one leaves nothing behind,
    // neither a vendor made in its place nor a changed row.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            import.Save(module);
            QFAIL("the import saved a vendor that is gone");
        } catch (const TImportRowRefused &e) {
            // "Acme Ltd" sorts before "Alpha", so it is row 0 and row 1 of the preview in the
            // message.
            QCOMPARE(e.Row(), 0);
            QCOMPARE(e.message(),
                     QStringLiteral("Vendor \"Acme Ltd\" (row 1 of the preview, line 2 of the "
                                    "file) is no longer in the database: another workstation "
                                    "deleted it after the file was read.\nNothing has been "
                                    "saved."));
        }
        QCOMPARE(f.count("select count(*) from vendors"), 0);
    }
}

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestVenImport)
#include "tst_venimport.moc"
