// The program's SQL as the server takes it: the translation as text, then the
// program's own statements run on a seeded Kelm.mdb and on the same data moved
// onto a throwaway server, row by row alike.
#include "backends.h"
#include "pgcluster.h"
#include "seed.h"
#include "levaseed.h"
#include "testdb.h"

#include "common/globals.h"
#include "platform/database.h"
#include "platform/pgdialect.h"
#include "platform/pglink.h"
#include "platform/pgmigrate.h"
#include "platform/pgschema.h"
#include "platform/numbers.h"
#include "platform/sqldialect.h"
#include "platform/sqltokens.h"
#include "platform/storedvalues.h"

#include <QtTest>

#include <libpq-fe.h>

#include <cmath>

using namespace kelm;

// Checks that the program's SQLite-style statements still work once translated for the server. The
// first five slots compare toServerSql's output with fixed expected text. The last two run the
// same statements on a SQLite test file and on a fresh server database, then require matching
// answers. onFile and onServer each turn a result into an Answer: field names plus rows of text,
// with Null written as "<null>". difference compares two Answers field by field and row by row,
// and sameValue forgives tiny floating differences. The final slot seeds a file, migrates it to
// the server and then runs ordered reads, then writes whose order matters because each write sees
// the rows earlier ones left.
class TestPgDialect : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt runs each private slot as one test, in declaration order; the two slots that need a
    // server begin with PG_OR_SKIP and SQLITE_ONLY before touching either engine.
    void tokensKeepQuotedTextsWhole();
    void valuesAndPlaceholdersInsideQuotesAreUntouched();
    void schemaNamesAreQuotedInTheSchemasCase();
    void bulgarianOrderLikeAndDistinctAsTheServerTakesThem();
    void functionsAndOrderHintsAsTheServerHasThem();
    void functionsAndOperatorsGiveSqlitesResults();
    void programStatementsGiveTheSameRowsOnBothEngines();
};

// The tokeniser must keep a string, a quoted name and a SQLite bracket name each as one token, and
// drop comments, so later rewrites never see a placeholder or keyword hidden inside them.
void TestPgDialect::tokensKeepQuotedTextsWhole()
{
    // The ? inside the block comment and inside the line comment must not become tokens; both
    // comments disappear from the list, so neither could later be numbered as a placeholder.
    const QVector<SqlToken> t =
        sqlTokens(QStringLiteral("SELECT 'Д''Арк -- ООД', \"Trf_20-30\" /* x ? */ FROM tabl -- ?\nWHERE a<>?1.5e3"));
    // Only the token texts are gathered here, so the comparison below checks the split points and
    // leaves the kinds to the two separate checks that follow.
    QStringList texts;
    for (const SqlToken &x : t)
        texts << x.text;
    // A quoted name's text loses its double quotes, while a string keeps its single quotes and its
    // doubled inner quote. The placeholder's number stops at the decimal point: "?1.5e3" splits
    // into "?1" and ".5e3", not into a placeholder followed by a number.
    QCOMPARE(texts, (QStringList{"SELECT", "'Д''Арк -- ООД'", ",", "Trf_20-30", "FROM", "tabl", "WHERE", "a", "<>",
                                 "?1", ".5e3"}));
    // Index 3 is the name written in double quotes; its kind, not its text, keeps the fact that it
    // was quoted once the quotes are stripped.
    QCOMPARE(t.at(3).kind, SqlToken::QuotedName);
    QCOMPARE(t.at(1).kind, SqlToken::String);
    // sqlText rebuilds text from tokens. A doubled quote inside a quoted name must come back
    // doubled, or the name would end early and the rest of the statement would be read as code.
    QCOMPARE(sqlText(sqlTokens(QStringLiteral("SELECT \"a\"\"b\" FROM t"))), QStringLiteral("SELECT \"a\"\"b\" FROM t"));
    // SQLite's [name] is a name; the server's arrays stay arrays.
    QCOMPARE(sqlText(sqlTokens(QStringLiteral("SELECT [Trf_20-30], f(VARIADIC ARRAY[\"kola\"::text, 'a]']::text[]), a[1] FROM t"))),
             QStringLiteral("SELECT \"Trf_20-30\", f(VARIADIC ARRAY[\"kola\"::text, 'a]']::text[]), a[1] FROM t"));
    // An unclosed quote runs to the end instead of swallowing nothing.
    QCOMPARE(sqlTokens(QStringLiteral("SELECT 'abc")).size(), 2);
    // The server's own array (the data layer's row signature) is no quoted name.
    QCOMPARE(toServerSql(QStringLiteral("SELECT kelm_rowsig(VARIADIC ARRAY[\"Data\"::text,kola::text]::text[]) FROM tabl WHERE ID=?")),
             QStringLiteral("SELECT kelm_rowsig(VARIADIC ARRAY[\"Data\"::text,\"kola\"::text]::text[]) FROM \"tabl\" WHERE \"ID\"=$1"));
}

// Placeholders are numbered $1, $2 and so on, counting only those outside strings. Quoted values
// pass through byte for byte, even when they contain ?, LIKE or COLLATE.
void TestPgDialect::valuesAndPlaceholdersInsideQuotesAreUntouched()
{
    // Three question marks appear in the text but only two lie outside quotes, so the final Ime<>?
    // becomes $2, not $3. The LIKE and COLLATE words inside the Password and Vid values are left
    // as written.
    QCOMPARE(toServerSql(QStringLiteral("SELECT count(*) FROM Users WHERE Ime=? AND Password='? kola LIKE x' "
                                        "AND Vid<>'Д''Арк COLLATE BG' AND Ime<>?")),
             QStringLiteral("SELECT count(*) FROM \"Users\" WHERE \"Ime\"=$1 AND \"Password\"='? kola LIKE x' "
                            "AND \"Vid\"<>'Д''Арк COLLATE BG' AND \"Ime\"<>$2"));
    // A backslash in a value is a plain character on both engines.
    QCOMPARE(toServerSql(QStringLiteral("UPDATE shof SET adres='C:\\Път\\' WHERE kod=?")),
             QStringLiteral("UPDATE \"shof\" SET \"adres\"='C:\\Път\\' WHERE \"kod\"=$1"));
}

// Every unquoted name is rewritten in the exact case the schema gives it, looked up per table. The
// server folds unquoted names to lower case, so each one is emitted quoted to keep that case.
void TestPgDialect::schemaNamesAreQuotedInTheSchemasCase()
{
    // One word, three cases: kola in tabl and Config, Kola in RowdList.
    QCOMPARE(toServerSql(QStringLiteral("SELECT Data,Kola,KM,Ton,Bruto FROM tabl WHERE Kola=? ORDER BY data")),
             QStringLiteral("SELECT \"Data\",\"kola\",\"km\",\"ton\",\"bruto\" FROM \"tabl\" WHERE \"kola\"=$1 "
                            "ORDER BY \"Data\" NULLS FIRST, \"tabl\".\"ID\""));
    // RowdList spells Kola and KM with capitals, so the same lower-case words written here come
    // out capitalised. A plain read of one table with no order of its own gets its ID appended as
    // the order.
    QCOMPARE(toServerSql(QStringLiteral("SELECT kola, KM FROM RowdList")),
             QStringLiteral("SELECT \"Kola\", \"KM\" FROM \"RowdList\" ORDER BY \"RowdList\".\"ID\""));
    // In Config only kola is lower case while Razhod and Ton keep capitals, so the same statement
    // shape yields a different mix of cases than in tabl.
    QCOMPARE(toServerSql(QStringLiteral("SELECT Kola,Razhod,Ton FROM Config WHERE Kola=?")),
             QStringLiteral("SELECT \"kola\",\"Razhod\",\"Ton\" FROM \"Config\" WHERE \"kola\"=$1 ORDER BY \"Config\".\"ID\""));
    // A subquery reads its own table first; a qualified name its alias's table.
    QCOMPARE(toServerSql(QStringLiteral("SELECT km FROM tabl WHERE kola IN (SELECT kola FROM RowdList WHERE km>1)")),
             QStringLiteral("SELECT \"km\" FROM \"tabl\" WHERE \"kola\" IN (SELECT \"Kola\" FROM \"RowdList\" WHERE "
                            "\"KM\">1) ORDER BY \"tabl\".\"ID\""));
    // Across a join the expected text adds no key order. Each alias prefix picks its own table's
    // spelling: r.kola becomes Kola from RowdList, and t.kola stays kola from tabl.
    QCOMPARE(toServerSql(QStringLiteral("SELECT r.kola, t.kola FROM RowdList r JOIN tabl AS t ON t.Data=r.Data")),
             QStringLiteral("SELECT r.\"Kola\", t.\"kola\" FROM \"RowdList\" r JOIN \"tabl\" AS t ON t.\"Data\"=r.\"Data\""));
    // Quoted names keep theirs; the table before its column too; a name of no
    // table (a scratch table, an alias, a function) stays as written, and an
    // alias keeps the case it is given, as SQLite answers it.
    QCOMPARE(toServerSql(QStringLiteral("SELECT \"tabl\".ID AS kelm_RowKey, \"trf_20-30\" FROM Tarifi, TempKlients")),
             QStringLiteral("SELECT \"tabl\".\"ID\" AS \"kelm_RowKey\", \"Trf_20-30\" FROM \"Tarifi\", TempKlients"));
    // Aliases are quoted exactly as declared. A later reference written in another case,
    // broi_legs, is emitted with the alias's spelling Broi_Legs. An aggregate without GROUP BY
    // gets no key order appended.
    QCOMPARE(toServerSql(QStringLiteral("SELECT SUM(KM) AS SumKM, count(*) AS Broi_Legs FROM Marsh ORDER BY broi_legs")),
             QStringLiteral("SELECT SUM(\"KM\") AS \"SumKM\", count(*) AS \"Broi_Legs\" FROM \"Marsh\" "
                            "ORDER BY \"Broi_Legs\" NULLS FIRST"));
    // An INSERT's column list gets the schema's case, and its placeholders count from $1 in the
    // order they appear in VALUES.
    QCOMPARE(toServerSql(QStringLiteral("INSERT INTO Marsh(MarshID, Marsh) VALUES (?, ?)")),
             QStringLiteral("INSERT INTO \"Marsh\"(\"MarshID\", \"Marsh\") VALUES ($1, $2)"));
}

