/*
 * Turns the server's failures into the data layer's DbError values with Bulgarian texts that name
 * the server from config. The first pgError overload holds the one mapping from SQLSTATE to error.
 * The second reads the state out of a statement's result, judges the connection, and passes both
 * to the first. pgConnectError has no state to read, so it picks the error from libpq's connection
 * message instead. All three share the helpers for an unreachable server, a refused login and a
 * missing database, so a connect failure and a statement failure read alike.
 */
#include "platform/pgerrors.h"

#include "platform/dbconfig.h"

#include <libpq-fe.h>

namespace kelm {

namespace {

DbError serverUnreachable(const DbConfig &config)
{
    return DbError(ErrServer, QStringLiteral("Няма връзка със сървъра на базата данни (%1). Проверете дали "
                                             "сървърът работи и дали компютърът е свързан с мрежата. "
                                             "Незаписаните промени не са записани.")
                                  .arg(config.serverName()));
}

DbError serverRefusedLogin(const DbConfig &config)
{
    return DbError(ErrServer, QStringLiteral("Сървърът на базата данни (%1) не прие потребителя или паролата.")
                                  .arg(config.serverName()));
}

DbError serverHasNoDatabase(const DbConfig &config)
{
    return DbError(ErrServer,
                   QStringLiteral("На сървъра няма такава база данни (%1).").arg(config.serverName()));
}

} // namespace

// Every state beginning with "08" counts as a lost session, besides the three listed states.
bool isLostConnectionState(const QByteArray &sqlState)
{
    return sqlState.startsWith("08") || sqlState == "57P01" || sqlState == "57P02" || sqlState == "57P03";
}

DbError pgError(const QByteArray &s, bool connectionLost, const DbConfig &config)
{
    // This check comes first, so a lost connection is reported as unreachable even when the state
    // would otherwise map to a lock, a constraint or anything else below.
    if (connectionLost || isLostConnectionState(s))
        return serverUnreachable(config);
    if (s == "28P01" || s == "28000")
        return serverRefusedLogin(config);
    if (s == "3D000")
        return serverHasNoDatabase(config);
    // A lock not had within the wait, a wait cancelled, or a save that met
    // another's at the same rows: the same as a file another copy kept locked.
    if (s == "55P03" || s == "57014" || s == "40001" || s == "40P01")
        return lockedError();
    // Every state of the "23" class gets the one constraint text, whichever constraint failed.
    if (s.startsWith("23"))
        return DbError(ErrSql, QStringLiteral("Записът не отговаря на ограниченията на базата данни."));
    if (s == "22001" || s == "22003" || s == "54000")
        return DbError(ErrSql, QStringLiteral("Стойността е твърде голяма за базата данни."));
    if (s == "22P02" || s == "22007" || s == "22008" || s == "42804")
        return DbError(ErrSql, QStringLiteral("Стойност от неподходящ вид за полето."));
    if (s == "53100")
        return DbError(ErrSql, QStringLiteral("Няма място на диска на сървъра: данните не са записани."));
    if (s == "53200")
        return DbError(ErrSql, QStringLiteral("Няма достатъчно памет."));
    if (s == "42501")
        return DbError(ErrSql, QStringLiteral("Нямате права за достъп до данните на сървъра (%1).")
                                   .arg(config.serverName()));
    // Any other state is shown by its raw code, and an empty state shows "?".
    return DbError(ErrSql, QStringLiteral("Грешка в базата данни (код %1).")
                               .arg(s.isEmpty() ? QStringLiteral("?") : QString::fromLatin1(s)));
}

DbError pgError(pg_conn *conn, pg_result *res, const DbConfig &config)
{
    const char *state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    // A null connection counts as lost.
    const bool lost = !conn || PQstatus(conn) != CONNECTION_OK;
    // The lost flag goes through only when the result carries no state. A result with a "23" state
    // on a broken connection still gets the constraint text, while a null result on a broken
    // connection gets the unreachable one.
    return pgError(state ? QByteArray(state) : QByteArray(), lost && !state, config);
}

DbError pgConnectError(pg_conn *conn, const DbConfig &config)
{
    // libpq keeps no SQLSTATE for a failed connection: the server's answer is
    // in its message, whose key words are not translated by the server in the
    // startup phase (the client's language is not known yet).
    const QByteArray message = conn ? QByteArray(PQerrorMessage(conn)) : QByteArray();
    // A server that wanted a password it did not get or did not accept is a refused login,
    // whatever the message says.
    if (conn && PQconnectionNeedsPassword(conn))
        return serverRefusedLogin(config);
    // The match is on English fragments of the message. Anything unmatched falls through to
    // unreachable, and so does an empty message from a null connection.
    if (message.contains("password authentication failed") || message.contains("no password supplied")
        || message.contains("no pg_hba.conf entry") || message.contains("role \"")
        || message.contains("authentication failed"))
        return serverRefusedLogin(config);
    // Both fragments must be present, so a "database" mention alone does not count as a missing
    // database.
    if (message.contains("database \"") && message.contains("does not exist"))
        return serverHasNoDatabase(config);
    return serverUnreachable(config);
}

} // namespace kelm
