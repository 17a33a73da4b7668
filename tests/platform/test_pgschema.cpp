// The server's schema generated from the shipped one, on a real throwaway cluster:
// names keeping their case, identities, 0/1 booleans, defaults, the shipped rows
// and the generation; and a database whose order and case folding are the file's.
#include "pgcluster.h"
#include "testdb.h"

#include "platform/database.h"
#include "platform/pglink.h"
#include "platform/pgschema.h"
#include "platform/pgschemacheck.h"

#include <QtTest>


using namespace kelm;

// Qt Test runs each private slot below as one case. Only the first needs no server: it compares
// the parsed schema with a SQLite file and reads generated text. The four others start with
// PG_OR_SKIP and work on databases made by pgtest::newDatabase.
class TestPgSchema : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void generatedFromTheShippedSchema();
    void serverHoldsTheTablesAsTheFileDoes();
    void identitiesGiveEachNumberOnce();
    void serverOrdersAndFoldsCaseAsTheFile();
    void serverDatabaseIsCheckedAsAFileIs();
};

namespace {

// Turns column c of each row into a string, so a whole result compares against a QStringList with
// QCOMPARE. A SQL NULL becomes the marker "<null>" instead of an empty string, which keeps a NULL
// row apart from a row holding ''. Rows keep the order the query returned.
QStringList column(const QList<PgRow> &rows, int c = 0)
{
    QStringList out;
    for (const PgRow &r : rows)
        out << (r.value(c).isNull ? QStringLiteral("<null>") : QString::fromUtf8(r.value(c).text));
    return out;
}

} // namespace

// Checks the schema parsed from the shipped file in two ways. First against a SQLite file built
// from it: same tables, same column count, same type word per column. Then against the server
// statements generated from it, searched as plain text.
void TestPgSchema::generatedFromTheShippedSchema()
{
    // Read from data/schema.sql itself: every table and column of a file made
    // from it, with its type word.
    TestDb file(TestDb::KelmMdb);
    const ShippedSchema &s = shippedSchema();
    for (const SchemaTable &t : s.tables) {
        QVERIFY2(file.conn().hasTable(t.name), qPrintable(t.name));
        // The type map is keyed by lower-cased column name, hence the toLower below; a column the
        // file lacks finds no entry and fails the compare.
        const auto &types = file.conn().columnTypes(t.name);
        QCOMPARE(t.columns.size(), types.size());
        // Every table opens with ID as its key column; the server test relies on this when it
        // checks column 0 for an identity.
        QCOMPARE(t.columns.first().name, QStringLiteral("ID"));
        QCOMPARE(t.columns.first().kind, ColumnKind::Key);
        for (const SchemaColumn &c : t.columns)
            QCOMPARE(c.typeWord, types.value(c.name.toLower()));
    }
    // hasTable above proves each shipped table is in the file; this count, which leaves out
    // SQLite's own sqlite_ tables, proves the file holds no others.
    QCOMPARE(file.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' "
                                        "AND substr(name, 1, 7) <> 'sqlite_'"))
                 .toInt(),
             int(s.tables.size()));
    QVERIFY(s.table(QStringLiteral("Tarifi")));
    // The third column's name holds a hyphen, so on the server it works only quoted, as the checks
    // below expect; value(2) yields an empty column rather than a crash if the table is shorter.
    QCOMPARE(s.table(QStringLiteral("Tarifi"))->columns.value(2).name, QStringLiteral("Trf_20-30"));

    // With true the statements are for a new database; the false form, checked below, leaves out
    // the INSERT of the Users row.
    const QString all = serverSchemaStatements(s, true).join(QLatin1Char('\n'));
    QVERIFY(all.contains(QStringLiteral("\"Trf_20-30\" double precision")));
    // The 0/1 flag becomes a smallint with a numeric default, and the invoice number stays text so
    // its leading zeros survive.
    QVERIFY(all.contains(QStringLiteral("\"plat\" smallint DEFAULT 0")));
    QVERIFY(all.contains(QStringLiteral("\"NomFakt\" text DEFAULT '0000000000'")));
    // Constraints stay, their names quoted (comments with commas and brackets
    // around them in the shipped text notwithstanding).
    QVERIFY2(all.contains(QStringLiteral("\"Valuta\" text NOT NULL DEFAULT 'BGN' CHECK (\"Valuta\" IN ('BGN', 'EUR'))")),
             qPrintable(all));
    QVERIFY(!all.contains(QStringLiteral("driver code")));
    // NULLS FIRST on each ordered column puts NULLs where SQLite's ascending index puts them; the
    // trailing ID, an identity and so never NULL, gets no such clause.
    QVERIFY(all.contains(QStringLiteral("CREATE UNIQUE INDEX \"ux_shof_kod\" ON \"shof\" (\"kod\" NULLS FIRST)")));
    QVERIFY(all.contains(QStringLiteral("CREATE INDEX \"idx_tabl_kola_Data\" ON \"tabl\" (\"kola\" NULLS FIRST, "
                                        "\"Data\" NULLS FIRST, \"ID\")")));
    // A copy of existing data brings its own rows.
    QVERIFY(!serverSchemaStatements(s, false).join(QLatin1Char('\n')).contains(QStringLiteral("INSERT INTO \"Users\"")));

    // A single quote is doubled inside the literal and Cyrillic passes unchanged. A null QVariant
    // becomes the bare keyword. 0.1 must read back as exactly the same double, so no digits are
    // lost in the text form.
    QCOMPARE(pgLiteral(QStringLiteral("Д'Арк")), QStringLiteral("'Д''Арк'"));
    QCOMPARE(pgLiteral(QVariant()), QStringLiteral("NULL"));
    QCOMPARE(pgLiteral(0.1).toDouble(), 0.1);
}