// Covers three rewrites: COLLATE BG inside ORDER BY, LIKE turned into ILIKE with an explicit
// ESCAPE, and SELECT DISTINCT with an ORDER BY turned into GROUP BY over the selected columns.
void TestPgDialect::bulgarianOrderLikeAndDistinctAsTheServerTakesThem()
{
    // COLLATE BG in ORDER BY: lower(x), x; Null first as SQLite puts it (last
    // in descending order); a key, never Null, without a word on Nulls.
    QCOMPARE(toServerSql(QStringLiteral("SELECT * FROM Firms ORDER BY SrName COLLATE BG")),
             QStringLiteral("SELECT * FROM \"Firms\" ORDER BY lower(\"SrName\") NULLS FIRST, \"SrName\" NULLS FIRST, \"Firms\".\"ID\""));
    // DESC carries onto both generated terms, and Nulls move last to match SQLite's descending
    // order. The trailing ID is the table key, so the expected text appends no further key after
    // it and puts no Null clause on it.
    QCOMPARE(toServerSql(QStringLiteral("SELECT kod FROM shof ORDER BY kod COLLATE BG DESC, ID")),
             QStringLiteral("SELECT \"kod\" FROM \"shof\" ORDER BY lower(\"kod\") DESC NULLS LAST, \"kod\" DESC NULLS LAST, "
                            "\"ID\""));
    // The three ? become $1, $2 and $3 in reading order, BETWEEN's two included. The plain Data
    // term still gains NULLS FIRST and then the key as a tie-break.
    QCOMPARE(toServerSql(QStringLiteral("SELECT * FROM tabl WHERE kola=? AND Data BETWEEN ? AND ? ORDER BY Data")),
             QStringLiteral("SELECT * FROM \"tabl\" WHERE \"kola\"=$1 AND \"Data\" BETWEEN $2 AND $3 ORDER BY \"Data\" NULLS FIRST, \"tabl\".\"ID\""));
    // An OR in the filter leaves the order rewrite the same: Data NULLS FIRST, then the table's
    // ID.
    QCOMPARE(toServerSql(QStringLiteral("SELECT * FROM tabl WHERE kola=? OR Data>? ORDER BY Data")),
             QStringLiteral("SELECT * FROM \"tabl\" WHERE \"kola\"=$1 OR \"Data\">$2 ORDER BY \"Data\" NULLS FIRST, \"tabl\".\"ID\""));
    // Elsewhere BG compares as the server does (equal only when equal).
    QCOMPARE(toServerSql(QStringLiteral("SELECT 1 FROM shof WHERE ime COLLATE BG = ?")),
             QStringLiteral("SELECT 1 FROM \"shof\" WHERE \"ime\" = $1 ORDER BY \"shof\".\"ID\""));
    // LIKE as ILIKE; without ESCAPE the server would take "\" as one.
    QCOMPARE(toServerSql(QStringLiteral("SELECT * FROM Sklad WHERE Name LIKE ? ESCAPE '\\' AND DocVid NOT LIKE ? "
                                        "AND VidKol LIKE 'P%' ORDER BY ID")),
             QStringLiteral("SELECT * FROM \"Sklad\" WHERE \"Name\" ILIKE $1 ESCAPE '\\' AND \"DocVid\" NOT ILIKE $2 "
                            "ESCAPE '' AND \"VidKol\" ILIKE 'P%' ESCAPE '' ORDER BY \"ID\""));
    // A LIKE inside CASE still becomes ILIKE. Its ESCAPE '' lands after the whole concatenated
    // pattern 'a' || $1, before THEN.
    QCOMPARE(toServerSql(QStringLiteral("SELECT CASE WHEN Name LIKE 'a' || ? THEN 1 END FROM Nalich")),
             QStringLiteral("SELECT CASE WHEN \"Name\" ILIKE 'a' || $1 ESCAPE '' THEN 1 END FROM \"Nalich\" ORDER BY \"Nalich\".\"ID\""));
    // A pattern that opens a group of its own (a cast, a call, parentheses)
    // gets its ESCAPE after the whole of it, never inside the group.
    QCOMPARE(toServerSql(QStringLiteral("SELECT 1 FROM tabl WHERE NomFakt NOT LIKE 'L' || CAST(kod AS INTEGER) || '/%' AND ID=?")),
             QStringLiteral("SELECT 1 FROM \"tabl\" WHERE \"NomFakt\" NOT ILIKE 'L' || CAST(\"kod\" AS bigint) || '/%' ESCAPE '' "
                            "AND \"ID\"=$1"));
    // In the first LIKE the pattern ends at the closing parenthesis of the group holding the
    // comparison, so ESCAPE goes just inside it. In the second the pattern is itself
    // parenthesised, so ESCAPE follows that group. With no ORDER BY given, the expected order is
    // tabl.Marsh and then the key.
    QCOMPARE(toServerSql(QStringLiteral("SELECT 1 FROM tabl WHERE (Marsh LIKE lower('L') || '/%') OR Marsh LIKE ('a' || ?)")),
             QStringLiteral("SELECT 1 FROM \"tabl\" WHERE (\"Marsh\" ILIKE lower('L') || '/%' ESCAPE '') OR \"Marsh\" ILIKE "
                            "('a' || $1) ESCAPE '' ORDER BY \"tabl\".\"Marsh\" NULLS FIRST, \"tabl\".\"ID\""));
    // SELECT DISTINCT … ORDER BY an expression not selected: GROUP BY.
    QCOMPARE(toServerSql(QStringLiteral("SELECT DISTINCT kod,ime FROM shof ORDER BY kod COLLATE BG, ime COLLATE BG")),
             QStringLiteral("SELECT \"kod\",\"ime\" FROM \"shof\" GROUP BY \"kod\", \"ime\" ORDER BY lower(\"kod\") "
                            "NULLS FIRST, \"kod\" NULLS FIRST, lower(\"ime\") NULLS FIRST, \"ime\" NULLS FIRST"));
    // A single selected column in descending order is also turned into GROUP BY; its Nulls go last
    // to match DESC.
    QCOMPARE(toServerSql(QStringLiteral("SELECT DISTINCT NomFakt FROM tabl WHERE NomFakt<>? ORDER BY NomFakt DESC")),
             QStringLiteral("SELECT \"NomFakt\" FROM \"tabl\" WHERE \"NomFakt\"<>$1 GROUP BY \"NomFakt\" "
                            "ORDER BY \"NomFakt\" DESC NULLS LAST"));
    // Without ORDER BY, or in a subquery without one, DISTINCT stays.
    QCOMPARE(toServerSql(QStringLiteral("SELECT n.Name FROM (SELECT DISTINCT Name FROM Sklad) n ORDER BY n.Name COLLATE BG")),
             QStringLiteral("SELECT n.\"Name\" FROM (SELECT DISTINCT \"Name\" FROM \"Sklad\") n "
                            "ORDER BY lower(n.\"Name\") NULLS FIRST, n.\"Name\" NULLS FIRST"));
}

// Checks functions and order hints whose spelling or behaviour differs between SQLite and the
// server, and the order the translation adds where a statement names none.
void TestPgDialect::functionsAndOrderHintsAsTheServerHasThem()
{
    // The unary + before Data is dropped. The bare column still gains NULLS FIRST, and the
    // explicit ID keeps its place as the last key.
    QCOMPARE(toServerSql(QStringLiteral("SELECT * FROM Sklad WHERE VidKol=? ORDER BY +Data, ID")),
             QStringLiteral("SELECT * FROM \"Sklad\" WHERE \"VidKol\"=$1 ORDER BY \"Data\" NULLS FIRST, \"ID\""));
    // SQLite's last_insert_rowid() is sent as the server's lastval(), which reports the value most
    // recently taken from a sequence in the session.
    QCOMPARE(toServerSql(QStringLiteral("SELECT last_insert_rowid()")), QStringLiteral("SELECT lastval()"));
    // length() of a number is the length of its text, as on SQLite.
    QCOMPARE(toServerSql(QStringLiteral("SELECT length(Kol), LENGTH(Name || ?) FROM Sklad")),
             QStringLiteral("SELECT length(CAST(\"Kol\" AS text)), LENGTH(CAST(\"Name\" || $1 AS text)) FROM \"Sklad\" "
                            "ORDER BY \"Sklad\".\"ID\""));
    // IFNULL becomes COALESCE, and one-argument ROUND gains an explicit 0 digits argument. round
    // with its own digits is left alone, and lower-case function names keep their case.
    QCOMPARE(toServerSql(QStringLiteral("SELECT IFNULL(Broi, 0), ROUND(Edin), round(Edin, 2) FROM Nalich")),
             QStringLiteral("SELECT COALESCE(\"Broi\", 0), ROUND(\"Edin\", 0), round(\"Edin\", 2) FROM \"Nalich\" ORDER BY \"Nalich\".\"ID\""));
    // Two-argument max becomes GREATEST wrapped in a CASE that gives Null when either argument is
    // Null, because the server's GREATEST skips Nulls. Each copy of the first ? stays $1, so the
    // next ? is $2. One-argument min is an aggregate and stays as written; INTEGER and REAL casts
    // become bigint and double precision.
    QCOMPARE(toServerSql(QStringLiteral("SELECT max(Kol, ?), min(Kol), CAST(Kol AS INTEGER), CAST(? AS REAL) FROM Sklad")),
             QStringLiteral("SELECT CASE WHEN GREATEST(\"Kol\", $1) IS NULL OR (\"Kol\") IS NULL OR ($1) IS NULL THEN NULL "
                            "ELSE GREATEST(\"Kol\", $1) END, "
                            "min(\"Kol\"), CAST(\"Kol\" AS bigint), CAST($2 AS double precision) FROM \"Sklad\""));
    // IS ? and IS NOT ? turn into the null-safe DISTINCT forms, so a Null parameter matches a Null
    // column just as SQLite's IS does. IS NOT NULL needs no change.
    QCOMPARE(toServerSql(QStringLiteral("SELECT 1 FROM shof WHERE kod IS ? AND ime IS NOT ? AND EGN IS NOT NULL")),
             QStringLiteral("SELECT 1 FROM \"shof\" WHERE \"kod\" IS NOT DISTINCT FROM $1 AND \"ime\" IS DISTINCT FROM $2 "
                            "AND \"EGN\" IS NOT NULL ORDER BY \"shof\".\"ID\""));
    // A compound's ORDER BY names output columns only; groups come in order of
    // their values as SQLite gives them, before LIMIT, after HAVING.
    QCOMPARE(toServerSql(QStringLiteral("SELECT kod FROM shof UNION SELECT kod FROM tabl ORDER BY kod")),
             QStringLiteral("SELECT \"kod\" FROM \"shof\" UNION SELECT \"kod\" FROM \"tabl\" ORDER BY \"kod\" NULLS FIRST"));
    // GROUP BY without an order gains ORDER BY kola NULLS FIRST, placed after HAVING and before
    // LIMIT 5. This way the five groups kept are the first five by value, not an arbitrary five.
    QCOMPARE(toServerSql(QStringLiteral("SELECT kola, count(*) FROM tabl GROUP BY kola HAVING count(*)>1 LIMIT 5")),
             QStringLiteral("SELECT \"kola\", count(*) FROM \"tabl\" GROUP BY \"kola\" HAVING count(*)>1 ORDER BY "
                            "\"kola\" NULLS FIRST LIMIT 5"));
    // Unordered reads of one table: by the index SQLite would read them from,
    // else by key; distinct values by index, else in order of first appearance.
    QCOMPARE(toServerSql(QStringLiteral("SELECT kola FROM Config")),
             QStringLiteral("SELECT \"kola\" FROM \"Config\" ORDER BY \"Config\".\"kola\" NULLS FIRST, \"Config\".\"ID\""));
    // With no index to follow, DISTINCT becomes GROUP BY ordered by each group's smallest ID. That
    // puts a value where its first row stands: values first seen at keys 3, 1 and 2 come out in
    // key order 1, 2, 3.
    QCOMPARE(toServerSql(QStringLiteral("SELECT DISTINCT Marsh FROM Marsh")),
             QStringLiteral("SELECT \"Marsh\" FROM \"Marsh\" GROUP BY \"Marsh\" ORDER BY min(\"ID\") NULLS FIRST"));
    // LIMIT with no ORDER BY gets the key order inserted before it, so the three rows kept are the
    // ones with the lowest IDs.
    QCOMPARE(toServerSql(QStringLiteral("SELECT * FROM Marsh WHERE MarshID=? LIMIT 3")),
             QStringLiteral("SELECT * FROM \"Marsh\" WHERE \"MarshID\"=$1 ORDER BY \"Marsh\".\"ID\" LIMIT 3"));
    // group_concat becomes string_agg over the value cast to text. When no separator is given, ','
    // is supplied.
    QCOMPARE(toServerSql(QStringLiteral("SELECT group_concat(DocVid), group_concat(Name, '|') FROM Sklad")),
             QStringLiteral("SELECT string_agg((\"DocVid\")::text, ','), string_agg((\"Name\")::text, '|') FROM \"Sklad\""));
    // char() with several codes becomes one chr() per code, joined with ||. The unaliased subquery
    // in FROM gets the generated alias kelm_sub1, while the two aliased subqueries and the IN
    // subquery keep their text.
    QCOMPARE(toServerSql(QStringLiteral("SELECT 'a' || char(9) || char(1076, 1098) FROM (SELECT * FROM Users), "
                                        "(SELECT 1) AS x, (SELECT 2) y WHERE 1 IN (SELECT 1)")),
             QStringLiteral("SELECT 'a' || (chr(9)) || (chr(1076) || chr(1098)) FROM (SELECT * FROM \"Users\") AS kelm_sub1, "
                            "(SELECT 1) AS x, (SELECT 2) y WHERE 1 IN (SELECT 1)"));
    // A date or time column against a text that is no date: compared as text.
    QCOMPARE(toServerSql(QStringLiteral("SELECT COALESCE(DateMod,''), COALESCE(Data, '2026-01-01') FROM tabl WHERE "
                                        "Data<>'' AND ''<TimeMod AND Data>='2026-01-01' AND Marsh<>''")),
             QStringLiteral("SELECT COALESCE(\"DateMod\"::text,''), COALESCE(\"Data\", '2026-01-01') FROM \"tabl\" WHERE "
                            "\"Data\"::text<>'' AND ''<\"TimeMod\"::text AND \"Data\">='2026-01-01' AND \"Marsh\"<>'' "
                            "ORDER BY \"tabl\".\"ID\""));
    // rowid is sent as the key column ID, and SQLite's == as =. An aggregate-only select gets no
    // order appended.
    QCOMPARE(toServerSql(QStringLiteral("SELECT count(*) FROM Marsh WHERE rowid >= ? AND ListID == ?")),
             QStringLiteral("SELECT count(*) FROM \"Marsh\" WHERE \"ID\" >= $1 AND \"ListID\" = $2"));
}

