// Storing and checking passwords with a salted, slow hash.
#include "common/uPasswordHash.h"

#include "common/Exception.h"

#include <crypt.h>
#include <memory>

namespace {

// The crypt result for a password under a setting (method, cost and salt); empty on failure.
QByteArray CryptWith(const QByteArray& password, const QByteArray& setting)
{
    auto data = std::make_unique<crypt_data>();
    const char* hashed =
        crypt_rn(password.constData(), setting.constData(), data.get(), int(sizeof(crypt_data)));
    if (!hashed || hashed[0] == '*')
        return {};
    return QByteArray(hashed);
}

bool ConstantTimeEqual(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString HashPassword(const QString& Password)
{
    const QByteArray password = Password.toUtf8();
    if (password.contains('\0'))
        throw Exception(QStringLiteral("Password contains a NUL character"));
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // No random bytes given: the library takes them from the operating system.
    if (!crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, int(sizeof setting)))
        throw Exception(QStringLiteral("Could not make a password salt"));
    const QByteArray hashed = CryptWith(password, setting);
    if (hashed.isEmpty())
        throw Exception(QStringLiteral("Could not hash the password"));
    return QString::fromLatin1(hashed);
}

bool CheckPassword(const QString& Password, const QString& Stored)
{
    const QByteArray password = Password.toUtf8();
    const QByteArray stored = Stored.toLatin1();
    if (password.contains('\0') || !Stored.startsWith('$'))
        return false;
    const QByteArray hashed = CryptWith(password, stored);
    return !hashed.isEmpty() && ConstantTimeEqual(hashed, stored);
}
