/*
 * Moves the file's database onto an empty server database in a single server transaction, stopping
 * at the first check that fails. The file is opened and checked against the shipped schema, the
 * server is checked for any existing relation, and every value in the file is checked. Only after
 * that are the tables created, the rows copied, the indexes built and the server's rows compared
 * with the file's, and only then is COMMIT sent. Every refusal or failure is returned in the
 * result's refusal sentence instead of escaping as an exception.
 */
#include "platform/pgmigrate.h"

#include "platform/pglink.h"
#include "platform/pgschema.h"

#include <QDir>

namespace kelm {

MigrationResult migrateToServer(const QString &mdbPath, const DbConfig &server, const QByteArray &password,
                                const std::function<void(const QString &)> &progress)
{
    MigrationResult result;
    const ShippedSchema &schema = shippedSchema();
    try {
        progress(QStringLiteral("Проверка на файла %1...").arg(QDir::toNativeSeparators(mdbPath)));
        SqliteSource file(mdbPath);
        file.beginRead();
        checkFileSchema(file, schema);

        progress(QStringLiteral("Връзка със сървъра (%1)...").arg(server.serverName()));
        PgLink pg(server, "kelm-migrate", password);
        // With ISO dates and extra_float_digits = 3, the server reads dates back as ISO text and
        // doubles with enough digits to give back the stored value, for the comparison with the
        // file further down.
        pg.exec(QStringLiteral("SET DateStyle = 'ISO'"));
        pg.exec(QStringLiteral("SET extra_float_digits = 3"));
        pg.exec(QStringLiteral("BEGIN"));
        QStringList present;
        // From the catalogue, which shows every relation whatever the role may read.
        for (const PgRow &r : pg.query(QStringLiteral(
                 "SELECT n.nspname, c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                 "WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') AND n.nspname NOT IN ('pg_catalog', "
                 "'information_schema') AND n.nspname NOT LIKE 'pg\\_toast%' AND n.nspname NOT LIKE 'pg\\_temp%' "
                 "ORDER BY 1, 2")))
            present << QString::fromUtf8(r.value(0).text) + QLatin1Char('.') + QString::fromUtf8(r.value(1).text);
        // Any relation in any schema outside the system ones refuses the move, even one the role
        // cannot read. No table has been created at this point.
        if (!present.isEmpty()) {
            result.refusal = QStringLiteral("Базата на сървъра (%1) не е празна: съдържа %2. Нищо не е записано; "
                                            "преместването иска нова, празна база.")
                                 .arg(server.serverName(), present.join(QStringLiteral(", ")));
            return result;
        }

        // Every value checked before anything is written.
        QHash<QString, qint64> counts;
        // Fills counts as it goes, and copyFileRows then takes counts.
        result.offenders = fileValueOffenders(file, schema, &counts, progress);
        if (!result.offenders.isEmpty()) {
            result.refusal = QStringLiteral("%1 стойности във файла не могат да бъдат записани на сървъра. "
                                            "Поправете ги в програмата и опитайте отново; нищо не е записано.")
                                 .arg(result.offenders.size());
            return result;
        }

        progress(QStringLiteral("Създаване на таблиците..."));
        for (const QString &s : serverTableStatements(schema))
            pg.exec(s);

        // The counters go past every number the file gave, also to rows deleted since.
        copyFileRows(file, pg, schema, counts, fileGivenIds(file), progress);

        // Indexed once filled: faster than keeping each index up to date row by row.
        progress(QStringLiteral("Индекси..."));
        for (const QString &s : serverIndexStatements(schema))
            pg.exec(s);

        progress(QStringLiteral("Сравняване на записаното с файла..."));
        const QString mismatch = compareWithFile(file, pg, schema, &result.rows, progress);
        if (!mismatch.isEmpty()) {
            // ROLLBACK is sent explicitly here, and rows is reset because compareWithFile has
            // already counted into result.rows through its pointer.
            pg.exec(QStringLiteral("ROLLBACK"));
            result.rows = 0;
            result.refusal = QStringLiteral("Записаното на сървъра се различава от файла (%1). Нищо не е "
                                            "записано.")
                                 .arg(mismatch);
            return result;
        }
        pg.exec(QStringLiteral("COMMIT"));
        result.done = true;
        progress(QStringLiteral("Готово: %1 реда са преместени на сървъра (%2).").arg(result.rows).arg(server.serverName()));
    } catch (const FileRefused &r) {
        // A FileRefused raised while reading or checking the file already carries the sentence to
        // show, in why.
        result.refusal = r.why;
    } catch (const PgError &e) {
        // kelm-migrate is an administrator's terminal: the server's own words
        // follow the sentence, to find the rule or the row it refused.
        result.refusal = e.message() + (e.detail().isEmpty() ? QString() : QLatin1Char('\n') + e.detail())
            + QStringLiteral("\nНищо не е записано.");
        // Copied so the caller can tell a missing password apart from other server failures.
        result.passwordNeeded = e.passwordNeeded();
    }
    return result;
}

} // namespace kelm