namespace {

// A value as text for the server, as the data layer stores it.
QByteArray serverText(const QVariant &v)
{
    // The value passes through toStorage first, so the parameter reaches the server in the form
    // the data layer stores. An invalid or Null result gives a null QByteArray, which onServer
    // turns into a Null parameter.
    const QVariant s = toStorage(v);
    if (!s.isValid() || s.isNull())
        return {};
    // Doubles are printed with 17 significant digits, enough to rebuild the same double: 0.1 goes
    // out as 0.10000000000000001, not a rounded 0.1.
    if (s.typeId() == QMetaType::Double)
        return QByteArray::number(s.toDouble(), 'g', 17);
    // Everything else goes as UTF-8 text, the encoding onServer also uses for the statement, so
    // Cyrillic values arrive unchanged.
    return s.toString().toUtf8();
}

// One statement's outcome on either engine, all in text form. A non-empty error makes difference
// report both engines' errors instead of comparing rows.
struct Answer {
    // Column names as each engine reports them; difference compares only those that are plain
    // identifiers.
    QStringList fields;
    QVector<QStringList> rows; // each value as text, "<null>" for Null
    // The engine's message. On the server side the translated statement is appended, so a failure
    // shows what was actually sent.
    QString error;
};

// Renders a SQLite value as fixed text so it can be compared with the server's text output. Null
// or invalid becomes "<null>", booleans 1 or 0, dates yyyy-MM-dd, times HH:mm:ss, and anything
// else uses QVariant's own text.
QString shown(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("<null>");
    switch (v.typeId()) {
    case QMetaType::Bool:
        // Booleans become digits, the form used for the other side's integer flags.
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Double:
        // Doubles use 17 significant digits so no information is lost. sameValue later accepts the
        // last-digit differences this can show between engines.
        return QString::number(v.toDouble(), 'g', 17);
    default:
        return v.toString();
    }
}

// Runs a statement through the program's Connection. The field callback records the names, and the
// row callback renders each value with shown. A DbError is caught into error instead of escaping,
// so a failing statement yields a report rather than aborting the test.
Answer onFile(Connection &conn, const QString &sql, const QVariantList &params)
{
    Answer a;
    try {
        // forEachRow's first callback receives the column names and its second receives each row;
        // both write into the same Answer.
        conn.forEachRow(sql, params, [&](const QStringList &f) { a.fields = f; },
                        [&](const QVector<QVariant> &row) {
                            QStringList r;
                            for (const QVariant &v : row)
                                r << shown(v);
                            a.rows.append(r);
                        });
    } catch (const DbError &e) {
        a.error = e.text();
    }
    return a;
}

// Translates the statement with toServerSql and runs it on the raw libpq handle, so the program's
// own server layer is not between the text and the result. Each parameter is first rendered by
// serverText.
Answer onServer(PgLink &pg, const QString &sql, const QVariantList &params)
{
    Answer a;
    // texts owns the parameter bytes and values holds pointers into it, so texts must stay alive
    // until PQexecParams returns.
    QVector<QByteArray> texts;
    QVector<const char *> values;
    for (const QVariant &p : params)
        texts << serverText(p);
    for (int i = 0; i < params.size(); ++i)
        values << (texts.at(i).isNull() ? nullptr : texts.at(i).constData());
    const QByteArray text = toServerSql(sql).toUtf8();
    // With no type array the server infers each $n's type from where it is used. No lengths or
    // formats means every parameter is NUL-terminated text, and the final 0 asks for text results,
    // which the row loop reads.
    PGresult *res = PQexecParams(pg.handle(), text.constData(), int(values.size()), nullptr, values.constData(),
                                 nullptr, nullptr, 0);
    const ExecStatusType st = PQresultStatus(res);
    // Both row-returning and row-less statements count as success. Any other status records the
    // server's message along with the translated text.
    if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
        a.error = QString::fromUtf8(PQresultErrorMessage(res)) + QStringLiteral(" in ") + QString::fromUtf8(text);
        // The result is freed on the error path too, before returning.
        PQclear(res);
        return a;
    }
    // For INSERT, UPDATE and DELETE, the answer is one row holding PQcmdTuples' count of affected
    // rows. This matches writeOnFile's single cell with execute's count.
    if (st == PGRES_COMMAND_OK)
        a.rows.append({QString::fromLatin1(PQcmdTuples(res))});
    // Column names come from the result, in the order the server returns them.
    for (int c = 0; c < PQnfields(res); ++c)
        a.fields << QString::fromUtf8(PQfname(res, c));
    for (int r = 0; r < PQntuples(res); ++r) {
        QStringList row;
        for (int c = 0; c < PQnfields(res); ++c)
            row << (PQgetisnull(res, r, c) ? QStringLiteral("<null>") : QString::fromUtf8(PQgetvalue(res, r, c)));
        a.rows.append(row);
    }
    // Every successful path also ends by freeing the result.
    PQclear(res);
    return a;
}

// Equal text is a match. Otherwise both sides must parse as numbers and differ by at most 1e-12 of
// the larger magnitude. For 0.3 against 0.30000000000000004 the gap is about 5.6e-17, well under
// 3e-13, so they match. 'abc' against 'abd' fails at parsing.
bool sameValue(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    if (!okA || !okB)
        return false;
    // The bound is relative, so a value compared with 0 must be exactly 0: against 1e-20 the limit
    // is 1e-32 and the check fails.
    return x == y || std::fabs(x - y) <= 1e-12 * std::max(std::fabs(x), std::fabs(y));
}

// Empty when both answers are alike: the same fields where SQLite names a
// column by a plain name, the same rows, in the same order where the statement
// orders them (else as sets).
QString difference(Answer file, Answer server, bool ordered)
{
    // Errors are reported before anything else, with both sides' messages, so a failure on one
    // engine is not mistaken for a row mismatch.
    if (!file.error.isEmpty() || !server.error.isEmpty())
        return QStringLiteral("file: %1 server: %2").arg(file.error, server.error);
    // A different number of columns ends the comparison at once; the per-column and per-cell loops
    // below rely on the counts being equal.
    if (file.fields.size() != server.fields.size())
        return QStringLiteral("fields %1 / %2").arg(file.fields.join(','), server.fields.join(','));
    // Only columns SQLite names by a plain identifier must carry the same name on the server. A
    // column named by its expression text, such as count(*), is compared by position only, since
    // the server names such columns its own way.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    for (int i = 0; i < file.fields.size(); ++i)
        if (plain.match(file.fields.at(i)).hasMatch() && file.fields.at(i) != server.fields.at(i))
            return QStringLiteral("field %1 named %2 on the server").arg(file.fields.at(i), server.fields.at(i));
    // Without a required order, both row lists are sorted by the same key, turning the comparison
    // into one of equal multisets.
    if (!ordered) {
        auto key = [](const QStringList &r) {
            QStringList k;
            for (const QString &v : r) {
                bool ok = false;
                const double d = v.toDouble(&ok);
                // Numbers enter the key at 12 significant digits, so rows that differ only in
                // trailing float noise still sort to the same place. For example, 2.675 and
                // 2.6749999999999998 both key as 2.675.
                k << (ok ? QString::number(d, 'g', 12) : v);
            }
            // The cells are joined with a control character, so ["a","b c"] and ["a b","c"] give
            // different keys.
            return k.join(QChar(1));
        };
        std::sort(file.rows.begin(), file.rows.end(), [&](auto &a, auto &b) { return key(a) < key(b); });
        std::sort(server.rows.begin(), server.rows.end(), [&](auto &a, auto &b) { return key(a) < key(b); });
    }
    // Row counts are compared after sorting; sorting does not change them, but a mismatch is
    // reported before any cell.
    if (file.rows.size() != server.rows.size())
        return QStringLiteral("%1 rows / %2 rows").arg(file.rows.size()).arg(server.rows.size());
    // Cells are walked over the file row's width, which equals the server row's width because the
    // field counts matched. The first unequal cell reports its row index and both whole rows.
    for (int r = 0; r < file.rows.size(); ++r)
        for (int c = 0; c < file.rows.at(r).size(); ++c)
            if (!sameValue(file.rows.at(r).at(c), server.rows.at(r).at(c)))
                return QStringLiteral("row %1: %2 / %3")
                    .arg(r)
                    .arg(file.rows.at(r).join(QStringLiteral(" | ")), server.rows.at(r).join(QStringLiteral(" | ")));
    // An empty string means the two answers agree.
    return {};
}

