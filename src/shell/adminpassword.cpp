/*
 * Checks a proposed administrator password and stores it. Both refusal overloads give a Bulgarian
 * reason, or an empty text when the password passes: the byte form first decodes strict UTF-8,
 * then applies the same passwordFault rule. It sets *password only when the text passes. The two
 * setters change the password of the user of kind 'A' with that name, either in a database file or
 * on the server. Each runs in one transaction that is rolled back before the error is rethrown,
 * and each reports whether any row changed.
 */
#include "shell/adminpassword.h"

#include "platform/database.h"
#include "platform/dbconfig.h"
#include "platform/pglink.h"
#include "shell/userrules.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

namespace kelm {

QString adminPasswordRefusal(const QString &password)
{
    switch (passwordFault(password)) {
    case CredentialFault::Blank:
        return QStringLiteral("Паролата не може да бъде празна или само от интервали.");
    case CredentialFault::Hidden:
        return QStringLiteral("Паролата не може да съдържа нов ред, управляващи или скрити знаци.");
    case CredentialFault::TooLong:
        return QStringLiteral("Паролата може да е най-много %1 знака.").arg(kPasswordLength);
    case CredentialFault::None:
        break;
    }
    return QString();
}

QString adminPasswordRefusal(const QByteArray &bytes, QString *password)
{
    // With ConvertInitialBom, a leading byte-order mark stays in the text as a character instead
    // of being skipped, so passwordFault judges it with the rest.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QStringLiteral("Паролата съдържа знаци, които не са текст (UTF-8).");
    if (const QString why = adminPasswordRefusal(text); !why.isEmpty())
        return why;
    *password = text;
    return QString();
}

bool setAdminPassword(const QString &dbPath, const QString &name, const QString &password)
{
    // Never a new empty file in place of a missing database.
    QString why;
    // The error number tells an existing non-database file apart from a missing one.
    if (!isKelmDatabase(dbPath, &why))
        throw DbError(QFileInfo::exists(dbPath) ? ErrNotDatabase : ErrFileNotFound, QDir::toNativeSeparators(dbPath) + QStringLiteral(": ") + why);
    Connection conn;
    conn.open(QStringLiteral("Data Source=") + dbPath + QStringLiteral(";"));
    conn.beginTrans();
    try {
        // The changed-row count is zero when no administrator has that name, so the caller gets
        // false.
        const int changed = conn.execute(QStringLiteral("UPDATE Users SET Password=? WHERE Ime=? AND Vid='A'"),
                                         {password, name});
        conn.commitTrans();
        return changed > 0;
    } catch (...) {
        conn.rollbackTrans();
        throw;
    }
}

bool setAdminPassword(PgLink &server, const QString &name, const QString &password)
{
    server.exec(QStringLiteral("BEGIN"));
    try {
        // A transaction-level advisory lock is held until COMMIT or ROLLBACK, so it needs no
        // explicit unlock.
        server.exec(QStringLiteral("SELECT pg_advisory_xact_lock($1)"), {QVariant(kServerWriteLockKey)});
        // RETURNING yields one row per updated user, so an empty result means nothing matched.
        const bool changed = !server
                                  .query(QStringLiteral("UPDATE \"Users\" SET \"Password\"=$1 WHERE \"Ime\"=$2 AND "
                                                        "\"Vid\"='A' RETURNING \"ID\""),
                                         {password, name})
                                  .isEmpty();
        server.exec(QStringLiteral("COMMIT"));
        return changed;
    } catch (const PgError &) {
        // A failed ROLLBACK is swallowed so that the original PgError is the one rethrown.
        try {
            server.exec(QStringLiteral("ROLLBACK"));
        } catch (const PgError &) {
            // The connection is gone, and the transaction with it.
        }
        throw;
    }
}

} // namespace kelm
