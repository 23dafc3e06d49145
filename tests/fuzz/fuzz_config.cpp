// This workstation's configuration file as anything may have left it (edited by hand,
// cut short, another program's file): every setting reads as text or its default without
// crashing, and a value written afterwards reads back exactly, whatever it holds.
#include "FuzzCheck.h"
#include "data/cConfig.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRect>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>

namespace {

class Placement : public IWindowGeometry {
public:
    QRect geometry() const override { return FRect; }
    void setGeometry(const QRect &rect) override { FRect = rect; }
    void centreOnScreen() override { FCentred = true; }

    QRect FRect;
    bool FCentred = false;
};

QTemporaryDir *folder()
{
    static std::unique_ptr<QTemporaryDir> dir;
    if (!dir)
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                              QStringLiteral("/fuzz-config-XXXXXX"));
    return dir.get();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("TAVERMOSS_CONFIG_DIR", folder()->path().toUtf8());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The first line of the input, if any, is also a value to write.
    const qsizetype cut = bytes.indexOf('\n');
    const QString value = QString::fromUtf8(cut < 0 ? bytes : bytes.left(cut));

    resetConfigForTests();
    {
        QFile file(folder()->filePath(QStringLiteral("Tavermoss.ini")));
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    TSPConfig &config = Config();
    const QString keys[] = {QStringLiteral("DBPath"),    QStringLiteral("DBAlias"),
                            QStringLiteral("DBUser"),    QStringLiteral("DBPassword"),
                            QStringLiteral("LastLogin"), QStringLiteral("InitialPassword"),
                            QStringLiteral("AutoPrint")};
    for (const QString &key : keys)
        config.ReadSetting(key);
    config.DBPort();
    config.DBUser();
    config.AutoPrint();
    config.DatabaseName();
    Placement window;
    config.RestoreWindow(window);
    FUZZ_CHECK(window.FCentred || (window.FRect.width() > 0 && window.FRect.height() > 0));

    config.SetLastLogin(value);
    config.SetDBPassword(value);
    resetConfigForTests();
    FUZZ_CHECK(Config().LastLogin() == value);
    FUZZ_CHECK(Config().DBPassword() == value);
    resetConfigForTests();
    return 0;
}