// One statement with its bound parameters, to be run unchanged on both engines.
struct Case {
    // Appears only in the failure message, to say which part of the program issues the statement.
    const char *from; // where the program runs it
    QString sql;
    QVariantList params;
};

// A write on the file, answered as the number of rows it changed.
Answer writeOnFile(Connection &conn, const QString &sql, const QVariantList &params)
{
    // execute's result is rendered as the single cell of a single row, the same shape onServer
    // gives a row-less statement, so difference compares changed-row counts directly.
    Answer a;
    try {
        a.rows.append({QString::number(conn.execute(sql, params))});
    } catch (const DbError &e) {
        a.error = e.text();
    }
    return a;
}

} // namespace

// Compares numeric functions and the rewritten forms on the test file and a fresh server database.
// Each query runs in order on both sides, so the translation's added order must reproduce SQLite's
// row order.
void TestPgDialect::functionsAndOperatorsGiveSqlitesResults()
{
    PG_OR_SKIP();
    // The SQLite run compares its Kelm.mdb with the server; the server run has no file.
    SQLITE_ONLY("compares a Kelm.mdb with the server");
    TestDb file;
    const DbConfig server = pgtest::newDatabase(true);
    // The link is used only for its raw handle and for exec, which here receives statements
    // already written in the server's quoted form.
    PgLink pg(server, "test");
    // TOTAL over no rows, over Nulls only, over integers; ROUND of halves, of
    // negative halves, of a double whose decimal digits end in 5, of an integer,
    // with digits below 0 and past 30, and of Null.
    const QStringList exprs{
        QStringLiteral("(SELECT TOTAL(ton) FROM tabl)"),
        QStringLiteral("(SELECT TOTAL(ton) FROM tabl WHERE ton IS NULL)"),
        QStringLiteral("(SELECT TOTAL(ID) FROM Users)"),
        QStringLiteral("(SELECT TOTAL(km) FROM tabl)"),
        QStringLiteral("ROUND(CAST(? AS REAL))"),
        QStringLiteral("ROUND(CAST(? AS REAL), 2)"),
        QStringLiteral("ROUND(CAST(? AS REAL), 1)"),
        QStringLiteral("ROUND(CAST(? AS REAL), -1)"),
        QStringLiteral("ROUND(CAST(? AS REAL), 40)"),
        QStringLiteral("(SELECT ROUND(km, 1) FROM tabl WHERE km=3)"),
        QStringLiteral("(SELECT ROUND(km) FROM tabl WHERE km=3)"),
    };
    // The halves test ROUND's tie rule. 2.675 and 1.005 are stored slightly below their decimal
    // text, and 0.125 is exact in binary, so rounding to 2 digits is a true tie.
    // 0.49999999999999994 is the largest double below 0.5, and adding 0.5 then flooring would give
    // 1. At 1e17 every double is an integer.
    const QList<double> numbers{0.5, -0.5, 1.5, 2.5, -2.5, 2.675, 1.005, 0.125, -0.125, 1234567.891, 0.49999999999999994,
                                 1e17, -3.0, 0.0};
    // The km=3 subqueries need this row on both sides, and its Null ton gives TOTAL over Nulls
    // only something to sum.
    file.exec(QStringLiteral("INSERT INTO tabl (km, ton) VALUES (3, NULL)"));
    // The same row is written on the server in its quoted form, since exec is given server text
    // directly.
    pg.exec(QStringLiteral("INSERT INTO \"tabl\" (\"km\", \"ton\") VALUES (3, NULL)"));
    // Counts the comparisons made, for the lower bound checked after the loop.
    int compared = 0;
    for (const QString &e : exprs) {
        // Only the expressions with a placeholder run once per number; the rest run once.
        const bool takesNumber = e.contains(QLatin1Char('?'));
        // An expression without a placeholder runs once with x set to 0, which appears only in the
        // failure message.
        for (const double x : takesNumber ? numbers : QList<double>{0.0}) {
            const QVariantList params = takesNumber ? QVariantList{x} : QVariantList{};
            const QString sql = QStringLiteral("SELECT ") + e;
            const QString d = difference(onFile(file.conn(), sql, params), onServer(pg, sql, params), true);
            // The failure message names the statement, the number in 17-digit form and the
            // difference found.
            QVERIFY2(d.isEmpty(), qPrintable(sql + QStringLiteral(" with ") + QString::number(x, 'g', 17) + ": " + d));
            ++compared;
        }
    }
    // 5 placeholder expressions times 14 numbers is 70, plus 6 fixed ones makes 76. The bound
    // fails if either list shrinks or the loop stops early.
    QVERIFY(compared > 70);
    // Forms the translation rewrites, run on both: IS with a value, scalar
    // max/min with a Null, IFNULL, CAST, LIKE without ESCAPE over a backslash,
    // Nulls in ORDER BY both ways, COLLATE BG in DESC order.
    file.exec(QStringLiteral("INSERT INTO shof (kod, ime) VALUES ('a\\b', 'Ана'), ('x', NULL), (NULL, 'ана')"));
    // Both sides get the same three shof rows. Two ime values differ only in letter case, one kod
    // holds a backslash, and each of kod and ime has a Null, so IS ?, LIKE, scalar max/min and
    // Null ordering all have cases to tell apart.
    pg.exec(QStringLiteral("INSERT INTO \"shof\" (\"kod\", \"ime\") VALUES ('a\\b', 'Ана'), ('x', NULL), (NULL, 'ана')"));
    // Each form is compared in order even without an ORDER BY, so the order the translation adds
    // must match the rows SQLite returns.
    const QList<Case> forms{
        {"", QStringLiteral("SELECT kod FROM shof WHERE ime IS ?"), {"ана"}},
        {"", QStringLiteral("SELECT kod FROM shof WHERE ime IS ?"), {QVariant()}},
        {"", QStringLiteral("SELECT kod FROM shof WHERE ime IS NOT ?"), {"Ана"}},
        {"", QStringLiteral("SELECT max(kod, ime), min(kod, ime, ?), IFNULL(kod, ime) FROM shof"), {"б"}},
        {"", QStringLiteral("SELECT CAST(ID AS TEXT), CAST(ID AS REAL), CAST(kod AS TEXT) FROM shof"), {}},
        {"", QStringLiteral("SELECT ime FROM shof WHERE kod LIKE 'a\\%'"), {}},
        {"", QStringLiteral("SELECT ime FROM shof WHERE kod LIKE ?"), {"A\\B"}},
        {"", QStringLiteral("SELECT kod, ime FROM shof ORDER BY ime COLLATE BG DESC, kod DESC"), {}},
        {"", QStringLiteral("SELECT kod, ime FROM shof ORDER BY ime, kod"), {}},
        {"", QStringLiteral("SELECT 'a' || char(9) || char(1076, 1098), count(*) FROM (SELECT * FROM shof)"), {}},
        {"", QStringLiteral("SELECT ID, COALESCE(Data, ''), COALESCE(TimeMod, '') FROM tabl WHERE Data<>'' OR Data IS NULL"), {}},
        {"", QStringLiteral("SELECT count(*) FROM tabl WHERE COALESCE(Data, '')=''"), {}},
        {"", QStringLiteral("SELECT ID, ime FROM shof WHERE kod NOT LIKE 'L' || CAST(ID AS INTEGER) || '/%'"), {}},
        {"", QStringLiteral("SELECT ID FROM shof WHERE kod LIKE lower('A') || '%' OR ime LIKE ('а' || ?)"), {"н%"}},
        {"", QStringLiteral("SELECT length(ID), length(kod), length(3.5), length(?), length(NULL) FROM shof"), {"Д'Арк"}},
    };
    // On failure the message shows the original text, its translation and the difference, one per
    // line.
    for (const Case &c : forms) {
        const QString d = difference(onFile(file.conn(), c.sql, c.params), onServer(pg, c.sql, c.params), true);
        QVERIFY2(d.isEmpty(), qPrintable(c.sql + QStringLiteral("\n  ") + toServerSql(c.sql) + QStringLiteral("\n  ") + d));
    }
    // Null in, Null out.
    const Answer nulls = onServer(pg, QStringLiteral("SELECT ROUND(CAST(? AS REAL), 2), ROUND(?)"), {QVariant(), QVariant()});
    // Only the server is asked here. rows.value(0) gives an empty list if the statement failed, so
    // an error also fails this comparison.
    QCOMPARE(nulls.rows.value(0), (QStringList{"<null>", "<null>"}));
}

