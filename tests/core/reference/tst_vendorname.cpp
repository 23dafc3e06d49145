// Vendor names folded for the near-duplicate check: the pairs a person would take for
// one supplier fold alike, and names that only look alike to a careless rule do not.

#include "reference/VendorName.h"

#include <QTest>

// Runs table-driven Qt tests against the vendorname functions. pairs_data and folded_data each
// register named rows. QTest then calls pairs or folded once per row, and QFETCH pulls that row's
// columns. pairs asks PossibleDuplicate for a verdict in both argument orders. folded compares
// Fold's output exactly and checks the text PossibleDuplicateText builds.
class TestVendorName : public QObject {
    Q_OBJECT

private slots:
    void pairs_data();
    void pairs();
    void folded_data();
    void folded();
};

void TestVendorName::pairs_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    // The expected verdict for the pair. pairs checks it both ways round, so each row also pins
    // down symmetry.
    QTest::addColumn<bool>("match");

    // Written another way: the same supplier.
    QTest::newRow("letter case") << "Acme Supplies"
                                 << "ACME SUPPLIES" << true;
    QTest::newRow("accents") << "Café Crème Ltd"
                             << "Cafe Creme Ltd" << true;
    QTest::newRow("accents and case") << "ÉCOLE DES BEAUX-ARTS"
                                      << "ecole des beaux arts" << true;
    QTest::newRow("sharp s") << "Straße Bau"
                             << "Strasse Bau" << true;
    QTest::newRow("o with stroke") << "Søren Trading"
                                   << "Soren Trading" << true;
    QTest::newRow("Ltd against Limited") << "Brick & Stone Ltd"
                                         << "Brick & Stone Limited" << true;
    QTest::newRow("Ltd. with its full stop") << "Acme Ltd."
                                             << "Acme Limited" << true;
    QTest::newRow("ending left off") << "Cobalt Office Ltd"
                                     << "Cobalt Office" << true;
    QTest::newRow("plc") << "Northern Rail PLC"
                         << "Northern Rail" << true;
    QTest::newRow("& against and") << "Smith & Jones"
                                   << "Smith and Jones" << true;
    QTest::newRow("& without spaces") << "Smith&Jones"
                                      << "SMITH AND JONES" << true;
    QTest::newRow("Co against Company") << "Harper Co"
                                        << "Harper Company" << true;
    QTest::newRow("& Co Ltd") << "Harper & Co Ltd"
                              << "Harper" << true;
    QTest::newRow("and Company Limited") << "Harper and Company Limited"
                                         << "Harper & Co." << true;
    QTest::newRow("punctuation") << "O'Brien-Watts, J."
                                 << "OBrien Watts J" << true;
    QTest::newRow("initials") << "B.T. Supplies"
                              << "BT Supplies" << true;
    // All spaces fold away, not just repeated ones, so "Blue Sky" and "BlueSky" both reduce to
    // "bluesky" once "Ltd" and "Limited" are dropped.
    QTest::newRow("spaces") << "  Blue   Sky  Ltd "
                            << "BlueSky Limited" << true;
    QTest::newRow("digits kept") << "3M United Kingdom plc"
                                 << "3m united kingdom" << true;
    QTest::newRow("the same name") << "Acme Supplies"
                                   << "Acme Supplies" << true;
    // Neither name has anything besides an ending. As the folded rows show, such a name keeps its
    // ending: both sides fold to "ltd" and so match.
    QTest::newRow("only an ending, twice") << "Ltd"
                                           << "LTD." << true;

    // Different suppliers, or too little to tell.
    QTest::newRow("Co inside a word") << "Tesco"
                                      << "Tes" << false;
    QTest::newRow("Co starting a word") << "Cobalt Office"
                                        << "balt Office" << false;
    QTest::newRow("Co-op is not an ending") << "Midlands Co-operative"
                                            << "Midlands operative" << false;
    QTest::newRow("Ltd inside a word") << "Ltdx Trading"
                                       << "x Trading" << false;
    QTest::newRow("and inside a word") << "Sandhurst Ltd"
                                       << "Shurst Ltd" << false;
    // "and" vanishes only as part of an "and Co" ending. Elsewhere "&" becomes "and", so "Smith
    // and Sons" folds to "smithandsons".
    QTest::newRow("and not before Co") << "Smith and Sons"
                                       << "Smith Sons" << false;
    QTest::newRow("another word") << "Acme Supplies"
                                  << "Acme Supply" << false;
    QTest::newRow("numbers differ") << "Unit 7 Motors"
                                    << "Unit 1 Motors" << false;
    // Two empty folds are equal text, yet must not count as a duplicate. An empty fold never
    // matches anything.
    QTest::newRow("both empty") << ""
                                << "" << false;
    QTest::newRow("one empty") << ""
                               << "Ltd" << false;
    // Punctuation is dropped, so both sides fold to empty and fall under the empty rule.
    QTest::newRow("only punctuation") << "---"
                                      << "..." << false;
    // "Ltd" alone keeps its ending and folds to "ltd", while "Acme Ltd" folds to "acme", so they
    // differ.
    QTest::newRow("only an ending against a name") << "Ltd"
                                                   << "Acme Ltd" << false;
    QTest::newRow("only endings against nothing") << "& Co Ltd"
                                                  << "" << false;
    // With nothing else to strip against, "Limited" folds to "limited" and "Ltd" to "ltd". The
    // endings are not mapped to one form here.
    QTest::newRow("Limited alone against Ltd alone") << "Limited"
                                                     << "Ltd" << false;
}

void TestVendorName::pairs()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, match);

    // Calling in both orders catches a check that only strips or compares one side.
    QCOMPARE(vendorname::PossibleDuplicate(a, b), match);
    QCOMPARE(vendorname::PossibleDuplicate(b, a), match);
}

void TestVendorName::folded_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folded");

    QTest::newRow("plain") << "Acme Supplies"
                           << "acmesupplies";
    // The "&" belongs to the "& Co." ending and goes with it, leaving only "harper".
    QTest::newRow("endings") << "Harper & Co. Ltd"
                             << "harper";
    QTest::newRow("& inside") << "Brick & Stone Ltd"
                              << "brickandstone";
    // The "ﬁ" ligature is expanded into two letters before comparing.
    QTest::newRow("ligature") << "ﬁne Foods"
                              << "finefoods";
    QTest::newRow("only an ending") << "Limited"
                                    << "limited";
    // A name made only of endings is kept whole, with "&" spelled as "and", so it does not fold to
    // empty.
    QTest::newRow("only endings") << "& Co Ltd"
                                  << "andcoltd";
    QTest::newRow("empty") << ""
                           << "";
    // Blank input folds to empty, the same as the empty row.
    QTest::newRow("blank") << "   "
                           << "";
}

void TestVendorName::folded()
{
    QFETCH(QString, name);
    QFETCH(QString, folded);
    QCOMPARE(vendorname::Fold(name), folded);
    // The message carries the name as given, unfolded, after a fixed prefix.
    QCOMPARE(vendorname::PossibleDuplicateText(name),
             QStringLiteral("Possible duplicate of ") + name);
}

// Runs without a display, since only string functions are tested.
QTEST_GUILESS_MAIN(TestVendorName)
#include "tst_vendorname.moc"
