// Storing and checking passwords with a salted, slow hash.
#include "common/uPasswordHash.h"

#include "common/Exception.h"
#include "common/uOraBaseDatabase.h"

#include <QRegularExpression>

#include <crypt.h>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The crypt result for a password under a setting (method, cost and salt); empty on failure.
QByteArray CryptWith(const QByteArray& password, const QByteArray& setting)
{
    // The work area is a large struct, so it lives on the heap. make_unique also zeroes it, which
    // crypt_rn needs before first use. Each call has its own, so no state is shared.
    auto data = std::make_unique<crypt_data>();
    const char* hashed =
        crypt_rn(password.constData(), setting.constData(), data.get(), int(sizeof(crypt_data)));
    // Failure shows as a null pointer or a text starting with "*", which no valid hash does; both
    // become an empty array for the callers to test.
    if (!hashed || hashed[0] == '*')
        return {};
    return QByteArray(hashed);
}

// Gathers the differences of all bytes before answering, so the time taken does not show where the
// first mismatch lies.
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
    // crypt reads a C string and would stop at the NUL: "ab\0cd" would get the same hash as "ab".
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
    // The stored hash doubles as the setting: crypt takes method, cost and salt from its front, so
    // the right password reproduces the whole text.
    const QByteArray hashed = CryptWith(password, stored);
    return !hashed.isEmpty() && ConstantTimeEqual(hashed, stored);
}

QString HashUserPassword(const QString& Typed)
{
    return HashPassword(Typed.toLower());
}

bool IsHashedPassword(const QString& Stored)
{
    // One or two characters between the dollar signs: "$y$" and "$2b$" match, "$abc$" does not.
    static const QRegularExpression scheme(QStringLiteral("^\\$[0-9a-z]{1,2}\\$"));
    return scheme.match(Stored).hasMatch();
}

TPasswordCheck CheckUserPassword(const QString& Typed, const QString& Stored)
{
    // Must come before the plain comparison below, where typing the locked value itself would
    // match.
    if (Stored.startsWith(u'!'))
        return pcWrong; // a locked account (the service users)
    if (Stored.isEmpty())
        return Typed.isEmpty() ? pcOk : pcWrong;
    if (IsHashedPassword(Stored))
        return CheckPassword(Typed.toLower(), Stored) ? pcOk : pcWrong;
    return Typed.compare(Stored, Qt::CaseInsensitive) == 0 ? pcOkPlain : pcWrong;
}

int HashPlainUserPasswordsInTransaction(TOraBaseDatabase& Db)
{
    // Rows are collected first; the inner block then closes the read query and frees its pool slot
    // before the updates start.
    std::vector<std::pair<int, QString>> plain;
    {
        TQueryHandle q = Db.OpenQuery(
            QStringLiteral("SELECT GEBRUIKERID, PASWOORD FROM GEBRUIKER ORDER BY GEBRUIKERID"), ltStandard);
        for (; !q->Eof(); q->Next()) {
            const QString stored = q->Value(1).toString();
            // Skipping hashed values makes a repeated run harmless: it finds nothing and returns
            // 0.
            if (!stored.isEmpty() && !IsHashedPassword(stored) && !stored.startsWith(u'!'))
                plain.emplace_back(q->Value(0).toInt(), stored);
        }
    }
    for (const auto& [id, stored] : plain)
        Db.ExecuteSQLStatement(
            QStringLiteral("UPDATE GEBRUIKER SET PASWOORD = :paswoord WHERE GEBRUIKERID = :id"),
            {{QStringLiteral("paswoord"), HashUserPassword(stored)}, {QStringLiteral("id"), id}});
    return int(plain.size());
}

int HashPlainUserPasswords(TOraBaseDatabase& Db)
{
    int count = 0;
    try {
        count = HashPlainUserPasswordsInTransaction(Db);
        Db.CommitRetaining();
    } catch (...) {
        // Also reached when the commit itself raises.
        Db.RollbackRetaining();
        throw;
    }
    return count;
}
