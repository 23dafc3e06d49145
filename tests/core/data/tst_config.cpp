/*
 * Tests the workstation configuration reached through Config(): keys kept in the [Setup] section
 * of an ini file, the defaults for missing or malformed values, saving and restoring window
 * placement, file and folder modes, the choice of folder, and the probes for a locked file and for
 * an engine in the program folder. init gives each test a fresh temporary tree, points
 * TAVERMOSS_CONFIG_DIR into it and resets the configuration, so the next Config() opens its file
 * there. cleanup undoes both. Writes are proven by reading the bytes on disk with valueOnDisk, and
 * FakeWindow counts what the configuration asks of the window.
 */
#include "data/cConfig.h"
#include "support/ScriptedSeam.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Records what the configuration asks of the main window.
class FakeWindow : public IWindowGeometry {
public:
    QRect FGeometry;
    // Counts centreOnScreen calls, while FPlaced counts setGeometry calls, so a test can tell a
    // restore from a centring.
    int FCentred = 0;
    int FPlaced = 0;

    QRect geometry() const override { return FGeometry; }
    void setGeometry(const QRect &rect) override
    {
        FGeometry = rect;
        ++FPlaced;
    }
    void centreOnScreen() override { ++FCentred; }
};

mode_t modeOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return mode_t(-1);
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type. A
    // failed stat gives mode_t(-1), which never equals a real mode such as 0600.
    return st.st_mode & 07777;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The value of key as it stands in the file on disk (QSettings shares unsaved changes
// between its objects in one process, so only the bytes prove a write reached the file).
QByteArray valueOnDisk(const QString &path, const QByteArray &key)
{
    // Only lines under a [Setup] header count, and any other header ends the section. The key must
    // sit at the start of the line with '=' right after it, and the rest of the line is returned
    // untrimmed. For example, "DBPort=3051" gives "3051", but "DBPort = 3051" gives "<missing>".
    bool inSetup = false;
    const QList<QByteArray> lines = readAll(path).split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith('['))
            inSetup = line.trimmed() == "[Setup]";
        else if (inSetup && line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    }
    return "<missing>";
}

void writeFile(const QString &path, const QByteArray &content, QIODevice::OpenMode mode)
{
    QFile file(path);
    // A failed QVERIFY here returns from this helper only. The test goes on, but QTest has already
    // marked it failed.
    QVERIFY(file.open(QIODevice::WriteOnly | mode));
    QCOMPARE(file.write(content), content.size());
}

} // namespace

class TestConfig : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void buildConnectionString_data();
    void buildConnectionString();
    void databaseName_data();
    void databaseName();
    void integerKeys_data();
    void integerKeys();
    void textDefaults();
    void autoPrint_data();
    void autoPrint();
    void writesReachFileAtOnce();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void handEditedFile();
    void otherProcessKeysSurvive();
    void saveWindow_data();
    void saveWindow();
    void restoreWindow_data();
    void restoreWindow();
    void missingOrUnreadableFile_data();
    void missingOrUnreadableFile();
    void writeFailureIsTold_data();
    void writeFailureIsTold();
    void privateModes();
    void looseFileIsTightened();
    void defaultFolder();
    void isFileLocked_data();
    void isFileLocked();
    void isClientServer_data();
    void isClientServer();
    void programFolder();

private:
    QString configDir() const { return FTemp->filePath(QStringLiteral("home/conf/Tavermoss")); }
    QString iniPath() const { return configDir() + QStringLiteral("/Tavermoss.ini"); }

    std::unique_ptr<QTemporaryDir> FTemp;
};

void TestConfig::init()
{
    // A new temporary tree for each test, so no file or mode from an earlier test carries over.
    FTemp = std::make_unique<QTemporaryDir>();
    QVERIFY(FTemp->isValid());
    // The variable is set before the reset, so the configuration opened afterwards uses the
    // temporary folder. That folder is not made here, because the tests expect the configuration
    // to make it.
    qputenv("TAVERMOSS_CONFIG_DIR", QFile::encodeName(configDir()));
    resetConfigForTests();
    setProgramFolderForTests(FTemp->filePath(QStringLiteral("bin")));
    // The program folder exists but is empty, and isClientServer relies on this to begin from
    // client-server.
    QVERIFY(QDir().mkpath(FTemp->filePath(QStringLiteral("bin"))));
}