void TestPgSchema::serverHoldsTheTablesAsTheFileDoes()
{
    PG_OR_SKIP();
    // newDatabase(true) gives a database with the generated schema and shipped rows in place; the
    // check test below gets an empty one from newDatabase(false).
    PgLink db(pgtest::newDatabase(true), "test");
    const ShippedSchema &s = shippedSchema();
    for (const SchemaTable &t : s.tables) {
        // The table name goes in as a parameter and is matched exactly, so a name folded to lower
        // case by the generator would return no rows and fail the compare.
        const QList<PgRow> cols = db.query(
            QStringLiteral("SELECT column_name, data_type, is_identity, identity_generation FROM "
                           "information_schema.columns WHERE table_schema='public' AND table_name=$1 "
                           "ORDER BY ordinal_position"),
            {t.name});
        QCOMPARE(column(cols), t.columnNames());
        // Column 0 is the ID: an identity the server always generates, which
        // identitiesGiveEachNumberOnce tests.
        QCOMPARE(QString::fromUtf8(cols.first().value(2).text), QStringLiteral("YES"));
        QCOMPARE(QString::fromUtf8(cols.first().value(3).text), QStringLiteral("ALWAYS"));
        // serverType gives the type as the DDL writes it, while information_schema spells time in
        // full, so the word is widened before comparing.
        for (int i = 1; i < t.columns.size(); ++i) {
            const QString want = serverType(t.columns[i]).replace(QStringLiteral("time"),
                                                                  QStringLiteral("time without time zone"));
            QCOMPARE(QString::fromUtf8(cols[i].value(1).text), want);
        }
    }
    // Nothing but the program's tables and the generation.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema='public'"))
                 .text.toInt(),
             int(s.tables.size()) + 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT \"Generation\" FROM \"KelmGeneration\"")).text.toInt(), s.generation);
    // A second generation row is refused, keeping the table to the single row that
    // serverDatabaseIsCheckedAsAFileIs reads.
    QVERIFY_THROWS_EXCEPTION(PgError, db.exec(QStringLiteral("INSERT INTO \"KelmGeneration\" (\"Generation\") VALUES (9)")));

    // The rows a new database ships with, and the defaults of a trip.
    QCOMPARE(column(db.query(QStringLiteral("SELECT \"Ime\" || '/' || \"Vid\" FROM \"Users\""))),
             QStringList{QStringLiteral("admin/A")});
    QCOMPARE(column(db.query(QStringLiteral("SELECT \"Trf_20-30\" FROM \"Tarifi\""))), QStringList{QStringLiteral("0")});
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM \"KelmCfg\"")).text, QByteArray("1"));
    // Only three columns are given; the rest must come from the defaults. Values are bound as text
    // parameters and cast by the server. 2024-02-29 is a real leap day, unlike the date refused
    // further down.
    db.exec(QStringLiteral("INSERT INTO \"tabl\" (\"Klient\", \"Data\", \"TimeMod\") VALUES ($1, $2, $3)"),
            {QStringLiteral("Д'Арк ООД"), QStringLiteral("2024-02-29"), QStringLiteral("23:59:58")});
    const PgRow trip = db.query(QStringLiteral("SELECT \"plat\", \"Fakt\", \"Doc\", \"NomFakt\", \"Data\", "
                                               "\"TimeMod\", \"Klient\" FROM \"tabl\""))
                           .value(0);
    QStringList got;
    for (const PgValue &v : trip)
        got << QString::fromUtf8(v.text);
    // These are the text forms the server returns. The three flags are 0, the invoice number keeps
    // its zeros, and the apostrophe in the name arrives intact because it was bound, never spliced
    // into the SQL.
    QCOMPARE(got, (QStringList{"0", "0", "0", "0000000000", "2024-02-29", "23:59:58", QStringLiteral("Д'Арк ООД")}));
    // The booleans compare as the queries write them.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM \"tabl\" WHERE \"plat\"=0 AND COALESCE(\"Fakt\",0)=0"))
                 .text,
             QByteArray("1"));
    // A date or time that is none is refused by the server, not stored.
    QVERIFY_THROWS_EXCEPTION(PgError, db.exec(QStringLiteral("INSERT INTO \"tabl\" (\"Data\") VALUES ($1)"),
                                              {QStringLiteral("2023-02-29")}));
    QVERIFY_THROWS_EXCEPTION(PgError, db.exec(QStringLiteral("INSERT INTO \"tabl\" (\"Data\") VALUES ($1)"),
                                              {QString(QStringLiteral(""))}));
    // The company's currency: one of the two, never empty.
    try {
        // Catching the error by hand lets the exact SQLSTATE be compared, so a failure of another
        // kind does not pass as the refusal of the value.
        db.exec(QStringLiteral("UPDATE \"KelmCfg\" SET \"Valuta\"='USD'"));
        QFAIL("a third currency was stored");
    } catch (const PgError &e) {
        QCOMPARE(e.sqlState(), QByteArray("23514"));
    }
    QVERIFY_THROWS_EXCEPTION(PgError, db.exec(QStringLiteral("UPDATE \"KelmCfg\" SET \"Valuta\"=NULL")));
    // The failed updates changed nothing. The column default is 'BGN', so EUR here comes from the
    // shipped row itself.
    QCOMPARE(db.scalar(QStringLiteral("SELECT \"Valuta\" FROM \"KelmCfg\"")).text, QByteArray("EUR"));
    // Names keep their case: the unquoted name is another one.
    QVERIFY_THROWS_EXCEPTION(PgError, db.exec(QStringLiteral("SELECT Data FROM tabl")));
}