namespace {

// Names that need the Bulgarian order (case folded first, Cyrillic after
// Latin), quotes, LIKE's own characters, a backslash, Nulls and empty texts.
void seedCatalogue(TestDb &db)
{
    // The rows below are added after whatever seedLevaData inserts. Later statements that pick
    // rows by ID therefore see both sets.
    seedLevaData(db);
    // Backslashes open and close this text. It is stored as a plain value to show neither engine
    // treats a backslash as an escape.
    const QString back = QStringLiteral("C:\\Път\\");
    // Eight shof rows with names that differ in letter case, in script, or that are empty. Each
    // also gets the backslash text as adres.
    for (const QStringList &d : {QStringList{"002", "ана Петрова"}, QStringList{"003", "Ана Иванова"},
                                 QStringList{"004", "Борис"}, QStringList{"005", "бор"}, QStringList{"006", "Яна"},
                                 QStringList{"007", "Zeta"}, QStringList{"008", "alpha"}, QStringList{"009", ""}})
        db.exec(QStringLiteral("INSERT INTO shof (kod, ime, adres) VALUES (?, ?, ?)"), {d.at(0), d.at(1), back});
    // A row with both kod and ime Null, for Null ordering and the filters that skip Nulls or empty
    // texts.
    db.exec(QStringLiteral("INSERT INTO shof (kod, ime) VALUES (NULL, NULL)"));
    // Two kola values equal apart from letter case plus one in Latin, all sharing the other Config
    // columns.
    for (const QString &car : {QStringLiteral("св 0001 аа"), QStringLiteral("СВ 0002 АА"), QStringLiteral("A 1")})
        db.exec(QStringLiteral("INSERT INTO Config (kola, Razhod, Procent, Ton) VALUES (?, 30, 18.5, 20)"), {car});
    // A Null kola row, which the DISTINCT and IS NOT NULL reads must skip or place as SQLite does.
    db.exec(QStringLiteral("INSERT INTO Config (kola) VALUES (NULL)"));
    // One tabl row's inputs; any char pointer may be null, and v turns that into a Null.
    struct Trip {
        const char *data, *kola, *kod, *marsh, *klient, *tovar;
        int km;
        double ton, tarifa;
        int plat, fakt;
        const char *nomFakt;
    };
    // The rows mix kola values differing in case, names with an apostrophe, tovar texts with % and
    // _ that LIKE must take literally, and km=1 rows for the KM=1 filter. One row has a Null date
    // and Null texts, another a Null kola and kod.
    const Trip trips[] = {
        {"2026-01-05", "св 0001 аа", "002", "София - Бургас", "Д'Арк ООД", "100%_чист", 400, 24.5, 0.1, 0, 0, "0000000000"},
        {"2026-01-05", "СВ 0002 АА", "003", "софия - Варна", "д'арк клиент", "100 чист", 1, 20, 0.09, 1, 1, "0000000007"},
        {"2026-01-06", "A 1", "004", "Ямбол - Русе", "Ана", "C:\\Път\\", 120, 10.25, 0.125, 0, 1, "0000000007"},
        {"2026-02-01", "св 0001 аа", "005", "Ёлхово - Русе", "ана", "Пясък", 1, 5.5, 0.2, 0, 0, "0000000008"},
        {"2026-02-11", "св 0001 аа", "002", "Zagora", "Zeta", "пясък", 75, 12, 0.11, 1, 0, "0000000000"},
        {"2026-03-01", "СА 1234 ВК", "001", "alpha", "", "", 30, 8, 0.15, 0, 0, "0000000000"},
        {nullptr, "СВ 0002 АА", "003", nullptr, nullptr, nullptr, 10, 1, 0.1, 0, 0, "0000000000"},
        {"2026-03-02", nullptr, nullptr, "Борово", "Д'Арк ООД", "100%_чист", 55, 3.3, 0.1, 0, 0, "0000000009"},
    };
    // A null pointer becomes an invalid QVariant, which the connection binds as Null.
    auto v = [](const char *c) { return c ? QVariant(QString::fromUtf8(c)) : QVariant(); };
    // bruto is km*ton*tarifa, and procent and neto are its 20% and 80% parts. The first row gives
    // 400*24.5*0.1 = 980, 196 and 784, up to double rounding. DateMod copies Data, so a row with
    // Null Data has a Null DateMod too.
    for (const Trip &t : trips)
        db.exec(QStringLiteral("INSERT INTO tabl (Data, kola, kod, Marsh, Klient, Tovar, km, ton, Tarifa, bruto, procent, "
                               "neto, plat, Fakt, NomFakt, DateMod, TimeMod) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                {v(t.data), v(t.kola), v(t.kod), v(t.marsh), v(t.klient), v(t.tovar), t.km, t.ton, t.tarifa,
                 t.km * t.ton * t.tarifa, t.km * t.ton * t.tarifa * 0.2, t.km * t.ton * t.tarifa * 0.8, t.plat, t.fakt,
                 v(t.nomFakt), v(t.data), QStringLiteral("10:11:12")});
    // plat is set to Null after the insert, so COALESCE(plat,0) and plat=1 filters meet a Null
    // beside the 0 and 1 values.
    db.exec(QStringLiteral("UPDATE tabl SET plat=NULL WHERE kod='005'"));
    struct Line {
        const char *data, *docVid, *name, *vidKol;
        double kol, edin;
        int lipsa;
        double ostat;
    };
    // Sklad rows: DocVid values differing in case, a DocVid equal to a kola text, names with % and
    // _ and the backslash text, P and R kinds, a Null DocVid, and a row with Null Data and Name.
    const Line lines[] = {
        {"2026-01-10", "Фактура", "100%_чист", "P", 10, 2.5, 0, 4},
        {"2026-01-11", "св 0001 аа", "100%_чист", "R", 6, 2.5, 0, 0},
        {"2026-01-12", "фактура", "масло", "P", 3, 1.25, 0, 3},
        {"2026-01-13", "Ремонт", "Ёлха", "R", 1, 100, 0, 0},
        {"2026-02-01", "Фактура", "C:\\Път\\", "P", 2, 3, 1, 0},
        {"2026-02-02", nullptr, "Ана", "P", 1, 1, 0, 1},
        {nullptr, "Фактура", nullptr, "P", 1, 1, 0, 1},
    };
    // Suma is kol*edin, so the first line gives 10*2.5 = 25. Every row shares one DocNom.
    for (const Line &l : lines)
        db.exec(QStringLiteral("INSERT INTO Sklad (Data, DocVid, DocNom, Name, Kol, Edin, Suma, VidKol, Lipsa, Ostat) "
                               "VALUES (?, ?, '0000000001', ?, ?, ?, ?, ?, ?, ?)"),
                {v(l.data), v(l.docVid), v(l.name), l.kol, l.edin, l.kol * l.edin, v(l.vidKol), l.lipsa, l.ostat});
    // Two names here differ only in case, so Name=? with either spelling must find its own row on
    // both engines.
    for (const char *n : {"100%_чист", "масло", "Масло", "Ана", "C:\\Път\\"})
        db.exec(QStringLiteral("INSERT INTO Nalich (Name, Edin, Broi) VALUES (?, 2.5, 4)"), {v(n)});
    // One full RowdList row, whose ListID matches the first two Marsh rows inserted below.
    db.exec(QStringLiteral("INSERT INTO RowdList (ListID, Data, Kola, NameDriver, SumKM, SumRazhN, EndKM, ZarM, ZarN, "
                           "CenaN, CenaM) VALUES ('0000000043', '2026-01-20', 'св 0001 аа', 'Борис', 200, 60, 123456, 0, "
                           "80, 2.4, 12)"));
    // A second list with Null Data, which Data BETWEEN excludes while reads by ListID still find
    // it.
    db.exec(QStringLiteral("INSERT INTO RowdList (ListID, Data, Kola) VALUES ('0000000044', NULL, 'A 1')"));
    // Two Marsh rows share the first list's MarshID; the third belongs to the second list and has
    // a Null Marsh, so DISTINCT and IS NULL reads meet a Null.
    db.exec(QStringLiteral("INSERT INTO Marsh (MarshID, Marshrut, KM, Ton, Koef, RazhN, Marsh) "
                           "VALUES ('0000000043', 'Пловдив - Ямбол', 150, 10, 0, 45, 'Ямбол'), "
                           "('0000000043', 'Ямбол - Пловдив', 50, 0, 5, 15, 'ана'), "
                           "('0000000044', 'Д''Арк', 1, 1, 0, 0.3, NULL)"));
    // The last ExternalKurs row is Null in every column but the key and KursID, for COALESCE
    // filters and Null ordering.
    db.exec(QStringLiteral("INSERT INTO ExternalKurs (KursID, Data, TruckV, TruckR, TotalP, TotalR) VALUES "
                           "('0000000002', '2026-01-02', 'св 0001 аа', 'ремарке', 10, 2), "
                           "('0000000003', '2026-01-03', 'A 1', 'Ремарке 2', 1.5, 0.5), "
                           "('0000000004', NULL, NULL, NULL, NULL, NULL)"));
    // Firm names that COLLATE BG must order by folded case with Latin and Cyrillic mixed; a Null
    // SrName row follows.
    for (const char *f : {"Бор ООД", "бор ЕТ", "Д'Арк ООД", "alpha", "Ёж"})
        db.exec(QStringLiteral("INSERT INTO Firms (SrName, SrAdres, SrCity, SrCountry) VALUES (?, 'ул. 1', 'София', 'BG')"),
                {v(f)});
    db.exec(QStringLiteral("INSERT INTO Firms (SrName) VALUES (NULL)"));
    // Two Ime values differ only in case. The last Password is bound from the backslash text
    // rather than written inline.
    db.exec(QStringLiteral("INSERT INTO Users (Ime, Password, Vid) VALUES ('Мария', '100%_чист', 'B'), "
                           "('мария', 'Д''Арк', 'C'), ('Ана', ?, 'A')"),
            {back});
}

} // namespace