void TestConfig::cleanup()
{
    // The configuration is reset before the tree is deleted, so no open configuration is left
    // pointing at removed files.
    resetConfigForTests();
    setProgramFolderForTests({});
    qunsetenv("TAVERMOSS_CONFIG_DIR");
    FTemp.reset();
}

// The default port 3050 is left out of the string, and any other port goes after the host as
// host/port before the alias.
void TestConfig::buildConnectionString_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("expected");

    QTest::newRow("default port") << "dbhost"
                                  << "tavlive" << 3050 << "dbhost:tavlive";
    QTest::newRow("other port") << "dbhost"
                                << "tavlive" << 3051 << "dbhost/3051:tavlive";
    QTest::newRow("address") << "192.168.1.20"
                             << "tavtest" << 3050 << "192.168.1.20:tavtest";
    QTest::newRow("address, other port") << "192.168.1.20"
                                         << "tavtest" << 13050 << "192.168.1.20/13050:tavtest";
}

void TestConfig::buildConnectionString()
{
    QFETCH(QString, host);
    QFETCH(QString, alias);
    QFETCH(int, port);
    QFETCH(QString, expected);
    QCOMPARE(TSPConfig::BuildConnectionString(host, alias, port), expected);
}

// Local means libEngine12.so is present in the program folder. Then the database name is the path
// alone, and the alias and port are ignored.
void TestConfig::databaseName_data()
{
    QTest::addColumn<bool>("local");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("expected");

    QTest::newRow("local ignores server keys") << true << "3051"
                                               << "dbhost";
    QTest::newRow("server, default port") << false << "3050"
                                          << "dbhost:tavlive";
    // An empty port reads as the default 3050, so it is left out of the name.
    QTest::newRow("server, port missing") << false << ""
                                          << "dbhost:tavlive";
    QTest::newRow("server, other port") << false << "3051"
                                        << "dbhost/3051:tavlive";
}

void TestConfig::databaseName()
{
    QFETCH(bool, local);
    QFETCH(QString, port);
    QFETCH(QString, expected);

    if (local)
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), ProgramFolder() + "libEngine12.so"));
    Config().SetDBPath(QStringLiteral("dbhost"));
    Config().SetDBAlias(QStringLiteral("tavlive"));
    Config().WriteSetting(QStringLiteral("DBPort"), port);
    QCOMPARE(Config().DatabaseName(), expected);
}

// The whole text, once trimmed, must be a decimal int, or the getter gives its default: 3050 for
// DBPort and 0 for the others. "3051x" gives 3050, " 3052 " gives 3052, and 99999999999 overflows
// int and gives 0.
void TestConfig::integerKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("expected");

    QTest::newRow("port missing") << "DBPort"
                                  << "<missing>" << 3050;
    QTest::newRow("port empty") << "DBPort"
                                << "" << 3050;
    QTest::newRow("port not a number") << "DBPort"
                                       << "abc" << 3050;
    QTest::newRow("port with trailing text") << "DBPort"
                                             << "3051x" << 3050;
    QTest::newRow("port stored") << "DBPort"
                                 << "3051" << 3051;
    QTest::newRow("port padded") << "DBPort"
                                 << " 3052 " << 3052;
    QTest::newRow("width missing") << "Width"
                                   << "<missing>" << 0;
    QTest::newRow("width not a number") << "Width"
                                        << "wide" << 0;
    QTest::newRow("width stored") << "Width"
                                  << "1024" << 1024;
    QTest::newRow("height stored") << "Height"
                                   << "768" << 768;
    QTest::newRow("left negative") << "Left"
                                   << "-1280" << -1280;
    QTest::newRow("top beyond int") << "Top"
                                    << "99999999999" << 0;
}

