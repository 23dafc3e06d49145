#include "cConfig.h"

#include "base/Seam.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const QString SettingsGroup = QStringLiteral("Setup/");

QString &programFolderOverride()
{
    static QString folder;
    return folder;
}

QString withSeparator(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

QString configFolder()
{
    QString folder = qEnvironmentVariable("TAVERMOSS_CONFIG_DIR");
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                 QStringLiteral("/Tavermoss");
    return withSeparator(QDir(folder).absolutePath());
}

// Parents are made private too: whatever we create to reach the folder holds nothing that
// others need to read.
bool makePrivateFolder(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    const QString parent = info.path();
    if (parent != path && !makePrivateFolder(parent))
        return false;
    const QByteArray name = QFile::encodeName(path);
    return ::mkdir(name.constData(), 0700) == 0 || (errno == EEXIST && QFileInfo(path).isDir());
}

void makePrivateFile(const QString &path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
}

// Also tightens a file an earlier run left readable by others, and one that QSettings made
// anew, with the umask's mode, after it was deleted while we ran.
void keepPrivate(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) != 0600)
        ::chmod(name.constData(), 0600);
}

// Why the settings file could not be written, as far as its folder tells.
QString writeFailureCause(const QString &folder)
{
    const QByteArray name = QFile::encodeName(QDir::cleanPath(folder));
    struct statvfs fs;
    if (::statvfs(name.constData(), &fs) == 0) {
        if (fs.f_flag & ST_RDONLY)
            return QStringLiteral("the folder is on a read-only disk");
        if (fs.f_bavail == 0)
            return QStringLiteral("the disk is full");
    }
    if (::access(name.constData(), W_OK) != 0)
        return QStringLiteral("the folder is read-only");
    return QStringLiteral("the file or its folder cannot be written");
}

} // namespace

QString ProgramFolder()
{
    const QString &chosen = programFolderOverride();
    if (!chosen.isEmpty())
        return withSeparator(chosen);
    if (QCoreApplication::instance() != nullptr)
        return withSeparator(QCoreApplication::applicationDirPath());
    return withSeparator(QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).path());
}

void setProgramFolderForTests(const QString &folder)
{
    programFolderOverride() = folder;
}

QString DefaultDatabaseFolder()
{
    return ProgramFolder() + QStringLiteral("../db");
}

bool IsClientServer()
{
    // The link itself is the installation's statement of local mode, even when it dangles:
    // a broken engine should then fail to connect with its own message rather than send
    // the user to the server settings.
    const QFileInfo engine(ProgramFolder() + QStringLiteral("libEngine12.so"));
    return !engine.exists() && !engine.isSymLink();
}

bool IsFileLocked(const QString &path)
{
    if (!QFileInfo::exists(path))
        return false;
    // Non-blocking so that a path naming a FIFO cannot hang the caller.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd); // releases our own lock
    return locked;
}

TSPConfig::TSPConfig()
    : FFolder(configFolder()), FFileName(FFolder + QStringLiteral("Tavermoss.ini"))
{
    // Neither failure is fatal: QSettings then reads every key as missing and the start-up
    // asks for the database as on a first run.
    if (makePrivateFolder(QDir::cleanPath(FFolder)))
        makePrivateFile(FFileName);
    keepPrivate(FFileName);
    FSettings = std::make_unique<QSettings>(FFileName, QSettings::IniFormat);
}

TSPConfig::~TSPConfig() = default;

QString TSPConfig::ReadSetting(const QString &key) const
{
    // An unquoted comma in a value edited by hand makes QSettings return a list.
    return FSettings->value(SettingsGroup + key).toStringList().join(u',');
}

void TSPConfig::WriteSetting(const QString &key, const QString &value)
{
    Store(key, value);
    Sync();
}

void TSPConfig::Flush()
{
    Sync();
}

QString TSPConfig::DBUser() const
{
    const QString user = ReadSetting(QStringLiteral("DBUser"));
    return user.isEmpty() ? QStringLiteral("SYSDBA") : user;
}

void TSPConfig::SetAutoPrint(bool value)
{
    WriteSetting(QStringLiteral("AutoPrint"), value ? QStringLiteral("1") : QString());
}

QString TSPConfig::DatabaseName() const
{
    if (IsClientServer())
        return BuildConnectionString(DBPath(), DBAlias(), DBPort());
    return DBPath();
}

QString TSPConfig::BuildConnectionString(const QString &host, const QString &alias, int port)
{
    if (port == 3050)
        return host + u':' + alias;
    return host + u'/' + QString::number(port) + u':' + alias;
}

void TSPConfig::RestoreWindow(IWindowGeometry &window) const
{
    const int width = Width();
    const int height = Height();
    if (width <= 0 || height <= 0)
        window.centreOnScreen();
    else
        window.setGeometry(QRect(Left(), Top(), width, height));
}

void TSPConfig::SaveWindow(const IWindowGeometry &window)
{
    const QRect placement = window.geometry();
    if (placement.width() <= 0 || placement.height() <= 0)
        return;
    Store(QStringLiteral("Width"), QString::number(placement.width()));
    Store(QStringLiteral("Height"), QString::number(placement.height()));
    Store(QStringLiteral("Left"), QString::number(placement.left()));
    Store(QStringLiteral("Top"), QString::number(placement.top()));
    Sync();
}

int TSPConfig::ReadInteger(const QString &key, int fallback) const
{
    bool ok = false;
    const int value = ReadSetting(key).toInt(&ok);
    return ok ? value : fallback;
}

void TSPConfig::Store(const QString &key, const QString &value)
{
    FSettings->setValue(SettingsGroup + key, value);
}

void TSPConfig::Sync()
{
    if (FWriteFailed) {
        // QSettings keeps its first error for good: a new object on the file (made before
        // the old one goes, so that the unsaved values they share stay) tells this
        // write's outcome alone.
        auto fresh = std::make_unique<QSettings>(FFileName, QSettings::IniFormat);
        FSettings.swap(fresh);
    }
    FSettings->sync();
    keepPrivate(FFileName);
    const bool failed = FSettings->status() != QSettings::NoError;
    // One message per spell of failures: a window placement alone writes four keys.
    const bool tell = failed && !FWriteFailed;
    FWriteFailed = failed;
    if (tell)
        kit::showWarning(
            QStringLiteral("The settings of this workstation could not be written to %1: %2.\n"
                           "They apply until Tavermoss is closed and are lost then.")
                .arg(FFileName, writeFailureCause(FFolder)));
}

namespace {

std::unique_ptr<TSPConfig> &configInstance()
{
    static std::unique_ptr<TSPConfig> instance;
    return instance;
}

} // namespace

TSPConfig &Config()
{
    std::unique_ptr<TSPConfig> &instance = configInstance();
    if (!instance)
        instance.reset(new TSPConfig);
    return *instance;
}

void resetConfigForTests()
{
    configInstance().reset();
}