void TestPgSchema::identitiesGiveEachNumberOnce()
{
    PG_OR_SKIP();
    PgLink db(pgtest::newDatabase(true), "test");
    // The server gives the numbers: one given by hand is refused...
    try {
        // shof is still empty here, so its kod index cannot be what refuses the row; the exact
        // SQLSTATE is compared all the same.
        db.exec(QStringLiteral("INSERT INTO \"shof\" (\"ID\", \"kod\") VALUES (5, 'A')"));
        QFAIL("an ID given by hand was taken");
    } catch (const PgError &e) {
        QCOMPARE(e.sqlState(), QByteArray("428C9"));
    }
    // ...unless a copy says so, and then the counter is moved past it and past
    // a number the copied file had already given once (deleted since).
    db.exec(QStringLiteral("INSERT INTO \"shof\" (\"ID\", \"kod\") OVERRIDING SYSTEM VALUE VALUES (41, 'A')"));
    // The counter moves past the larger of the table's highest ID and the number given. With 41
    // stored and 0 given, the next ID is 42; with 100 given, it is 101.
    db.exec(identityRestartStatement(QStringLiteral("shof"), 0));
    QCOMPARE(db.scalar(QStringLiteral("INSERT INTO \"shof\" (\"kod\") VALUES ('B') RETURNING \"ID\"")).text,
             QByteArray("42"));
    db.exec(identityRestartStatement(QStringLiteral("shof"), 100));
    QCOMPARE(db.scalar(QStringLiteral("INSERT INTO \"shof\" (\"kod\") VALUES ('C') RETURNING \"ID\"")).text,
             QByteArray("101"));
    // A deleted row's number is not given again.
    db.exec(QStringLiteral("DELETE FROM \"shof\" WHERE \"ID\"=101"));
    QCOMPARE(db.scalar(QStringLiteral("INSERT INTO \"shof\" (\"kod\") VALUES ('D') RETURNING \"ID\"")).text,
             QByteArray("102"));
    // An empty table with nothing given before starts at 1.
    db.exec(identityRestartStatement(QStringLiteral("Firms"), 0));
    QCOMPARE(db.scalar(QStringLiteral("INSERT INTO \"Firms\" (\"SrName\") VALUES ('x') RETURNING \"ID\"")).text,
             QByteArray("1"));
    // The schema's rules hold on the server too: one driver per code.
    QVERIFY_THROWS_EXCEPTION(PgError, db.exec(QStringLiteral("INSERT INTO \"shof\" (\"kod\") VALUES ('A')")));
}

