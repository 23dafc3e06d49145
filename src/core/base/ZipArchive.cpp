/*
 * Opens a zip archive with minizip and keeps the handle for the object's life. The constructor
 * walks the central directory once, collecting member names and refusing more than MaxMembers.
 * read() locates a member by name and unpacks it in 32 KB chunks, checking the per-member and
 * running-total limits on the bytes produced. FUnpacked accumulates over every read() on one
 * object, so the total limit spans all members read through it.
 */
#include "ZipArchive.h"

#include "Failure.h"

#include <QFile>
#include <minizip/unzip.h>

namespace kit {

ZipArchive::ZipArchive(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    FZip = unzOpen64(name.constData());
    if (!FZip)
        throw Failure(QStringLiteral("It is not a zip archive, or its directory is damaged."));
    unz_global_info64 info{};
    if (unzGetGlobalInfo64(FZip, &info) != UNZ_OK) {
        // The destructor does not run when a constructor throws, so every failure after the open
        // closes the handle itself.
        unzClose(FZip);
        throw Failure(QStringLiteral("Its zip directory is damaged."));
    }
    if (info.number_entry > quint64(MaxMembers)) {
        unzClose(FZip);
        throw Failure(QStringLiteral("It holds more than %1 files.").arg(MaxMembers));
    }
    for (int rc = unzGoToFirstFile(FZip); rc == UNZ_OK; rc = unzGoToNextFile(FZip)) {
        char member[512];
        unz_file_info64 file{};
        if (unzGetCurrentFileInfo64(FZip, &file, member, sizeof member, nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
            unzClose(FZip);
            throw Failure(QStringLiteral("Its zip directory is damaged."));
        }
        FNames << QString::fromUtf8(member);
        // The walk counts names again, so an archive whose header claims fewer entries is still
        // stopped at the 10001st name.
        if (FNames.size() > MaxMembers) {
            unzClose(FZip);
            throw Failure(QStringLiteral("It holds more than %1 files.").arg(MaxMembers));
        }
    }
}

ZipArchive::~ZipArchive()
{
    if (FZip)
        unzClose(FZip);
}

bool ZipArchive::looksLikeZip(const QByteArray &head)
{
    return head.startsWith(QByteArrayLiteral("PK\x03\x04")) ||
           head.startsWith(QByteArrayLiteral("PK\x05\x06"));
}

QByteArray ZipArchive::read(const QString &name)
{
    const QByteArray member = name.toUtf8();
    // The argument 1 asks minizip for a case-sensitive match of the member name.
    if (unzLocateFile(FZip, member.constData(), 1) != UNZ_OK)
        throw Failure(QStringLiteral("It has no %1.").arg(name));
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(FZip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        throw Failure(QStringLiteral("Its entry %1 is damaged.").arg(name));
    // Encrypted members would need a password nobody is asked for.
    if (info.flag & 1)
        throw Failure(QStringLiteral("Its part %1 is encrypted.").arg(name));
    const auto tooLarge = [&name] {
        return Failure(QStringLiteral("Its part %1 unpacks to more than %2 MB.")
                           .arg(name)
                           .arg(MaxMemberSize / (1024 * 1024)));
    };
    // A claimed size over the limit is refused before unpacking; a member that claims less is
    // still caught in the loop below.
    if (info.uncompressed_size > quint64(MaxMemberSize))
        throw tooLarge();
    if (unzOpenCurrentFile(FZip) != UNZ_OK)
        throw Failure(QStringLiteral("Its part %1 cannot be unpacked.").arg(name));
    QByteArray data;
    // The size the archive claims is a hint only: the limits hold on what comes out.
    data.reserve(qsizetype(std::min<quint64>(info.uncompressed_size, 1 << 20)));
    char buffer[1 << 15];
    int got = 0;
    // unzReadCurrentFile returns the bytes read, 0 at the end and a negative value on error; got
    // keeps the last result for the check after the loop.
    while ((got = unzReadCurrentFile(FZip, buffer, sizeof buffer)) > 0) {
        data.append(buffer, got);
        FUnpacked += got;
        // A member that claims 1 KB but unpacks to 70 MB is stopped in the first 32 KB chunk that
        // takes data past 64 MB.
        if (data.size() > MaxMemberSize) {
            unzCloseCurrentFile(FZip);
            throw tooLarge();
        }
        // Five reads of 60 MB each pass the member limit, but the fifth fails once the running
        // total passes 256 MB.
        if (FUnpacked > MaxTotalSize) {
            unzCloseCurrentFile(FZip);
            throw Failure(QStringLiteral("Its parts unpack to more than %1 MB.")
                              .arg(MaxTotalSize / (1024 * 1024)));
        }
    }
    const int closed = unzCloseCurrentFile(FZip);
    // Closing is where minizip reports a checksum mismatch, so a clean read that fails to close
    // still counts as damaged.
    if (got < 0 || closed != UNZ_OK)
        throw Failure(QStringLiteral("Its part %1 is damaged.").arg(name));
    return data;
}

} // namespace kit