void TestConfig::integerKeys()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(int, expected);

    // "<missing>" marks a row whose key is never written.
    if (stored != u"<missing>")
        Config().WriteSetting(key, stored);
    // Tables of member pointers let one test body cover all five keys.
    const QHash<QString, int (TSPConfig::*)() const> getters = {{"DBPort", &TSPConfig::DBPort},
                                                                {"Width", &TSPConfig::Width},
                                                                {"Height", &TSPConfig::Height},
                                                                {"Left", &TSPConfig::Left},
                                                                {"Top", &TSPConfig::Top}};
    QCOMPARE((Config().*getters.value(key))(), expected);

    // The setters store decimal text that the getters read back.
    const QHash<QString, void (TSPConfig::*)(int)> setters = {{"DBPort", &TSPConfig::SetDBPort},
                                                              {"Width", &TSPConfig::SetWidth},
                                                              {"Height", &TSPConfig::SetHeight},
                                                              {"Left", &TSPConfig::SetLeft},
                                                              {"Top", &TSPConfig::SetTop}};
    (Config().*setters.value(key))(-77);
    // A negative value is stored as plain decimal text for every key and read back unchanged.
    QCOMPARE(Config().ReadSetting(key), QStringLiteral("-77"));
    QCOMPARE((Config().*getters.value(key))(), -77);
}

// An empty stored user counts as unset, so DBUser falls back to SYSDBA again. The other text keys
// default to empty.
void TestConfig::textDefaults()
{
    QCOMPARE(Config().DBPath(), QString());
    QCOMPARE(Config().DBAlias(), QString());
    QCOMPARE(Config().DBUser(), QStringLiteral("SYSDBA"));
    QCOMPARE(Config().DBPassword(), QString());
    QCOMPARE(Config().LastLogin(), QString());
    QCOMPARE(Config().InitialPassword(), QString());
    QCOMPARE(Config().ReadSetting(QStringLiteral("NoSuchKey")), QString());

    Config().SetDBUser(QStringLiteral("TAVAPP"));
    QCOMPARE(Config().DBUser(), QStringLiteral("TAVAPP"));
    Config().SetDBUser(QString());
    QCOMPARE(Config().DBUser(), QStringLiteral("SYSDBA"));
}

void TestConfig::autoPrint_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("expected");

    // Only the exact text "1" means true, so "true", "2" and "T" all read as false.
    QTest::newRow("missing") << "<missing>" << false;
    QTest::newRow("one") << "1" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("true") << "true" << false;
    QTest::newRow("two") << "2" << false;
    QTest::newRow("T") << "T" << false;
}

void TestConfig::autoPrint()
{
    QFETCH(QString, stored);
    QFETCH(bool, expected);

    if (stored != u"<missing>")
        Config().WriteSetting(QStringLiteral("AutoPrint"), stored);
    QCOMPARE(Config().AutoPrint(), expected);

    Config().SetAutoPrint(true);
    QCOMPARE(valueOnDisk(iniPath(), "AutoPrint"), QByteArray("1"));
    QVERIFY(Config().AutoPrint());
    Config().SetAutoPrint(false);
    // Switching off writes an empty value and does not remove the key, which is why the result is
    // empty rather than "<missing>".
    QCOMPARE(valueOnDisk(iniPath(), "AutoPrint"), QByteArray());
    QVERIFY(!Config().AutoPrint());

    // A later run reads the same choice.
    Config().SetAutoPrint(true);
    // The reset stands for a later run, which must read the choice back from the file.
    resetConfigForTests();
    QVERIFY(Config().AutoPrint());
}

// No Flush is called, so each setter must write the file itself. The last check shows that a later
// write keeps the keys written before it.
void TestConfig::writesReachFileAtOnce()
{
    Config().SetDBPath(QStringLiteral("/srv/tavermoss/live.fdb"));
    QCOMPARE(valueOnDisk(iniPath(), "DBPath"), QByteArray("/srv/tavermoss/live.fdb"));
    Config().SetDBPort(3051);
    QCOMPARE(valueOnDisk(iniPath(), "DBPort"), QByteArray("3051"));
    Config().SetLastLogin(QStringLiteral("Super"));
    QCOMPARE(valueOnDisk(iniPath(), "LastLogin"), QByteArray("Super"));
    QCOMPARE(valueOnDisk(iniPath(), "DBPath"), QByteArray("/srv/tavermoss/live.fdb"));
}