// Fills the same names into a file and into a server database, then compares plain and BG order
// and the rows matched by case-blind patterns. The server side uses lower(), upper() and ILIKE
// under a C collation with a C.UTF-8 ctype.
void TestPgSchema::serverOrdersAndFoldsCaseAsTheFile()
{
    PG_OR_SKIP();
    // These are the cases where bytewise order, case folding and pattern escapes part ways. They
    // include pairs differing only in case (Cyrillic, Latin, Greek, accented Latin), a quote, %
    // and _ as data, a leading space and the empty string.
    const QStringList names{
        QStringLiteral("Ябълка"), QStringLiteral("ябълка"), QStringLiteral("Ангел"), QStringLiteral("ангел"),
        QStringLiteral("Бор"), QStringLiteral("бор"), QStringLiteral("Ѝ"), QStringLiteral("ѝ"),
        QStringLiteral("Щит"), QStringLiteral("ъгъл"), QStringLiteral("Ъгъл"), QStringLiteral("ЮГ"),
        QStringLiteral("юг"), QStringLiteral("Zeta"), QStringLiteral("zeta"), QStringLiteral("alpha"),
        QStringLiteral("Alpha"), QStringLiteral("Д'Арк ООД"), QStringLiteral("100%_чист"), QStringLiteral("100"),
        QStringLiteral(" интервал"), QStringLiteral("Ёлка"), QStringLiteral("ёлка"), QStringLiteral("Ђ"),
        QStringLiteral("Ωмега"), QStringLiteral("ωмега"), QStringLiteral("Müller"), QStringLiteral("müller"),
        QStringLiteral("Гора"), QStringLiteral("гораа"), QStringLiteral("Гор"), QStringLiteral("")};
    TestDb file(TestDb::KelmMdb);
    PgLink server(pgtest::newDatabase(true), "test");
    // The throwaway cluster: its own folder, 127.0.0.1 and its socket only, never
    // the usual port; made with bytewise order and UTF-8 character classes.
    QCOMPARE(server.scalar(QStringLiteral("SHOW listen_addresses")).text, QByteArray("127.0.0.1"));
    QVERIFY(server.scalar(QStringLiteral("SHOW port")).text != "5432");
    QVERIFY(server.scalar(QStringLiteral("SHOW data_directory")).text.startsWith("/tmp/kelm-pg."));
    // The C collation sorts by bytes, like SQLite's default; the C.UTF-8 ctype is what lets
    // lower() and upper() fold Cyrillic and Greek.
    QCOMPARE(column(server.query(QStringLiteral("SELECT pg_encoding_to_char(encoding) || ' ' || datcollate || ' ' || "
                                                "datctype FROM pg_database WHERE datname = current_database()"))),
             QStringList{QStringLiteral("UTF8 C C.UTF-8")});
    // Both sides get the names in the same order, so their IDs agree and ORDER BY ID gives
    // matching lists below.
    for (const QString &n : names) {
        file.exec(QStringLiteral("INSERT INTO Firms (SrName) VALUES (?)"), {n});
        server.exec(QStringLiteral("INSERT INTO \"Firms\" (\"SrName\") VALUES ($1)"), {n});
    }
    // Reads through the program's own Recordset on the file connection, so the BG collation and
    // LIKE are the ones the program gets.
    auto fileList = [&](const QString &sql) {
        QStringList out;
        Recordset rs;
        rs.open(file.conn(), sql);
        for (; !rs.eof(); rs.moveNext())
            out << rs.value(QStringLiteral("SrName")).toString();
        return out;
    };
    // Plain order: bytewise, as SQLite's.
    QCOMPARE(column(server.query(QStringLiteral("SELECT \"SrName\" FROM \"Firms\" ORDER BY \"SrName\""))),
             fileList(QStringLiteral("SELECT SrName FROM Firms ORDER BY SrName")));
    // The Bulgarian order of the file's collation BG: case folded first, then as stored.
    QCOMPARE(column(server.query(
                 QStringLiteral("SELECT \"SrName\" FROM \"Firms\" ORDER BY lower(\"SrName\"), \"SrName\""))),
             fileList(QStringLiteral("SELECT SrName FROM Firms ORDER BY SrName COLLATE BG")));
    // Case-blind Cyrillic matching, and a typed % or _ matching only itself.
    const struct {
        QString pattern;
    } patterns[] = {{QStringLiteral("я%")}, {QStringLiteral("ЯБЪЛКА")}, {QStringLiteral("%ъгъл%")},
                    {QStringLiteral("100\\%\\_%")}, {QStringLiteral("ω%")}, {QStringLiteral("ё_ка")},
                    {QStringLiteral("д'арк%")}};
    // Each pattern must match something on the file, so two empty results cannot pass as
    // agreement. The SQL escape is one backslash: 100\%\_% matches only 100%_чист, not 100, while
    // ё_ка matches both Ёлка and ёлка.
    for (const auto &p : patterns) {
        QStringList onServer = column(server.query(
            QStringLiteral("SELECT \"SrName\" FROM \"Firms\" WHERE \"SrName\" ILIKE $1 ESCAPE '\\' ORDER BY \"ID\""),
            {p.pattern}));
        QStringList onFile;
        Recordset rs;
        rs.open(file.conn(), QStringLiteral("SELECT SrName FROM Firms WHERE SrName LIKE ? ESCAPE '\\' ORDER BY ID"),
                {p.pattern});
        for (; !rs.eof(); rs.moveNext())
            onFile << rs.value(QStringLiteral("SrName")).toString();
        QVERIFY2(!onFile.isEmpty(), qPrintable(p.pattern));
        QCOMPARE(onServer, onFile);
    }
    // column() reads only column 0, so this compares the lower() result alone; upper() is checked
    // separately below.
    QCOMPARE(column(server.query(QStringLiteral("SELECT lower($1), upper($2)"),
                                 {QStringLiteral("ЯБЪЛКА Ѝ Ω"), QStringLiteral("ябълка ѝ ω")}))
                 .join(QLatin1Char('|')),
             QStringLiteral("ябълка ѝ ω"));
    QCOMPARE(QString::fromUtf8(server.query(QStringLiteral("SELECT upper($1)"), {QStringLiteral("ябълка ѝ ω")})
                                   .value(0)
                                   .value(0)
                                   .text),
             QStringLiteral("ЯБЪЛКА Ѝ Ω"));
}

