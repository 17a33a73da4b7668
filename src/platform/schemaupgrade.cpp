#include "platform/schemaupgrade.h"

#include "platform/connection.h"

namespace kelm {

namespace {

// The steps from each generation to the next, in order. A step names the
// tables it changes with their statement before it, so that the checks know
// exactly what a database of the earlier generation holds.
struct Step {
    const char *table;   // lower-case name of the table the step changes
    const char *before;  // its CREATE statement before the step
    const char *sql;     // the step itself
};

// Generation 0 to 1: the company row keeps the currency of the amounts. Every
// database written before is in leva; the column's default says so for the row
// already there, so the step rewrites no row.
const Step kSteps[] = {
    {"kelmcfg",
     "CREATE TABLE KelmCfg (ID INTEGER PRIMARY KEY AUTOINCREMENT, UserName TEXT, UserAdres TEXT, "
     "UserMOL TEXT, UserBULSTAT TEXT, UserDanN TEXT, UserEmail TEXT, UserCity TEXT, UserCountry TEXT, "
     "UserTel TEXT, UserGSM TEXT, UserURL TEXT)",
     "ALTER TABLE KelmCfg ADD COLUMN Valuta TEXT NOT NULL DEFAULT 'BGN' CHECK (Valuta IN ('BGN', 'EUR'))"},
};
static_assert(sizeof(kSteps) / sizeof(kSteps[0]) == kSchemaGeneration, "one step per generation");

QString mainConnStr(const QString &path)
{
    // The password part marks the main database: the connection checks that the
    // file holds the program's tables before anything runs on it.
    return QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source=") + path
        + QStringLiteral(";Jet OLEDB:Database Password=;");
}

} // namespace

QHash<QString, QString> tablesOfGeneration(int generation)
{
    QHash<QString, QString> tables;
    // Going back from the newest step, each earlier statement replaces the later.
    for (int g = kSchemaGeneration - 1; g >= generation && g >= 0; --g)
        tables.insert(QString::fromLatin1(kSteps[g].table), QString::fromLatin1(kSteps[g].before));
    return tables;
}

QString newerGenerationText(int generation)
{
    return QStringLiteral("Базата данни е записана от по-нова версия на програмата (поколение %1 на данните; "
                          "тази версия познава до поколение %2). Използвайте по-новата версия.")
        .arg(generation)
        .arg(kSchemaGeneration);
}

bool upgradeSchema(const QString &path)
{
    Connection c;
    c.open(mainConnStr(path));
    bool changed = false;
    // The write lock is taken before the generation is read: two copies started
    // together bring the file up once, the second finds it done.
    inTransaction(c, [&] {
        const int generation = c.scalar(QStringLiteral("PRAGMA user_version")).toInt();
        if (generation == kSchemaGeneration)
            return;
        if (generation > kSchemaGeneration || generation < 0)
            throw DbError(ErrNotDatabase, newerGenerationText(generation));
        QString why;
        if (!hasSchemaOfGeneration(c, generation, &why))
            throw DbError(ErrNotDatabase, why);
        for (int g = generation; g < kSchemaGeneration; ++g)
            c.execute(QString::fromLatin1(kSteps[g].sql));
        // A pragma takes no bound value; the number is the program's own.
        c.execute(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaGeneration));
        changed = true;
    });
    c.close();
    return changed;
}

} // namespace kelm