void TestConfig::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");

    // The rows hold text that an ini file or QSettings treats as special, such as commas, a
    // leading @, '=', ';', '#', brackets, quotes, backslashes, outer spaces and line breaks. Each
    // must come back exactly as it was written.
    QTest::newRow("path") << "/srv/tavermoss/live.fdb";
    QTest::newRow("comma") << "/data/a,b.fdb";
    QTest::newRow("leading at sign") << "@Variant(x)";
    QTest::newRow("non-ASCII") << "Zoë £ Łódź ✓";
    QTest::newRow("ini punctuation") << "a=b;c#d [e]";
    QTest::newRow("surrounding spaces") << "  padded  ";
    QTest::newRow("backslashes and quotes") << "C:\\db\\x.fdb \"q\" 'r'";
    QTest::newRow("line break") << "first\nsecond";
}

void TestConfig::valuesRoundTrip()
{
    QFETCH(QString, value);

    Config().SetDBPassword(value);
    // Dropping the in-memory configuration makes the next read come from the file.
    resetConfigForTests();
    // Another section appended by hand changes the file, so the next opening parses it
    // rather than reuse what this process already holds.
    writeFile(iniPath(), "\n[Other]\nKey=1\n", QIODevice::Append);
    QCOMPARE(Config().DBPassword(), value);
}

void TestConfig::handEditedFile()
{
    QVERIFY(QDir().mkpath(configDir()));
    // The file is written the way a person might write it by hand. Spaces around '=' are accepted,
    // and a comma does not split the path.
    writeFile(iniPath(), "[Setup]\nDBPath=/data/a,b.fdb\nDBPort = 3051\nAutoPrint=1\n",
              QIODevice::Truncate);
    QCOMPARE(Config().DBPath(), QStringLiteral("/data/a,b.fdb"));
    QCOMPARE(Config().DBPort(), 3051);
    QVERIFY(Config().AutoPrint());
}

// Two processes of the same user share the file; a write of one key must not undo a key
// that the other wrote meanwhile.
void TestConfig::otherProcessKeysSurvive()
{
    // Another process is stood in for by editing the file directly between two writes of this one.
    Config().SetDBPath(QStringLiteral("mine"));
    QByteArray content = readAll(iniPath());
    QVERIFY(content.contains("DBPath=mine"));
    content.replace("DBPath=mine", "DBPath=mine\nLastLogin=theirs");
    writeFile(iniPath(), content, QIODevice::Truncate);

    Config().SetDBAlias(QStringLiteral("tavlive"));
    // The write of DBAlias keeps LastLogin, so writing one key merges with what is on disk rather
    // than replacing the file with memory.
    QCOMPARE(valueOnDisk(iniPath(), "LastLogin"), QByteArray("theirs"));
    QCOMPARE(valueOnDisk(iniPath(), "DBAlias"), QByteArray("tavlive"));
    // Reads also see the other process's value.
    QCOMPARE(Config().LastLogin(), QStringLiteral("theirs"));
}

void TestConfig::saveWindow_data()
{
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("written");

    // A negative position is saved, as on a monitor left of the primary. A size with zero width or
    // height, or an invalid rect, is not saved at all.
    QTest::newRow("normal") << QRect(10, 20, 800, 600) << true;
    QTest::newRow("on a left-hand monitor") << QRect(-1600, -50, 1024, 700) << true;
    QTest::newRow("minimised, no size") << QRect(0, 0, 0, 0) << false;
    QTest::newRow("no width") << QRect(10, 20, 0, 600) << false;
    QTest::newRow("no height") << QRect(10, 20, 800, 0) << false;
    QTest::newRow("invalid") << QRect() << false;
}

