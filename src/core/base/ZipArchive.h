#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kit {

// Reads members of a zip archive (the container of .xlsx and .ods files) with limits
// that a file from outside cannot get round: the number of members, the size of one
// member once unpacked and the total unpacked, each checked on the bytes actually
// produced rather than on the sizes the archive claims. Every failure is a Failure
// whose message says what is wrong in words.
class ZipArchive {
public:
    static constexpr int MaxMembers = 10000;
    static constexpr qint64 MaxMemberSize = 64 * 1024 * 1024;
    static constexpr qint64 MaxTotalSize = 256 * 1024 * 1024;

    // Fails when the file cannot be opened or is not a zip archive.
    explicit ZipArchive(const QString &path);
    ~ZipArchive();
    ZipArchive(const ZipArchive &) = delete;
    ZipArchive &operator=(const ZipArchive &) = delete;

    // True when a file whose first bytes are these is a zip archive.
    static bool looksLikeZip(const QByteArray &head);

    const QStringList &names() const { return FNames; }
    bool contains(const QString &name) const { return FNames.contains(name); }
    // A member unpacked whole; fails when it is missing, damaged or beyond the limits.
    QByteArray read(const QString &name);

private:
    void *FZip = nullptr;
    QStringList FNames;
    qint64 FUnpacked = 0;
};

} // namespace kit
