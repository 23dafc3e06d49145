#pragma once

#include <QString>

// Passwords are kept as libsodium Argon2id strings ("$argon2id$..."), which also
// tells them apart from a password an older database still holds as plain text.
namespace PasswordHash {

QString hash(const QString &password);
bool verify(const QString &stored, const QString &password);
bool isHashed(const QString &stored);
// A random password of letters and digits, for a new installation's Super user.
QString generate(int length = 12);

} // namespace PasswordHash
