/*
 * Hashes, checks and generates passwords with libsodium. Each entry point first ensures the
 * library has been initialised.
 */
#include "PasswordHash.h"

#include "base/Failure.h"

#include <sodium.h>

namespace PasswordHash {

namespace {

void ensureSodium()
{
    // sodium_init runs once; a failure is remembered, so every later call raises as well.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw Failure(QStringLiteral("The password library could not be initialised."));
}

} // namespace

QString hash(const QString &password)
{
    ensureSodium();
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Uses the interactive time and memory limits. On success, out holds a NUL-terminated ASCII
    // string, read below as Latin-1.
    if (crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw Failure(QStringLiteral("Out of memory while protecting the password."));
    return QString::fromLatin1(out);
}

bool verify(const QString &stored, const QString &password)
{
    ensureSodium();
    // The stored string is passed as Latin-1 bytes, and the password as UTF-8, the same encoding
    // hash() used.
    const QByteArray hashed = stored.toLatin1();
    const QByteArray bytes = password.toUtf8();
    return crypto_pwhash_str_verify(hashed.constData(), bytes.constData(), quint64(bytes.size())) ==
           0;
}

bool isHashed(const QString &stored)
{
    // Only the Argon2id prefix counts; any other stored text is taken as not hashed.
    return stored.startsWith(QLatin1String("$argon2id$"));
}

QString generate(int length)
{
    ensureSodium();
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString result;
    for (int i = 0; i < length; ++i)
        result += QLatin1Char(alphabet[randombytes_uniform(sizeof alphabet - 1)]);
    return result;
}

} // namespace PasswordHash