void TestConfig::saveWindow()
{
    QFETCH(QRect, geometry);
    QFETCH(bool, written);

    // Earlier values are stored first, so the rows that must not be written can show the old
    // values are still there.
    const QRect previous(1, 2, 300, 400);
    Config().SetWidth(previous.width());
    Config().SetHeight(previous.height());
    Config().SetLeft(previous.left());
    Config().SetTop(previous.top());
    const QByteArray before = readAll(iniPath());

    FakeWindow window;
    window.FGeometry = geometry;
    Config().SaveWindow(window);

    const QRect expected = written ? geometry : previous;
    QCOMPARE(valueOnDisk(iniPath(), "Width").toInt(), expected.width());
    QCOMPARE(valueOnDisk(iniPath(), "Height").toInt(), expected.height());
    QCOMPARE(valueOnDisk(iniPath(), "Left").toInt(), expected.left());
    QCOMPARE(valueOnDisk(iniPath(), "Top").toInt(), expected.top());
    if (!written)
        QCOMPARE(readAll(iniPath()), before);
    // Saving only reads the window and never moves or centres it.
    QCOMPARE(window.FPlaced + window.FCentred, 0);
}

void TestConfig::restoreWindow_data()
{
    QTest::addColumn<QStringList>("stored"); // Width, Height, Left, Top; "-" for missing
    QTest::addColumn<bool>("centred");
    QTest::addColumn<QRect>("expected");

    // A width or height that is missing, zero, negative or not a number gives a centred window at
    // its designed geometry. A missing position alone places the window at 0,0 with the stored
    // size.
    QTest::newRow("never saved") << QStringList{"-", "-", "-", "-"} << true << QRect();
    QTest::newRow("stored") << QStringList{"800", "600", "10", "20"} << false
                            << QRect(10, 20, 800, 600);
    QTest::newRow("negative position")
        << QStringList{"1024", "700", "-1600", "-50"} << false << QRect(-1600, -50, 1024, 700);
    QTest::newRow("position missing")
        << QStringList{"800", "600", "-", "-"} << false << QRect(0, 0, 800, 600);
    QTest::newRow("zero width") << QStringList{"0", "600", "10", "20"} << true << QRect();
    QTest::newRow("negative height") << QStringList{"800", "-1", "10", "20"} << true << QRect();
    QTest::newRow("width not a number")
        << QStringList{"wide", "600", "10", "20"} << true << QRect();
}

void TestConfig::restoreWindow()
{
    QFETCH(QStringList, stored);
    QFETCH(bool, centred);
    QFETCH(QRect, expected);

    const QStringList keys = {"Width", "Height", "Left", "Top"};
    for (int i = 0; i < keys.size(); ++i) {
        if (stored.at(i) != u"-")
            Config().WriteSetting(keys.at(i), stored.at(i));
    }
    FakeWindow window;
    // The designed geometry, which a centred window must keep unchanged.
    window.FGeometry = QRect(5, 5, 640, 480); // as designed
    Config().RestoreWindow(window);

    QCOMPARE(window.FCentred, centred ? 1 : 0);
    QCOMPARE(window.FPlaced, centred ? 0 : 1);
    // Exactly one of the two calls happens, never both.
    QCOMPARE(window.FGeometry, centred ? QRect(5, 5, 640, 480) : expected);
}

void TestConfig::missingOrUnreadableFile_data()
{
    QTest::addColumn<QString>("situation");

    // In every situation, every getter must give its default and no write may fail the caller.
    QTest::newRow("first run, nothing there") << "fresh";
    QTest::newRow("file deleted since the last run") << "deleted";
    // Root reads a file of mode 000 all the same; a folder in the file's place cannot be
    // read by anyone.
    QTest::newRow("folder in place of the file") << "folder";
    QTest::newRow("configuration folder cannot be made") << "blocked";
    QTest::newRow("garbage") << "garbage";
}