// checkServerSchema sorts a database into Empty, Foreign, Current, Newer or Older against the
// shipped schema. It also gives a problem text naming the server and what it found.
void TestPgSchema::serverDatabaseIsCheckedAsAFileIs()
{
    PG_OR_SKIP();
    const ShippedSchema &s = shippedSchema();
    const DbConfig emptyConfig = pgtest::newDatabase(false);
    PgLink empty(emptyConfig, "test");
    ServerSchemaCheck c = checkServerSchema(empty, emptyConfig, s);
    QCOMPARE(c.state, ServerSchemaState::Empty);
    // An empty database's message points to kelm-migrate and names the server from the
    // configuration.
    QVERIFY2(c.problem.contains(QStringLiteral("kelm-migrate")) && c.problem.contains(emptyConfig.serverName()),
             qPrintable(c.problem));
    // A single table with a program name but another shape is enough to turn Empty into Foreign.
    empty.exec(QStringLiteral("CREATE TABLE \"tabl\" (x text)"));
    QCOMPARE(checkServerSchema(empty, emptyConfig, s).state, ServerSchemaState::Foreign);

    const DbConfig config = pgtest::newDatabase(true);
    PgLink db(config, "test");
    c = checkServerSchema(db, config, s);
    QVERIFY2(c.problem.isEmpty(), qPrintable(c.problem));
    QCOMPARE(c.state, ServerSchemaState::Current);
    QCOMPARE(c.generation, s.generation);
    // A shipped index may be missing, as on a file.
    db.exec(QStringLiteral("DROP INDEX \"idx_tabl_Marsh\""));
    QCOMPARE(checkServerSchema(db, config, s).state, ServerSchemaState::Current);

    // Each change (its statements parted by "|") made in a transaction that is then rolled back.
    const struct {
        const char *change;
        ServerSchemaState state;
        const char *named;
    } changes[] = {
        {"ALTER TABLE \"tabl\" DROP COLUMN \"TimeMod\"", ServerSchemaState::Foreign, "TimeMod"},
        {"ALTER TABLE \"tabl\" ADD COLUMN \"Бележка\" text", ServerSchemaState::Foreign, "Бележка"},
        {"ALTER TABLE \"tabl\" ALTER COLUMN \"km\" TYPE text", ServerSchemaState::Foreign, "km"},
        {"ALTER TABLE \"KelmCfg\" ALTER COLUMN \"Valuta\" DROP NOT NULL", ServerSchemaState::Foreign, "Valuta"},
        {"ALTER TABLE \"shof\" RENAME COLUMN \"ime\" TO \"Ime\"", ServerSchemaState::Foreign, "Ime"},
        {"DROP TABLE \"Nalich\"", ServerSchemaState::Foreign, "Nalich"},
        {"CREATE TABLE \"Бележки\" (x text)", ServerSchemaState::Foreign, "Бележки"},
        {"CREATE VIEW \"trips\" AS SELECT * FROM \"tabl\"", ServerSchemaState::Foreign, "trips"},
        {"CREATE INDEX \"mine\" ON \"tabl\" (\"ton\")", ServerSchemaState::Foreign, "mine"},
        {"CREATE FUNCTION f() RETURNS trigger LANGUAGE plpgsql AS 'BEGIN RETURN NEW; END'|"
         "CREATE TRIGGER t BEFORE INSERT ON \"tabl\" FOR EACH ROW EXECUTE FUNCTION f()",
         ServerSchemaState::Foreign, "тригери"},
        {"UPDATE \"KelmGeneration\" SET \"Generation\" = \"Generation\" + 1", ServerSchemaState::Newer,
         "по-нова версия"},
        {"UPDATE \"KelmGeneration\" SET \"Generation\" = \"Generation\" - 1", ServerSchemaState::Older,
         "по-старо"},
        {"DELETE FROM \"KelmGeneration\"", ServerSchemaState::Foreign, "не е база данни"},
    };
    for (const auto &change : changes) {
        // The check runs inside the open transaction on the same link, so it sees the change.
        // PostgreSQL rolls DDL back too, so each entry starts from the current schema. Rolling
        // back before the asserts keeps a failing entry from leaving the transaction open.
        db.exec(QStringLiteral("BEGIN"));
        // Splitting on | lets one entry carry the function and the trigger that needs it.
        for (const QString &statement : QString::fromUtf8(change.change).split(QLatin1Char('|')))
            db.exec(statement);
        c = checkServerSchema(db, config, s);
        db.exec(QStringLiteral("ROLLBACK"));
        QVERIFY2(c.state == change.state, change.change);
        QVERIFY2(c.problem.contains(QString::fromUtf8(change.named)) && c.problem.contains(config.serverName()),
                 qPrintable(c.problem));
    }
    // The rollbacks must have undone every change, the index dropped earlier apart, which leaves
    // the state Current.
    QCOMPARE(checkServerSchema(db, config, s).state, ServerSchemaState::Current);
}

// No widgets are used, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestPgSchema)
#include "test_pgschema.moc"