// Seeds a file, migrates it to a new server database, then runs the program's reads and, after
// them, its writes on both. Every read and every table after a write must match row for row in
// order.
void TestPgDialect::programStatementsGiveTheSameRowsOnBothEngines()
{
    PG_OR_SKIP();
    // The SQLite run compares its Kelm.mdb with the server; the server run has no file.
    SQLITE_ONLY("compares a Kelm.mdb with the server");
    // The seed goes through the test file's own connection, which is closed before migrateToServer
    // is handed the file by its path.
    TestDb file;
    seedCatalogue(file);
    file.conn().close();
    const DbConfig server = pgtest::newDatabase(false);
    // The third argument is empty, and the progress callback ignores every message it gets.
    const MigrationResult moved = migrateToServer(file.dbPath(), server, {}, [](const QString &) {});
    // A failed migration stops the test and shows the refusal text as the reason.
    QVERIFY2(moved.done, qPrintable(moved.refusal));
    Connection conn;
    // The file side is read through a new Connection opened with gConnStr; all reads and writes
    // below use this conn.
    conn.open(gConnStr);
    PgLink pg(server, "test");

    // The range spans every dated seed row, so only rows with a Null Data fall outside BETWEEN.
    const QDate from(2025, 1, 1), to(2026, 12, 31);
    const QString car = QStringLiteral("св 0001 аа");
    // '%' is bound as a DocVid pattern that matches any non-Null value.
    const QString all = QStringLiteral("%");
    // Reads: every form of the program's statements on the main database.
    const QList<Case> reads{
        {"storereports", QStringLiteral("SELECT DocVid, DocNom, Data, Name, Kol, Edin, Suma FROM Sklad WHERE VidKol=? AND "
                                        "Name LIKE ? ESCAPE '\\' AND DocVid LIKE ? ESCAPE '\\' AND Data BETWEEN ? AND ? "
                                        "ORDER BY Name COLLATE BG, Name, ID"),
         {"R", likePrefix("100%_"), all, from, to}},
        {"storereports", QStringLiteral("SELECT DocVid, DocNom, Data, Name, Kol, Edin, Suma FROM Sklad WHERE VidKol=? AND "
                                        "Name LIKE ? ESCAPE '\\' AND Data BETWEEN ? AND ? ORDER BY Name COLLATE BG, Name, ID"),
         {"P", likePrefix("c:\\п"), from, to}},
        {"storereports", QStringLiteral("SELECT DocVid, DocNom, Data, Name, Kol, Edin, Suma FROM Sklad WHERE VidKol=? AND "
                                        "Name LIKE ? ESCAPE '\\' AND Data BETWEEN ? AND ? ORDER BY Name COLLATE BG, Name, ID"),
         {"P", likePrefix(""), from, to}},
        {"sklad", QStringLiteral("SELECT DISTINCT DocVid FROM Sklad WHERE VidKol=? AND DocVid IS NOT NULL "
                                 "ORDER BY DocVid COLLATE BG"), {"P"}},
        {"sklad", QStringLiteral("SELECT DISTINCT Name FROM Sklad WHERE Name IS NOT NULL ORDER BY Name COLLATE BG"), {}},
        {"sklad", QStringLiteral("SELECT * FROM Sklad WHERE VidKol=? ORDER BY +Data, ID"), {"P"}},
        {"stock", QStringLiteral("SELECT Edin, Broi FROM Nalich WHERE Name=? ORDER BY ID LIMIT 1"), {"100%_чист"}},
        {"stock", QStringLiteral("SELECT COALESCE(SUM(Ostat), 0) FROM Sklad WHERE Name=? AND VidKol='P' AND Lipsa=0 AND "
                                 "Ostat>0"), {"100%_чист"}},
        {"stock", QStringLiteral("SELECT COALESCE(SUM(Ostat), 0) FROM Sklad WHERE Name=? AND VidKol='P' AND Lipsa=0 AND "
                                 "Ostat>0"), {"нищо"}},
        {"stock", QStringLiteral("SELECT ID FROM Nalich WHERE Name=? ORDER BY ID LIMIT 1"), {"C:\\Път\\"}},
        {"stock", QStringLiteral("SELECT ID, Ostat, Edin FROM Sklad WHERE Lipsa=0 AND VidKol='P' AND Name=? "
                                 "ORDER BY Data, ID"), {"100%_чист"}},
        {"stock", QStringLiteral("SELECT ID, VidKol, Data, Kol, Edin, Ostat, Lipsa, DateMod, DocVid FROM Sklad WHERE Name=? "
                                 "ORDER BY ID"), {"100%_чист"}},
        {"stock", QStringLiteral("SELECT Name, VidKol, Lipsa, DateMod, Edin, Ostat, Kol, DocVid FROM Sklad WHERE ID=?"), {1}},
        {"stocktexts", QStringLiteral(
             "SELECT n.Name, m.qp, m.vp, m.qr, m.vr, "
             " (SELECT p.Edin FROM Sklad p WHERE p.Name=n.Name AND p.VidKol='P' AND p.Data BETWEEN ? AND ? "
             "  ORDER BY p.Data, p.ID LIMIT 1) AS Cena, "
             " (SELECT COUNT(*) FROM Sklad p WHERE p.Name=n.Name AND p.VidKol='P' AND p.Data BETWEEN ? AND ?) AS np "
             "FROM (SELECT DISTINCT Name FROM Sklad WHERE Name IS NOT NULL) n "
             "LEFT JOIN (SELECT Name, "
             "  TOTAL(CASE WHEN VidKol='P' THEN Kol END) AS qp, TOTAL(CASE WHEN VidKol='P' THEN Suma END) AS vp, "
             "  TOTAL(CASE WHEN VidKol='R' THEN Kol END) AS qr, TOTAL(CASE WHEN VidKol='R' THEN Suma END) AS vr "
             "  FROM Sklad WHERE Data BETWEEN ? AND ? GROUP BY Name) m ON m.Name=n.Name "
             "ORDER BY n.Name COLLATE BG, n.Name"),
         {from, to, from, to, from, to}},
        {"stocktexts", QStringLiteral("SELECT Name, Edin, Broi FROM Nalich WHERE Name LIKE ? ESCAPE '\\' "
                                      "ORDER BY Name COLLATE BG, Name"), {likePrefix("МА")}},
        {"stocktexts", QStringLiteral("SELECT Name, Edin, Broi FROM Nalich WHERE Name LIKE ? ESCAPE '\\' "
                                      "ORDER BY Name COLLATE BG, Name"), {likePrefix("")}},
        {"stockineuro", QStringLiteral("SELECT ID, VidKol, DocVid, Name, Kol, Edin, Lipsa, DateMod FROM Sklad"), {}},
        {"stockineuro", QStringLiteral("SELECT ID, Edin FROM Nalich WHERE Edin IS NOT NULL"), {}},
        {"amounts", QStringLiteral("SELECT Trf_20, \"Trf_20-30\", \"Trf_30-50\", \"Trf_50-100\", \"Trf_100-200\", Trf_200 "
                                   "FROM Tarifi ORDER BY ID"), {}},
        {"kurs", QStringLiteral("SELECT kod,ime FROM shof"), {}},
        {"kurs", QStringLiteral("SELECT * FROM tabl ORDER BY kod"), {}},
        {"kurs", QStringLiteral("SELECT * FROM tabl WHERE kola=? AND Data BETWEEN ? AND ? ORDER BY Data"), {car, from, to}},
        {"insidekursrules", QStringLiteral("SELECT count(*) FROM ExternalKurs WHERE KursID=? AND ID<>?"), {"0000000002", -1}},
        {"editkm", QStringLiteral("SELECT Data,Marsh,Tovar,Kola,KM,Ton,Tarifa,Bruto,procent,neto FROM tabl "
                                  "WHERE Kola=? AND KM=1 AND Data BETWEEN ? AND ? ORDER BY data,Marsh"), {car, from, to}},
        {"sendresive", QStringLiteral("SELECT * FROM Firms ORDER BY SrName COLLATE BG"), {}},
        {"firms", QStringLiteral("SELECT count(*) FROM Firms WHERE COALESCE(SrName,'')=? AND COALESCE(SrAdres,'')=? "
                                 "AND COALESCE(SrCity,'')=? AND COALESCE(SrCountry,'')=?"),
         {"Д'Арк ООД", "ул. 1", "София", "BG"}},
        {"firms", QStringLiteral("SELECT count(*) FROM Firms WHERE COALESCE(SrName,'')=? AND COALESCE(SrAdres,'')=? "
                                 "AND COALESCE(SrCity,'')=? AND COALESCE(SrCountry,'')=?"), {"", "", "", ""}},
        {"insidekurs", QStringLiteral("SELECT * FROM ExternalKurs ORDER BY KursID"), {}},
        {"insidekurs", QStringLiteral("SELECT DISTINCT ime FROM shof WHERE COALESCE(ime,'')<>'' ORDER BY ime COLLATE BG"), {}},
        {"insidekurs", QStringLiteral("SELECT DISTINCT Kola FROM Config WHERE COALESCE(Kola,'')<>'' ORDER BY Kola COLLATE BG"), {}},
        {"insidekurs", QStringLiteral("SELECT DISTINCT TruckR FROM ExternalKurs WHERE COALESCE(TruckR,'')<>'' "
                                      "ORDER BY TruckR COLLATE BG"), {}},
        {"currency", QStringLiteral("SELECT Valuta FROM KelmCfg ORDER BY ID LIMIT 1"), {}},
        {"password", QStringLiteral("SELECT * FROM Users WHERE Vid<>'A' ORDER BY Vid"), {}},
        {"companydata", QStringLiteral("SELECT * FROM KelmCfg ORDER BY ID"), {}},
        {"userlogin", QStringLiteral("SELECT * FROM Users ORDER BY Ime, ID"), {}},
        {"userlogin", QStringLiteral("SELECT * FROM Users ORDER BY Vid"), {}},
        {"archive", QStringLiteral("SELECT max(ID) FROM tabl"), {}},
        {"archive", QStringLiteral("SELECT count(*) FROM tabl WHERE ID=?"), {3}},
        {"archive", QStringLiteral("SELECT count(*) FROM KelmCfg"), {}},
        {"euroconversion", QStringLiteral("SELECT Trf_20, \"Trf_20-30\", \"Trf_30-50\", \"Trf_50-100\", \"Trf_100-200\", "
                                          "Trf_200, ID FROM Tarifi"), {}},
        {"euroconversion", QStringLiteral("SELECT ID, ton, km, Tarifa, bruto FROM tabl"), {}},
        {"euroconversion", QStringLiteral("SELECT TotalP, TotalR, ID FROM ExternalKurs"), {}},
        {"euroconversion", QStringLiteral("SELECT CenaN, CenaM, ID FROM RowdList"), {}},
        {"plashtane", QStringLiteral("SELECT Data,Marsh,Tovar,kola,KM,Ton,Tarifa,neto,plat FROM tabl "
                                     "WHERE COALESCE(plat,0)=0 AND kod=? AND Data BETWEEN ? AND ? ORDER BY Data, ID"),
         {"005", from, to}},
        {"plashtane", QStringLiteral("SELECT ID FROM tabl WHERE COALESCE(plat,0)<>0 AND kod=? AND Data BETWEEN ? AND ?"),
         {"003", from, to}},
        {"diafakt", QStringLiteral("SELECT DISTINCT NomFakt FROM tabl ORDER BY NomFakt DESC"), {}},
        {"driverpayreports", QStringLiteral("SELECT Data, kola, ton, KM, Marsh, Tovar, bruto FROM tabl "
                                            "WHERE kod=? AND COALESCE(plat,0)=0 AND Data BETWEEN ? AND ? ORDER BY Data, ID"),
         {"002", from, to}},
        {"driverpayreports", QStringLiteral("SELECT Data, Marsh, Tovar, kola, KM, Ton, Tarifa, neto FROM tabl WHERE plat=1 "
                                            "AND kod=? AND Data BETWEEN ? AND ? ORDER BY Data, Marsh COLLATE BG, ID"),
         {"002", from, to}},
        {"driverpayreports", QStringLiteral("SELECT Data, Marsh, Tovar, kola, KM, Ton, Tarifa, neto FROM tabl WHERE "
                                            "COALESCE(plat,0)=0 AND kod=? AND Data BETWEEN ? AND ? "
                                            "ORDER BY Data, Marsh COLLATE BG, ID"), {"002", from, to}},
        {"invoicing", QStringLiteral("SELECT ID,Data,Marsh,Tovar,kola,KM,Ton,Tarifa,bruto,Fakt,NomFakt FROM tabl WHERE "
                                     "(COALESCE(Fakt,0)=0 OR NomFakt=?) AND Klient=? AND Tovar LIKE ? ESCAPE '\\' AND "
                                     "Marsh LIKE ? ESCAPE '\\' AND kola LIKE ? ESCAPE '\\' AND Data BETWEEN ? AND ? "
                                     "ORDER BY Data, ID"),
         {"0000000000", "Д'Арк ООД", likePrefix("100%_"), likePrefix(""), likePrefix(""), from, to}},
        {"invoicing", QStringLiteral("SELECT ID,Data,Marsh,Tovar,kola,KM,Ton,Tarifa,bruto,Fakt,NomFakt FROM tabl WHERE "
                                     "(COALESCE(Fakt,0)=0 OR NomFakt=?) AND Klient=? AND Tovar LIKE ? ESCAPE '\\' AND "
                                     "Marsh LIKE ? ESCAPE '\\' AND kola LIKE ? ESCAPE '\\' AND Data BETWEEN ? AND ? "
                                     "ORDER BY Data, ID"),
         {"0000000000", "ана", likePrefix("пЯс"), likePrefix("ЁЛХ"), likePrefix("СВ"), from, to}},
        {"invoicing", QStringLiteral("SELECT ID,Data,Marsh,Tovar,kola,KM,Ton,Tarifa,bruto,Fakt,NomFakt FROM tabl WHERE "
                                     "NomFakt=? ORDER BY ID"), {"0000000007"}},
        {"invoicing", QStringLiteral("SELECT count(*) FROM tabl WHERE NomFakt=?"), {"0000000007"}},
        {"pay", QStringLiteral("SELECT Kola, Procent, Ton FROM Config ORDER BY ID"), {}},
        {"pay", QStringLiteral("SELECT EGN, LKarta FROM shof WHERE kod=? ORDER BY ID"), {"001"}},
        {"klientsrules", QStringLiteral("SELECT count(*) FROM tabl WHERE Klient=? AND Tovar LIKE ? ESCAPE '\\' "
                                        "AND Marsh LIKE ? ESCAPE '\\' AND kola LIKE ? ESCAPE '\\' AND Data BETWEEN ? AND ?"),
         {"Д'Арк ООД", likePrefix(""), likePrefix(""), likePrefix(""), from, to}},
        {"klientsrules", QStringLiteral("SELECT Data, Marsh, Tovar, kola, km, ton, Tarifa, bruto FROM tabl WHERE Klient=? "
                                        "AND Tovar LIKE ? ESCAPE '\\' AND Marsh LIKE ? ESCAPE '\\' AND kola LIKE ? "
                                        "ESCAPE '\\' AND Data BETWEEN ? AND ? ORDER BY Data, Marsh COLLATE BG, ID"),
         {"Д'Арк ООД", likePrefix(""), likePrefix(""), likePrefix(""), from, to}},
        {"diaseek", QStringLiteral("SELECT DISTINCT kola FROM tabl WHERE kola IS NOT NULL AND TRIM(kola)<>'' "
                                   "ORDER BY kola COLLATE BG"), {}},
        {"diaseek", QStringLiteral("SELECT DISTINCT Klient FROM tabl WHERE Klient IS NOT NULL AND TRIM(Klient)<>'' "
                                   "ORDER BY Klient COLLATE BG"), {}},
        {"diaseek", QStringLiteral("SELECT DISTINCT kod,ime FROM shof ORDER BY kod COLLATE BG, ime COLLATE BG"), {}},
        {"diaseek", QStringLiteral("SELECT DISTINCT NomFakt FROM tabl WHERE NomFakt<>? ORDER BY NomFakt DESC"),
         {"0000000000"}},
        {"tripreports", QStringLiteral("SELECT Data, kola, ton, km, bruto, Marsh, Tovar FROM tabl WHERE Klient=? AND "
                                       "Data BETWEEN ? AND ? ORDER BY Data, ID"), {"Д'Арк ООД", from, to}},
        {"tripreports", QStringLiteral("SELECT Data, plat, ton, km, Tarifa, bruto, Marsh, Klient, Tovar FROM tabl WHERE "
                                       "kola=? AND Data BETWEEN ? AND ? ORDER BY Data, ID"), {car, from, to}},
        {"tripreports", QStringLiteral("SELECT Data, kola, ton, km, Tarifa, bruto, Marsh, Klient, Tovar FROM tabl WHERE "
                                       "Fakt=1 AND Data BETWEEN ? AND ? ORDER BY Data, ID"), {from, to}},
        {"tripreports", QStringLiteral("SELECT Data, kola, ton, km, Tarifa, bruto, Marsh, Klient, Tovar FROM tabl WHERE "
                                       "COALESCE(Fakt,0)=0 AND Data BETWEEN ? AND ? ORDER BY Data, ID"), {from, to}},
        {"tripreports", QStringLiteral("SELECT Data, kola, ton, km, Tarifa, bruto, Marsh, Klient, Tovar FROM tabl WHERE "
                                       "Data BETWEEN ? AND ? ORDER BY Data, ID"), {from, to}},
        {"tripreports", QStringLiteral("SELECT Data, kola, ton, km, Tarifa, bruto, Marsh, Klient, Tovar, plat FROM tabl "
                                       "WHERE kod=? AND Data BETWEEN ? AND ? ORDER BY Data, ID"), {"003", from, to}},
        {"waybillreport", QStringLiteral("SELECT MarshID, Marshrut, KM, Ton, RazhN, Koef FROM Marsh WHERE MarshID IN "
                                         "(SELECT ListID FROM RowdList WHERE Kola=? AND Data BETWEEN ? AND ?) ORDER BY ID"),
         {car, from, to}},
        {"waybillreport", QStringLiteral("SELECT ListID, Data, Kola, ZarN, EndKM, SumKM, SumRazhN FROM RowdList WHERE "
                                         "Data BETWEEN ? AND ? ORDER BY Data, ListID"), {from, to}},
        {"balansrules", QStringLiteral("SELECT DISTINCT kola FROM Config WHERE kola IS NOT NULL ORDER BY kola"), {}},
        {"balansrules", QStringLiteral("SELECT kola, TOTAL(bruto) FROM tabl WHERE Data BETWEEN ? AND ? GROUP BY kola"),
         {from, to}},
        {"balansrules", QStringLiteral("SELECT DocVid, TOTAL(Suma) FROM Sklad WHERE VidKol=? AND Data BETWEEN ? AND ? "
                                       "GROUP BY DocVid"), {"R", from, to}},
        {"balansrules", QStringLiteral("SELECT Kola, TOTAL(SumRazhN), TOTAL(ZarN) FROM RowdList WHERE Data BETWEEN ? AND ? "
                                       "GROUP BY Kola"), {from, to}},
        {"balansrules", QStringLiteral("SELECT Kola, TOTAL(SumRazhN), TOTAL(ZarN) FROM RowdList WHERE Data BETWEEN ? AND ? "
                                       "GROUP BY Kola"), {QDate(2030, 1, 1), QDate(2030, 2, 1)}},
        {"dai", QStringLiteral("SELECT * FROM shof ORDER BY kod"), {}},
        {"dai", QStringLiteral("SELECT * FROM shof WHERE ime=? ORDER BY ID"), {"Ана Иванова"}},
        {"driver", QStringLiteral("SELECT count(*) FROM shof WHERE kod=? AND ID<>?"), {"002", -1}},
        {"driver", QStringLiteral("SELECT * From shof ORDER BY kod"), {}},
        {"marsh", QStringLiteral("SELECT DISTINCT Marsh FROM Marsh"), {}},
        {"marsh", QStringLiteral("SELECT * FROM Marsh WHERE ListID=?"), {QVariant()}},
        {"options", QStringLiteral("SELECT ID,kola,Razhod,Procent,Ton FROM Config ORDER BY kola"), {}},
        {"options", QStringLiteral("SELECT * FROM Tarifi"), {}},
        {"options", QStringLiteral("SELECT count(*) FROM Config WHERE kola=? AND ID<>?"), {car, -1}},
        {"rowdlistrules", QStringLiteral("SELECT count(*) FROM RowdList WHERE ListID=? AND ID<>?"), {"0000000043", 1}},
        {"rowdlistrules", QStringLiteral("SELECT count(*) FROM RowdList WHERE ListID=?"), {"0000000043"}},
        {"rowdlistrules", QStringLiteral("SELECT Marshrut, KM, Ton, Koef, RazhN FROM Marsh WHERE MarshID=? ORDER BY ID"),
         {"0000000043"}},
        {"plist", QStringLiteral("SELECT kola FROM Config"), {}},
        {"plist", QStringLiteral("SELECT * FROM RowdList ORDER BY ListID"), {}},
        {"fuel", QStringLiteral("SELECT Kola,Razhod,Ton FROM Config WHERE Kola=?"), {car}},
        {"fuel", QStringLiteral("SELECT SUM(KM) AS SumKM FROM Marsh WHERE MarshID=?"), {"0000000043"}},
        {"fuel", QStringLiteral("SELECT SUM(RazhN) AS SumRazhN FROM Marsh WHERE MarshID=?"), {"0000000099"}},
        {"rowdlist", QStringLiteral("SELECT DISTINCT ime FROM shof"), {}},
        {"rowdlist", QStringLiteral("SELECT DISTINCT Kola FROM Config"), {}},
        {"rowdlist", QStringLiteral("SELECT MarshID,Marshrut,KM,Ton,Koef,RazhN FROM Marsh WHERE ID IS NULL"), {}},
        {"rowdlist", QStringLiteral("SELECT MarshID,Marshrut,KM,Ton,Koef,RazhN FROM Marsh WHERE MarshID=?"), {"0000000043"}},
        {"rlist", QStringLiteral("SELECT * FROM Marsh WHERE MarshID=?"), {"0000000044"}},
        // The data layer's own: a recordset's keys, its pages, a row read again,
        // the pick lists (both forms), the last key given.
        {"recordset", QStringLiteral("SELECT \"tabl\".ID FROM tabl ORDER BY kod"), {}},
        {"recordset", QStringLiteral("SELECT \"tabl\".ID AS kelm_rowkey, * FROM tabl WHERE \"tabl\".ID IN (?,?,?)"), {1, 4, 9}},
        {"recordset", QStringLiteral("SELECT \"shof\".ID AS kelm_rowkey, kod,ime FROM shof ORDER BY kod COLLATE BG"), {}},
        {"rowasread", QStringLiteral("SELECT 1 FROM \"Sklad\" WHERE ID=?"), {2}},
        {"recordset", QStringLiteral("SELECT \"tabl\".ID AS kelm_rowkey, * FROM tabl ORDER BY kod"), {}},
        {"recordset", QStringLiteral("SELECT \"Marsh\".ID AS kelm_rowkey, MarshID,Marshrut,KM,Ton,Koef,RazhN FROM Marsh "
                                     "WHERE MarshID=?"), {"0000000043"}},
        {"sqldialect", distinctValuesSql(QStringLiteral("tabl"), QStringLiteral("Klient")), {}},
        {"sqldialect", distinctValuesSql(QStringLiteral("shof"), QStringLiteral("ime")), {}},
        {"sqldialect", distinctValuesByIndexSql(QStringLiteral("tabl"), QStringLiteral("Marsh")), {}},
        {"sqldialect", distinctValuesByIndexSql(QStringLiteral("tabl"), QStringLiteral("kola")), {}},
        {"sqldialect", distinctValuesByIndexSql(QStringLiteral("Sklad"), QStringLiteral("Name")), {}},
    };
    int compared = 0;
    for (const Case &c : reads) {
        // Every read is compared in order, so the statements without ORDER BY depend on the
        // translation's added order to match SQLite's.
        const bool ordered = true;
        const QString d = difference(onFile(conn, c.sql, c.params), onServer(pg, c.sql, c.params), ordered);
        // The message names the program part, the statement, its translation and the difference,
        // so a failure points to the caller.
        QVERIFY2(d.isEmpty(), qPrintable(QString::fromLatin1(c.from) + QStringLiteral(": ") + c.sql + QStringLiteral("\n  ")
                                         + toServerSql(c.sql) + QStringLiteral("\n  ") + d));
        ++compared;
    }
    // The count must equal the number of cases, so a read list that shrinks or a loop that ends
    // early is caught here.
    QCOMPARE(compared, int(reads.size()));

    // Writes: each changes as many rows on both, and leaves its table alike.
    const QDate today(2026, 3, 15);
    // Fixed date and time values, so DateMod and TimeMod written by the writes hold the same
    // values on both sides.
    const QTime now(9, 8, 7);
    // The ten-zero NomFakt text the invoicing writes compare against and write back.
    const QString none = QStringLiteral("0000000000");
    // table names the table read whole after the write, to check it ended the same on both
    // engines.
    struct Write {
        const char *from;
        const char *table;
        QString sql;
        QVariantList params;
    };
    // The order of writes matters. The Marsh rows moved from 0000000044 to 0000000045 are then
    // deleted, the Sklad line inserted under 0000000043 is deleted two writes later, and the last
    // write empties tabl for the final count. ListID=? with a Null parameter matches no row under
    // =, so that update and the later deletes of 0000000050 change nothing.
    const QList<Write> writes{
        {"stock", "Nalich", QStringLiteral("INSERT INTO Nalich (Name, Edin, Broi, DateMod, TimeMod) VALUES (?, ?, ?, ?, ?)"),
         {"Д'Арк ООД", 1.5, 2.0, today, now}},
        {"stock", "Nalich", QStringLiteral("UPDATE Nalich SET Broi=COALESCE(Broi, 0)+?, Edin=?, DateMod=?, TimeMod=? WHERE ID=?"),
         {0.1, 2.75, today, now, 1}},
        {"stock", "Sklad", QStringLiteral("UPDATE Sklad SET Ostat=0, Lipsa=1 WHERE ID=?"), {1}},
        {"stock", "Sklad", QStringLiteral("UPDATE Sklad SET Ostat=? WHERE ID=?"), {0.5, 2}},
        {"stock", "Nalich", QStringLiteral("UPDATE Nalich SET Broi=CASE WHEN abs(Broi-?)<? THEN 0 ELSE Broi-? END "
                                           "WHERE ID=(SELECT ID FROM Nalich WHERE Name=? ORDER BY ID LIMIT 1)"),
         {4.0, 1e-9, 4.0, "100%_чист"}},
        {"stock", "Sklad", QStringLiteral("INSERT INTO Sklad (Data, DocVid, DocNom, Name, Kol, Edin, Suma, VidKol, Lipsa, "
                                          "Ostat, DateMod, TimeMod) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {today, "Фактура", "0000000123", "C:\\Път\\", 1.0, 0.1, 0.1, "P", false, 1.0, QVariant(), now}},
        {"stock", "Sklad", QStringLiteral("UPDATE Sklad SET Ostat=?, Lipsa=? WHERE ID=?"), {0.0, true, 3}},
        {"stock", "Nalich", QStringLiteral("UPDATE Nalich SET Broi=?, Edin=? WHERE ID=(SELECT ID FROM Nalich WHERE Name=? "
                                           "ORDER BY ID LIMIT 1)"), {7.0, 3.5, "масло"}},
        {"stock", "Nalich", QStringLiteral("UPDATE Nalich SET Broi=? WHERE ID=(SELECT ID FROM Nalich WHERE Name=? "
                                           "ORDER BY ID LIMIT 1)"), {8.0, "Масло"}},
        {"stockineuro", "Sklad", QStringLiteral("UPDATE Sklad SET Edin=?, Suma=? WHERE ID=?"), {1.27, 12.7, 1}},
        {"stockineuro", "Nalich", QStringLiteral("UPDATE Nalich SET Edin=? WHERE ID=?"), {1.28, 2}},
        {"firms", "Firms", QStringLiteral("INSERT INTO Firms (SrName, SrAdres, SrCity, SrCountry) VALUES (?, ?, ?, ?)"),
         {"Д'Арк ООД", "C:\\Път\\", "100%_чист", QVariant()}},
        {"tripsave", "tabl", QStringLiteral("INSERT INTO tabl (Data, kola, kod, Marsh, Klient, Tovar, km, ton, Tarifa, bruto, "
                                            "procent, neto, plat, Fakt, NomFakt, Doc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                            "?, ?, ?, ?, ?, ?)"),
         {today, car, "002", "Ямбол", "Д'Арк ООД", "100%_чист", 12, 1.5, 0.1, 1.8, 0.36, 1.44, false, false, none, false}},
        {"adminpassword", "Users", QStringLiteral("UPDATE Users SET Password=? WHERE Ime=? AND Vid='A'"),
         {"Д'Арк\\1", "Ана"}},
        {"euroconversion", "Tarifi", QStringLiteral("UPDATE Tarifi SET Trf_20=?, \"Trf_20-30\"=?, \"Trf_30-50\"=?, "
                                                    "\"Trf_50-100\"=?, \"Trf_100-200\"=?, Trf_200=? WHERE ID=?"),
         {0.05, 0.049, 0.046, 0.044, 0.043, 0.041, 1}},
        {"euroconversion", "tabl", QStringLiteral("UPDATE tabl SET Tarifa=?, bruto=?, procent=?, neto=? WHERE ID=?"),
         {0.0639, 547.99, 109.6, 438.39, 1}},
        {"euroconversion", "ExternalKurs", QStringLiteral("UPDATE ExternalKurs SET TotalP=?, TotalR=? WHERE ID=?"),
         {631.22, QVariant(), 2}},
        {"euroconversion", "RowdList", QStringLiteral("UPDATE RowdList SET CenaN=?, CenaM=? WHERE ID=?"), {1.2573, 6.39, 1}},
        {"euroconversion", "KelmCfg", QStringLiteral("UPDATE KelmCfg SET Valuta=?"), {"EUR"}},
        {"invoicing", "tabl", QStringLiteral("UPDATE tabl SET Fakt=1, NomFakt=?, DateMod=?, TimeMod=? WHERE ID=? AND "
                                             "(COALESCE(Fakt,0)=0 OR NomFakt=?)"),
         {"0000000010", today, now, 4, none}},
        {"invoicing", "tabl", QStringLiteral("UPDATE tabl SET Fakt=0, NomFakt=?, DateMod=?, TimeMod=? WHERE ID=? AND "
                                             "(COALESCE(Fakt,0)=0 OR NomFakt=?)"),
         {none, today, now, 5, none}},
        {"invoicing", "tabl", QStringLiteral("UPDATE tabl SET Fakt=?, NomFakt=?, DateMod=?, TimeMod=? WHERE ID=? AND NomFakt=?"),
         {true, "0000000011", today, now, 6, "0000000007"}},
        {"rowdlistrules", "Marsh", QStringLiteral("UPDATE Marsh SET MarshID=? WHERE MarshID=?"), {"0000000045", "0000000044"}},
        {"rowdlistrules", "Marsh", QStringLiteral("DELETE FROM Marsh WHERE MarshID=? AND NOT EXISTS "
                                                  "(SELECT 1 FROM RowdList WHERE ListID=?)"), {"0000000045", "0000000045"}},
        {"rowdlistrules", "Marsh", QStringLiteral("INSERT INTO Marsh (MarshID, Marshrut, KM, Ton, Koef, RazhN) "
                                                  "VALUES (?, ?, ?, ?, ?, ?)"),
         {"0000000043", "Д'Арк - Ямбол", 33.0, 2.5, QVariant(), 9.9}},
        {"rowdlistrules", "RowdList", QStringLiteral("UPDATE RowdList SET SumKM=?, SumRazhN=? WHERE ListID=?"),
         {233.0, 69.9, "0000000043"}},
        {"rowdlistrules", "Marsh", QStringLiteral("DELETE FROM Marsh WHERE MarshID=?"), {"0000000043"}},
        {"plistrules", "Sklad", QStringLiteral("INSERT INTO Sklad (DocVid, DocNom, Data, Name, Kol, Edin, Suma, VidKol, Lipsa, "
                                               "Ostat) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {"Пътен лист", "0000000043", today, "Нафта", 80.0, 2.4, 192.0, "P", true, 0.0}},
        {"plistrules", "Sklad", QStringLiteral("DELETE FROM Sklad WHERE DocNom=? AND Name IN (?, ?) AND "
                                               "((VidKol='P' AND DocVid=?) OR (VidKol='R' AND DocVid=?))"),
         {"0000000043", "Нафта", "Масло", "Пътен лист", car}},
        {"plistrules", "Marsh", QStringLiteral("UPDATE Marsh SET ListID=? WHERE ListID=?"), {"0000000050", QVariant()}},
        {"plistrules", "Marsh", QStringLiteral("DELETE FROM Marsh WHERE ListID=? AND NOT EXISTS "
                                               "(SELECT 1 FROM RowdList WHERE ListID=?)"), {"0000000050", "0000000050"}},
        {"plistrules", "Marsh", QStringLiteral("DELETE FROM Marsh WHERE ListID=?"), {"0000000050"}},
        {"recordset", "Firms", QStringLiteral("INSERT INTO \"Firms\" DEFAULT VALUES"), {}},
        {"rowasread", "Firms", QStringLiteral("UPDATE \"Firms\" SET \"SrName\"=?, \"SrCity\"=? WHERE ID=?"),
         {"Ана", QVariant(), 2}},
        {"recordset", "tabl", QStringLiteral("INSERT INTO \"tabl\" (\"kola\", \"Data\", \"Klient\") VALUES (?, ?, ?)"),
         {"Св 0003", today, "Ана"}},
        {"archive", "tabl", QStringLiteral("DELETE FROM tabl"), {}},
    };
    // Each write is checked three ways: its changed-row count, then the whole of its table, then,
    // for an INSERT, the last key given.
    for (const Write &w : writes) {
        const QString where = QString::fromLatin1(w.from) + QStringLiteral(": ") + w.sql + QStringLiteral("\n  ")
            + toServerSql(w.sql) + QStringLiteral("\n  ");
        // writeOnFile's count and the server's PQcmdTuples count must agree, which also catches a
        // WHERE clause translated to match different rows.
        QString d = difference(writeOnFile(conn, w.sql, w.params), onServer(pg, w.sql, w.params), true);
        QVERIFY2(d.isEmpty(), qPrintable(where + d));
        // This all is a whole-table statement local to the loop, not the '%' pattern above. With
        // no ORDER BY it relies on the added key order, so both tables are compared in key order.
        const QString all = QStringLiteral("SELECT * FROM %1").arg(QString::fromLatin1(w.table));
        d = difference(onFile(conn, all, {}), onServer(pg, all, {}), true);
        QVERIFY2(d.isEmpty(), qPrintable(where + d));
        // Only an INSERT makes a new key. lastInsertIdSql is then run on both sides, so both must
        // have handed out the same key.
        if (w.sql.startsWith(QLatin1String("INSERT"))) {
            d = difference(onFile(conn, lastInsertIdSql(), {}), onServer(pg, lastInsertIdSql(), {}), true);
            QVERIFY2(d.isEmpty(), qPrintable(where + QStringLiteral("the last key: ") + d));
        }
    }
    // The last write deleted every tabl row, so the file must count zero.
    QCOMPARE(conn.scalar(QStringLiteral("SELECT count(*) FROM tabl")).toInt(), 0);
}

// Generates main() to run the slots. The moc include after it supplies the Q_OBJECT code for a
// class declared in a .cpp file.
QTEST_MAIN(TestPgDialect)
#include "test_pgdialect.moc"