void TestConfig::missingOrUnreadableFile()
{
    QFETCH(QString, situation);

    if (situation == u"folder") {
        QVERIFY(QDir().mkpath(iniPath()));
    } else if (situation == u"blocked") {
        // A plain file where the folder "home" should be means the configuration folder can never
        // be made under it.
        writeFile(FTemp->filePath(QStringLiteral("home")), "a file, not a folder",
                  QIODevice::Truncate);
    } else if (situation == u"garbage") {
        QVERIFY(QDir().mkpath(configDir()));
        // Bytes that do not form a usable ini file.
        static const char garbage[] = "\0\xff\xfe[[[=\n\x01=\x02";
        writeFile(iniPath(), QByteArray(garbage, sizeof garbage - 1), QIODevice::Truncate);
    }
    if (situation == u"deleted") {
        // The value is written, then forgotten in memory, then its file deleted, so a later value
        // could only come from a stale copy.
        Config().SetDBPath(QStringLiteral("/srv/x.fdb"));
        resetConfigForTests();
        QVERIFY(QFile::remove(iniPath()));
    }

    QCOMPARE(Config().DBPath(), QString());
    QCOMPARE(Config().DBAlias(), QString());
    QCOMPARE(Config().DBPort(), 3050);
    QCOMPARE(Config().DBUser(), QStringLiteral("SYSDBA"));
    QCOMPARE(Config().DBPassword(), QString());
    QCOMPARE(Config().LastLogin(), QString());
    QVERIFY(!Config().AutoPrint());
    QCOMPARE(Config().Width(), 0);
    QCOMPARE(Config().Height(), 0);

    // Writing must not fail the caller even where the file cannot be written.
    Config().SetLastLogin(QStringLiteral("Super"));
    Config().Flush();
    // Only where the folder can hold a file must the write reach it, and the file must be made
    // with mode 0600.
    if (situation == u"fresh" || situation == u"deleted") {
        QCOMPARE(valueOnDisk(iniPath(), "LastLogin"), QByteArray("Super"));
        QCOMPARE(modeOf(iniPath()), mode_t(0600));
    }
}

void TestConfig::writeFailureIsTold_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("cause");
    // Root writes into a folder of mode 0500 all the same.
    QTest::newRow("read-only folder") << "read-only"
                                      << "the folder is read-only";
    QTest::newRow("folder in place of the file") << "folder"
                                                 << "the file or its folder cannot be written";
}

