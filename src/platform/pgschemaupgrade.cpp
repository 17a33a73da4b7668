/*
 * Upgrades a server database from one generation to a target. It first finds one step for each
 * generation. Then, in a single transaction that holds the advisory lock, it reads the recorded
 * generation again, runs every step's statements in order and records the target. Any failure
 * rolls back and returns a Bulgarian message naming the server; an empty return means the upgrade
 * is done.
 */
#include "platform/pgschemaupgrade.h"

#include "platform/dbconfig.h"
#include "platform/pglink.h"
#include "platform/pgschema.h"

namespace kelm {

const QList<ServerUpgradeStep> &serverUpgradeSteps()
{
    static const QList<ServerUpgradeStep> steps;
    return steps;
}

QString upgradeServerSchema(PgLink &db, const DbConfig &server, int generation, int target,
                            const QList<ServerUpgradeStep> &steps)
{
    // The whole chain must be known before anything is written.
    QList<const ServerUpgradeStep *> chain;
    // For generation 3 and target 5 the chain needs steps with from 3 and from 4; when two steps
    // share a from, the last one listed is used. A generation at or above the target gives an
    // empty chain.
    for (int g = generation; g < target; ++g) {
        const ServerUpgradeStep *found = nullptr;
        for (const ServerUpgradeStep &s : steps)
            if (s.from == g)
                found = &s;
        if (!found)
            return QStringLiteral("Базата на сървъра (%1) е от поколение %2 на данните, което тази версия на "
                                  "програмата не може да обнови до %3.")
                .arg(server.serverName())
                .arg(generation)
                .arg(target);
        chain << found;
    }
    try {
        db.exec(QStringLiteral("BEGIN"));
        db.exec(QStringLiteral("SELECT pg_advisory_xact_lock($1)"), {QVariant(kServerWriteLockKey)});
        // Another copy may have brought it up meanwhile.
        const PgValue now = db.scalar(
            QStringLiteral("SELECT \"Generation\" FROM %1 FOR UPDATE").arg(pgQuoted(QLatin1String(kGenerationTable))));
        // A value equal to the target means another copy finished the upgrade while this one
        // waited for the lock.
        if (now.text.toInt() == target) {
            db.exec(QStringLiteral("COMMIT"));
            return QString();
        }
        if (now.text.toInt() != generation) {
            db.exec(QStringLiteral("ROLLBACK"));
            return QStringLiteral("Поколението на данните в базата на сървъра (%1) се промени по време на обновяването.")
                .arg(server.serverName());
        }
        for (const ServerUpgradeStep *s : chain)
            for (const QString &sql : s->statements)
                db.exec(sql);
        // The new generation is written in the same transaction, so the steps and the generation
        // commit together.
        db.exec(QStringLiteral("UPDATE %1 SET \"Generation\"=$1").arg(pgQuoted(QLatin1String(kGenerationTable))),
                {target});
        db.exec(QStringLiteral("COMMIT"));
    } catch (const PgError &e) {
        try {
            db.exec(QStringLiteral("ROLLBACK"));
        } catch (const PgError &) {
            // The connection is gone: the server dropped the transaction with it.
        }
        return QStringLiteral("Базата на сървъра (%1) не може да бъде обновена:\n%2").arg(server.serverName(), e.message());
    }
    return QString();
}

} // namespace kelm
