#pragma once

#include <QRect>
#include <QString>
#include <memory>

class QSettings;

// What the configuration needs of a window to keep its placement between runs; the main
// window implements it, so this core code never touches a widget.
class IWindowGeometry {
public:
    virtual ~IWindowGeometry() = default;
    virtual QRect geometry() const = 0;
    virtual void setGeometry(const QRect &rect) = 0;
    virtual void centreOnScreen() = 0;
};

// The folder the executable runs from, ending with "/".
QString ProgramFolder();
// Makes ProgramFolder report `folder` instead; an empty text restores the real one.
void setProgramFolderForTests(const QString &folder);
// Where databases are looked for first: the folder beside the program's.
QString DefaultDatabaseFolder();
// Local mode is declared by a link to the embedded engine plugin, libEngine12.so, in the
// program's folder; a client-only installation leaves it out. Looked at afresh each call.
bool IsClientServer();
// True when another open file holds a lock on `path` (the embedded engine locks the
// database files it has open). False for a file that does not exist.
bool IsFileLocked(const QString &path);

// This workstation's and user's settings, in Tavermoss.ini, section "Setup", of the
// configuration folder. Every value is text; a missing key, or a file that is missing or
// cannot be read, reads as empty. The file is created with mode 0600 and kept so, in a
// folder created with mode 0700, because DBPassword is kept there in clear text; nothing
// else protects it at rest, and it must never be written to a log or a message. A write
// the file cannot take (a read-only folder, a full disk, a folder in its place) is told
// to the user in a warning, once until a write succeeds again, and never stops the
// caller: the values still apply until the program ends.
class TSPConfig {
public:
    ~TSPConfig();
    TSPConfig(const TSPConfig &) = delete;
    TSPConfig &operator=(const TSPConfig &) = delete;

    // The folder ends with "/"; the file name is the full path of Tavermoss.ini.
    const QString &ConfigFolder() const { return FFolder; }
    const QString &ConfigFileName() const { return FFileName; }

    QString ReadSetting(const QString &key) const;
    // Reaches the file before returning.
    void WriteSetting(const QString &key, const QString &value);
    void Flush();
    // The last write did not reach the file.
    bool WriteFailed() const { return FWriteFailed; }

    QString DBPath() const { return ReadSetting(QStringLiteral("DBPath")); }
    void SetDBPath(const QString &value) { WriteSetting(QStringLiteral("DBPath"), value); }
    QString DBAlias() const { return ReadSetting(QStringLiteral("DBAlias")); }
    void SetDBAlias(const QString &value) { WriteSetting(QStringLiteral("DBAlias"), value); }
    int DBPort() const { return ReadInteger(QStringLiteral("DBPort"), 3050); }
    void SetDBPort(int value) { WriteSetting(QStringLiteral("DBPort"), QString::number(value)); }
    QString DBUser() const;
    void SetDBUser(const QString &value) { WriteSetting(QStringLiteral("DBUser"), value); }
    QString DBPassword() const { return ReadSetting(QStringLiteral("DBPassword")); }
    // The SQL role the server account works with (see DatabaseAccess); empty: none.
    QString DBRole() const { return ReadSetting(QStringLiteral("DBRole")).trimmed(); }
    void SetDBRole(const QString &value) { WriteSetting(QStringLiteral("DBRole"), value); }
    void SetDBPassword(const QString &value) { WriteSetting(QStringLiteral("DBPassword"), value); }
    QString LastLogin() const { return ReadSetting(QStringLiteral("LastLogin")); }
    void SetLastLogin(const QString &value) { WriteSetting(QStringLiteral("LastLogin"), value); }
    // The built-in administrator's password as the database was created with it, shown as
    // the logon hint until changed; as secret as DBPassword.
    QString InitialPassword() const { return ReadSetting(QStringLiteral("InitialPassword")); }
    void SetInitialPassword(const QString &value)
    {
        WriteSetting(QStringLiteral("InitialPassword"), value);
    }
    bool AutoPrint() const { return ReadSetting(QStringLiteral("AutoPrint")) == u"1"; }
    // Unticked is stored as an empty value, which any later reading takes as unticked.
    void SetAutoPrint(bool value);
    int Width() const { return ReadInteger(QStringLiteral("Width"), 0); }
    void SetWidth(int value) { WriteSetting(QStringLiteral("Width"), QString::number(value)); }
    int Height() const { return ReadInteger(QStringLiteral("Height"), 0); }
    void SetHeight(int value) { WriteSetting(QStringLiteral("Height"), QString::number(value)); }
    int Left() const { return ReadInteger(QStringLiteral("Left"), 0); }
    void SetLeft(int value) { WriteSetting(QStringLiteral("Left"), QString::number(value)); }
    int Top() const { return ReadInteger(QStringLiteral("Top"), 0); }
    void SetTop(int value) { WriteSetting(QStringLiteral("Top"), QString::number(value)); }

    // The connection string for the configured database: the file path in local mode,
    // BuildConnectionString(DBPath, DBAlias, DBPort) in client/server mode.
    QString DatabaseName() const;
    // "host:alias" on the server's default port 3050, "host/port:alias" otherwise.
    static QString BuildConnectionString(const QString &host, const QString &alias, int port);

    // A stored size of zero means no placement was ever saved: the window keeps its
    // designed size, centred.
    void RestoreWindow(IWindowGeometry &window) const;
    // A minimised window reports no size; saving nothing then keeps the last normal
    // placement in the file.
    void SaveWindow(const IWindowGeometry &window);

private:
    TSPConfig();
    friend TSPConfig &Config();

    int ReadInteger(const QString &key, int fallback) const;
    void Store(const QString &key, const QString &value);
    void Sync();

    QString FFolder;
    QString FFileName;
    std::unique_ptr<QSettings> FSettings;
    bool FWriteFailed = false;
};

// The one configuration of the process, opened on first use.
TSPConfig &Config();
// Drops the configuration so the next Config() opens it afresh (e.g. from another
// TAVERMOSS_CONFIG_DIR).
void resetConfigForTests();