// The user is told once that the settings did not reach the file (and why), the caller
// goes on with the values in effect, and once the file can be written again the next
// write reaches it without a word.
void TestConfig::writeFailureIsTold()
{
    QFETCH(QString, situation);
    QFETCH(QString, cause);
    // A first successful write makes the file exist, so that making it read-only or replacing it
    // has something to act on.
    Config().SetDBPath(QStringLiteral("/srv/before.fdb"));
    QVERIFY(!Config().WriteFailed());
    if (situation == u"read-only") {
        // Root ignores permission bits, so this row could not fail a write.
        if (::geteuid() == 0)
            QSKIP("Root writes into read-only folders.");
        QVERIFY(QFile::setPermissions(configDir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // The folder keeps read and search rights only, so the file can neither be rewritten nor
        // replaced.
        QVERIFY(QFile::setPermissions(iniPath(), QFileDevice::ReadOwner));
    } else {
        QVERIFY(QFile::remove(iniPath()));
        // A folder where the file was means the file cannot be written or replaced.
        QVERIFY(QDir().mkpath(iniPath()));
    }

    ScriptedSeam seam;
    // The text names the file and the cause, and says the values apply only until the program
    // closes.
    seam.expect(kit::MsgType::Warning,
                QStringLiteral("The settings of this workstation could not be written to %1: "
                               "%2.\nThey apply until Tavermoss is closed and are lost then.")
                    .arg(iniPath(), cause));
    Config().SetDBPath(QStringLiteral("/srv/after.fdb"));
    QVERIFY(seam.allExpectedShown());
    QVERIFY(Config().WriteFailed());
    // The failed write still changes the value in memory, so the caller keeps working with the new
    // path.
    QCOMPARE(Config().DBPath(), QStringLiteral("/srv/after.fdb"));
    // The window placement writes several keys: still the one message.
    FakeWindow window;
    window.FGeometry = QRect(10, 20, 800, 600);
    Config().SaveWindow(window);
    QCOMPARE(seam.shown().size(), size_t(1));

    if (situation == u"read-only") {
        // Write rights are given back, and the other row removes the folder standing in for the
        // file.
        QVERIFY(QFile::setPermissions(
            configDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QVERIFY(QFile::setPermissions(iniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    } else {
        QVERIFY(QDir(iniPath()).removeRecursively());
    }
    // With the file writable again, this write raises no message and clears WriteFailed. It also
    // writes DBPath, which had been held only in memory since the failure.
    Config().SetLastLogin(QStringLiteral("Super"));
    QVERIFY(!Config().WriteFailed());
    QCOMPARE(seam.shown().size(), size_t(1));
    QCOMPARE(valueOnDisk(iniPath(), "LastLogin"), QByteArray("Super"));
    QCOMPARE(valueOnDisk(iniPath(), "DBPath"), QByteArray("/srv/after.fdb"));
}

void TestConfig::privateModes()
{
    // With no umask to help, the modes come from the configuration alone.
    const mode_t previousMask = ::umask(0);
    const QString folder = Config().ConfigFolder();
    Config().SetDBPassword(QStringLiteral("s3cret"));
    const mode_t afterWrite = modeOf(iniPath());
    Config().SetDBUser(QStringLiteral("TAVAPP"));
    Config().Flush();
    const mode_t afterRewrite = modeOf(iniPath());
    const QByteArray passwordOnDisk = valueOnDisk(iniPath(), "DBPassword");
    QVERIFY(QFile::remove(iniPath()));
    Config().SetLastLogin(QStringLiteral("Super"));
    const mode_t afterRecreate = modeOf(iniPath());
    ::umask(previousMask);

    // ConfigFolder ends in a slash, and the file inside it is named Tavermoss.ini.
    QCOMPARE(folder, configDir() + u'/');
    QCOMPARE(Config().ConfigFileName(), iniPath());
    QCOMPARE(modeOf(configDir()), mode_t(0700));
    // The missing parents were made too, just as private.
    QCOMPARE(modeOf(FTemp->filePath(QStringLiteral("home/conf"))), mode_t(0700));
    QCOMPARE(modeOf(FTemp->filePath(QStringLiteral("home"))), mode_t(0700));
    QCOMPARE(afterWrite, mode_t(0600));
    QCOMPARE(afterRewrite, mode_t(0600));
    // Deleted while running, the file comes back with the umask's mode until tightened.
    QCOMPARE(afterRecreate, mode_t(0600));
    QCOMPARE(valueOnDisk(iniPath(), "LastLogin"), QByteArray("Super"));
    QCOMPARE(passwordOnDisk, QByteArray("s3cret"));
}

void TestConfig::looseFileIsTightened()
{
    QVERIFY(QDir().mkpath(configDir()));
    writeFile(iniPath(), "[Setup]\nDBPassword=old\n", QIODevice::Truncate);
    // The file starts readable by group and others.
    QVERIFY(::chmod(QFile::encodeName(iniPath()).constData(), 0644) == 0);

    // Reading alone brings the mode down to 0600, with no write needed.
    QCOMPARE(Config().DBPassword(), QStringLiteral("old"));
    QCOMPARE(modeOf(iniPath()), mode_t(0600));
}

void TestConfig::defaultFolder()
{
    const QByteArray previousXdg = qgetenv("XDG_CONFIG_HOME");
    // Without the override variable, the folder is Tavermoss under XDG_CONFIG_HOME, and asking for
    // it makes it.
    qunsetenv("TAVERMOSS_CONFIG_DIR");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(FTemp->filePath(QStringLiteral("xdg"))));
    const QString folder = Config().ConfigFolder();
    const bool made = QFileInfo(folder).isDir();
    // The variable is restored before the checks, so a failure cannot leave it set for later
    // tests.
    if (previousXdg.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", previousXdg);

    QCOMPARE(folder, FTemp->filePath(QStringLiteral("xdg/Tavermoss/")));
    QVERIFY(made);
}

void TestConfig::isFileLocked_data()
{
    QTest::addColumn<QString>("holder"); // how another open file holds the database
    QTest::addColumn<bool>("locked");

    // Either kind of flock lock counts as locked, while an open file with no lock, or a lock since
    // released, does not.
    QTest::newRow("missing file") << "missing" << false;
    QTest::newRow("not open elsewhere") << "none" << false;
    QTest::newRow("open without a lock") << "open" << false;
    QTest::newRow("exclusive lock") << "exclusive" << true;
    QTest::newRow("shared lock") << "shared" << true;
    QTest::newRow("lock released") << "released" << false;
}

void TestConfig::isFileLocked()
{
    QFETCH(QString, holder);
    QFETCH(bool, locked);

    const QString path = FTemp->filePath(QStringLiteral("tavermoss.fdb"));
    if (holder != u"missing")
        writeFile(path, "database", QIODevice::Truncate);
    // -1 means no descriptor was opened, so there is nothing to close below.
    int fd = -1;
    if (holder != u"missing" && holder != u"none") {
        fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(fd >= 0);
        // The released row takes the lock first and then drops it, to show that nothing of it
        // stays behind.
        if (holder == u"exclusive" || holder == u"released")
            QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        else if (holder == u"shared")
            QCOMPARE(::flock(fd, LOCK_SH | LOCK_NB), 0);
        if (holder == u"released")
            QCOMPARE(::flock(fd, LOCK_UN), 0);
    }

    const bool result = IsFileLocked(path);
    // The probe must leave nothing locked behind it.
    bool lockable = true;
    if (holder == u"none" || holder == u"released") {
        const int probe = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        lockable = probe >= 0 && ::flock(probe, LOCK_EX | LOCK_NB) == 0;
        if (probe >= 0)
            ::close(probe);
    }
    // The descriptor is closed before the checks, so a failing QCOMPARE cannot leak it.
    if (fd >= 0)
        ::close(fd);

    QCOMPARE(result, locked);
    QVERIFY(lockable);
}

void TestConfig::isClientServer_data()
{
    QTest::addColumn<QString>("engine"); // what lies in the program folder
    QTest::addColumn<bool>("clientServer");

    // Any entry named libEngine12.so in the program folder makes it not client-server: a link, a
    // copy or a dangling link alike. Another name, such as libEngine13.so, does not count.
    QTest::newRow("nothing") << "none" << true;
    QTest::newRow("link to the engine") << "link" << false;
    QTest::newRow("copy of the engine") << "file" << false;
    QTest::newRow("dangling link") << "dangling" << false;
    QTest::newRow("another plugin only") << "other" << true;
}

void TestConfig::isClientServer()
{
    QFETCH(QString, engine);
    QFETCH(bool, clientServer);

    const QString program = ProgramFolder();
    // The folder is looked at again on each call, so the result can change within one run.
    QVERIFY(IsClientServer()); // looked at afresh: the folder starts empty
    const QString target = FTemp->filePath(QStringLiteral("plugins/libEngine12.so"));
    QVERIFY(QDir().mkpath(QFileInfo(target).path()));
    if (engine != u"dangling")
        writeFile(target, "engine", QIODevice::Truncate);
    if (engine == u"link" || engine == u"dangling")
        QVERIFY(QFile::link(target, program + "libEngine12.so"));
    else if (engine == u"file")
        QVERIFY(QFile::copy(target, program + "libEngine12.so"));
    else if (engine == u"other")
        QVERIFY(QFile::link(target, program + "libEngine13.so"));

    QCOMPARE(IsClientServer(), clientServer);
    if (engine != u"none" && engine != u"other") {
        QVERIFY(QFile::remove(program + "libEngine12.so"));
        // Removing the engine makes the next call report client-server again, so the earlier
        // answer is not cached.
        QVERIFY(IsClientServer());
    }
}

void TestConfig::programFolder()
{
    setProgramFolderForTests(QStringLiteral("/opt/tavermoss/bin"));
    // A trailing slash is added to the folder set, and the default database folder is ../db beside
    // it, with ".." left as it is.
    QCOMPARE(ProgramFolder(), QStringLiteral("/opt/tavermoss/bin/"));
    QCOMPARE(DefaultDatabaseFolder(), QStringLiteral("/opt/tavermoss/bin/../db"));
    setProgramFolderForTests({});
    // An empty override falls back to the folder of the running program.
    QCOMPARE(ProgramFolder(), QCoreApplication::applicationDirPath() + u'/');
}

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
