#include "platform/pgdialect.h"

#include "platform/pgschema.h"
#include "platform/sqltokens.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace kelm {

namespace {

using Tokens = QVector<SqlToken>;

// ---------------------------------------------------------------------------
// The shipped schema's names, looked up without regard to case as SQLite does.

struct SchemaNames {
    QHash<QString, QString> tables;                    // lower → as the schema writes it
    QHash<QString, QHash<QString, QString>> columns;   // lower table → lower column → as written
    QHash<QString, QString> columnEverywhere;          // lower column → as written, where every table agrees
    QHash<QString, QString> columnFirst;               // lower column → as its first table writes it
    QSet<QString> neverNull;                           // lower column, NOT NULL in every table that has it
};

const SchemaNames &names()
{
    static const SchemaNames n = [] {
        SchemaNames s;
        QSet<QString> ambiguous;
        QHash<QString, bool> notNullEverywhere;
        for (const SchemaTable &t : shippedSchema().tables) {
            const QString lt = t.name.toLower();
            s.tables.insert(lt, t.name);
            auto &cols = s.columns[lt];
            for (const SchemaColumn &c : t.columns) {
                const QString lc = c.name.toLower();
                cols.insert(lc, c.name);
                if (!s.columnFirst.contains(lc))
                    s.columnFirst.insert(lc, c.name);
                const auto seen = s.columnEverywhere.constFind(lc);
                if (seen == s.columnEverywhere.constEnd())
                    s.columnEverywhere.insert(lc, c.name);
                else if (*seen != c.name)
                    ambiguous.insert(lc);
                const bool never = c.notNull || c.kind == ColumnKind::Key;
                notNullEverywhere[lc] = notNullEverywhere.value(lc, true) && never;
            }
        }
        for (const QString &a : ambiguous)
            s.columnEverywhere.remove(a);
        for (auto i = notNullEverywhere.cbegin(); i != notNullEverywhere.cend(); ++i)
            if (i.value())
                s.neverNull.insert(i.key());
        return s;
    }();
    return n;
}

bool isName(const SqlToken &t)
{
    return t.kind == SqlToken::Word || t.kind == SqlToken::QuotedName;
}

bool isPunct(const SqlToken &t, const char *p)
{
    return t.kind == SqlToken::Punct && t.text == QLatin1String(p);
}

SqlToken word(const QString &text, bool space = true)
{
    SqlToken t;
    t.kind = SqlToken::Word;
    t.text = text;
    t.spaceBefore = space;
    return t;
}

SqlToken punct(const QString &text, bool space = false)
{
    SqlToken t;
    t.kind = SqlToken::Punct;
    t.text = text;
    t.spaceBefore = space;
    return t;
}

// Sets every token's depth again after tokens were added or taken away.
void relevel(Tokens &ts)
{
    int depth = 0;
    for (SqlToken &t : ts) {
        if (isPunct(t, ")"))
            --depth;
        t.depth = depth;
        if (isPunct(t, "("))
            ++depth;
    }
}

// The index of the ")" that closes the "(" at open (or the end).
int closing(const Tokens &ts, int open)
{
    const int d = ts.at(open).depth;
    for (int i = open + 1; i < ts.size(); ++i)
        if (ts.at(i).depth == d && isPunct(ts.at(i), ")"))
            return i;
    return int(ts.size());
}

// The comma-separated parts of a call's arguments between open "(" and its ")".
QVector<Tokens> arguments(const Tokens &ts, int open, int close)
{
    QVector<Tokens> args;
    Tokens cur;
    const int d = ts.at(open).depth + 1;
    for (int i = open + 1; i < close; ++i) {
        if (ts.at(i).depth == d && isPunct(ts.at(i), ",")) {
            args.append(cur);
            cur.clear();
        } else {
            cur.append(ts.at(i));
        }
    }
    if (!cur.isEmpty() || !args.isEmpty())
        args.append(cur);
    return args;
}

bool isKeyword(const SqlToken &t)
{
    static const QSet<QString> words{
        QStringLiteral("where"),  QStringLiteral("join"),     QStringLiteral("left"),   QStringLiteral("right"),
        QStringLiteral("inner"),  QStringLiteral("outer"),    QStringLiteral("cross"),  QStringLiteral("natural"),
        QStringLiteral("on"),     QStringLiteral("using"),    QStringLiteral("group"),  QStringLiteral("order"),
        QStringLiteral("limit"),  QStringLiteral("offset"),   QStringLiteral("union"),  QStringLiteral("except"),
        QStringLiteral("intersect"), QStringLiteral("having"), QStringLiteral("set"),   QStringLiteral("values"),
        QStringLiteral("default"), QStringLiteral("as"),      QStringLiteral("select"), QStringLiteral("window"),
        QStringLiteral("returning"), QStringLiteral("from"),  QStringLiteral("full"),   QStringLiteral("indexed"),
        QStringLiteral("not"),
    };
    return t.kind == SqlToken::Word && words.contains(t.text.toLower());
}

// ---------------------------------------------------------------------------
// Scopes: the statement itself and each parenthesised SELECT, with the tables
// each names in its FROM, JOIN, UPDATE or INTO and the aliases given them.

struct Scope {
    int parent = -1;
    QStringList tables;               // lower-case schema table names, in order
    QHash<QString, QString> aliases;  // lower alias → lower table ("" for a derived table)
};

struct Structure {
    QVector<Scope> scopes;
    QVector<int> scopeOf;  // per token
    QSet<int> tableTokens; // tokens that name a table
};

Structure structureOf(const Tokens &ts)
{
    const SchemaNames &sn = names();
    Structure st;
    st.scopes.append(Scope{});
    st.scopeOf.resize(ts.size());
    QVector<QPair<int, int>> stack; // (depth of the "(", scope)
    int scope = 0;
    for (int i = 0; i < ts.size(); ++i) {
        const SqlToken &t = ts.at(i);
        if (isPunct(t, ")") && !stack.isEmpty() && stack.last().first == t.depth) {
            st.scopeOf[i] = scope;
            scope = stack.takeLast().second;
            continue;
        }
        st.scopeOf[i] = scope;
        if (isPunct(t, "(") && i + 1 < ts.size() && (ts.at(i + 1).is("select") || ts.at(i + 1).is("with"))) {
            stack.append({t.depth, scope});
            Scope s;
            s.parent = scope;
            st.scopes.append(s);
            scope = int(st.scopes.size()) - 1;
        }
    }
    // Tables of each scope.
    for (int i = 0; i < ts.size(); ++i) {
        const SqlToken &t = ts.at(i);
        if (!(t.is("from") || t.is("join") || t.is("update") || t.is("into")))
            continue;
        const int s = st.scopeOf.at(i);
        const bool list = t.is("from");
        int j = i + 1;
        while (j < ts.size()) {
            QString table;
            if (isPunct(ts.at(j), "(")) {
                j = closing(ts, j) + 1;
            } else if (isName(ts.at(j))) {
                // schema.table (main.tabl) names the table after the dot.
                if (j + 2 < ts.size() && isPunct(ts.at(j + 1), ".") && isName(ts.at(j + 2)))
                    j += 2;
                const QString lower = ts.at(j).text.toLower();
                if (sn.tables.contains(lower)) {
                    table = lower;
                    st.tableTokens.insert(j);
                    st.scopes[s].tables.append(lower);
                }
                st.scopes[s].aliases.insert(lower, table);
                ++j;
            } else {
                break;
            }
            if (j < ts.size() && ts.at(j).is("as"))
                ++j;
            if (j < ts.size() && isName(ts.at(j)) && !isKeyword(ts.at(j))) {
                st.scopes[s].aliases.insert(ts.at(j).text.toLower(), table);
                ++j;
            }
            if (list && j < ts.size() && isPunct(ts.at(j), ",") && ts.at(j).depth == t.depth)
                ++j;
            else
                break;
        }
    }
    return st;
}

// The column's name as its table writes it, found from the scope outwards.
QString columnName(const Structure &st, int scope, const QString &qualifier, const QString &lower)
{
    const SchemaNames &sn = names();
    const auto everywhere = sn.columnEverywhere.constFind(lower);
    if (everywhere != sn.columnEverywhere.constEnd())
        return *everywhere;
    if (!qualifier.isEmpty()) {
        const QString q = qualifier.toLower();
        for (int s = scope; s >= 0; s = st.scopes.at(s).parent) {
            const auto a = st.scopes.at(s).aliases.constFind(q);
            if (a != st.scopes.at(s).aliases.constEnd()) {
                const QString c = sn.columns.value(*a).value(lower);
                if (!c.isEmpty())
                    return c;
                break;
            }
        }
    }
    for (int s = scope; s >= 0; s = st.scopes.at(s).parent)
        for (const QString &table : st.scopes.at(s).tables) {
            const QString c = sn.columns.value(table).value(lower);
            if (!c.isEmpty())
                return c;
        }
    for (const Scope &s : st.scopes)
        for (const QString &table : s.tables) {
            const QString c = sn.columns.value(table).value(lower);
            if (!c.isEmpty())
                return c;
        }
    return sn.columnFirst.value(lower);
}

// ---------------------------------------------------------------------------
// Passes, in the order toServerSql runs them.

void numberParameters(Tokens &ts)
{
    int n = 0;
    for (SqlToken &t : ts) {
        if (t.kind != SqlToken::Parameter)
            continue;
        if (t.text == QLatin1String("?"))
            t.text = QLatin1Char('$') + QString::number(++n);
        else if (t.text.startsWith(QLatin1Char('?')))
            t.text = QLatin1Char('$') + t.text.mid(1);
    }
}

// Inside CAST(x AS type) the type word is no alias.
QSet<int> castTypeWords(const Tokens &ts)
{
    QSet<int> out;
    for (int i = 0; i + 1 < ts.size(); ++i) {
        if (!(ts.at(i).is("cast") && isPunct(ts.at(i + 1), "(")))
            continue;
        const int close = closing(ts, i + 1);
        for (int j = i + 2; j < close; ++j)
            if (ts.at(j).depth == ts.at(i).depth + 1 && ts.at(j).is("as"))
                for (int k = j + 1; k < close; ++k)
                    out.insert(k);
    }
    return out;
}

void quoteNames(Tokens &ts)
{
    const SchemaNames &sn = names();
    const Structure st = structureOf(ts);
    const QSet<int> castTypes = castTypeWords(ts);

    // Column aliases keep the case they are given, as SQLite answers them.
    QHash<QString, QString> aliases;
    for (int i = 0; i + 1 < ts.size(); ++i) {
        const SqlToken &a = ts.at(i + 1);
        if (ts.at(i).is("as") && a.kind == SqlToken::Word && !castTypes.contains(i + 1)
            && !(i + 2 < ts.size() && isPunct(ts.at(i + 2), "("))) {
            const QString lower = a.text.toLower();
            bool tableAlias = false;
            for (const Scope &sc : st.scopes)
                tableAlias = tableAlias || sc.aliases.contains(lower);
            if (!tableAlias && !sn.tables.contains(lower) && !sn.columnFirst.contains(lower))
                aliases.insert(lower, a.text);
        }
    }

    for (int i = 0; i < ts.size(); ++i) {
        SqlToken &t = ts[i];
        if (!isName(t) || castTypes.contains(i))
            continue;
        const bool call = t.kind == SqlToken::Word && i + 1 < ts.size() && isPunct(ts.at(i + 1), "(")
            && !(i > 0 && ts.at(i - 1).is("into"));
        if (call)
            continue;
        const QString lower = t.text.toLower();
        if (st.tableTokens.contains(i)) {
            t.text = sn.tables.value(lower);
            t.kind = SqlToken::QuotedName;
            continue;
        }
        const bool qualified = i >= 2 && isPunct(ts.at(i - 1), ".") && isName(ts.at(i - 2));
        const bool qualifier = i + 2 < ts.size() && isPunct(ts.at(i + 1), ".") && isName(ts.at(i + 2));
        if (qualifier) {
            // A table named before its column keeps the schema's case; an alias is left as it is.
            if (sn.tables.contains(lower)) {
                t.text = sn.tables.value(lower);
                t.kind = SqlToken::QuotedName;
            } else if (aliases.contains(lower) && t.kind == SqlToken::Word) {
                t.kind = SqlToken::QuotedName;
                t.text = aliases.value(lower);
            }
            continue;
        }
        if (sn.columnFirst.contains(lower)) {
            t.text = columnName(st, st.scopeOf.at(i), qualified ? ts.at(i - 2).text : QString(), lower);
            t.kind = SqlToken::QuotedName;
        } else if (sn.tables.contains(lower)) {
            t.text = sn.tables.value(lower);
            t.kind = SqlToken::QuotedName;
        } else if (t.kind == SqlToken::Word && aliases.contains(lower)) {
            t.text = aliases.value(lower);
            t.kind = SqlToken::QuotedName;
        } else if (t.kind == SqlToken::Word && !qualified
                   && (lower == QLatin1String("rowid") || lower == QLatin1String("_rowid_")
                       || lower == QLatin1String("oid"))) {
            // The program's tables number their rows in ID (SQLite's rowid is that column).
            t.text = QStringLiteral("ID");
            t.kind = SqlToken::QuotedName;
        }
    }
}

QString castType(const QString &sqliteType)
{
    const QString t = sqliteType.toUpper();
    if (t == QLatin1String("REAL") || t == QLatin1String("DOUBLE") || t == QLatin1String("FLOAT"))
        return QStringLiteral("double precision");
    if (t == QLatin1String("INTEGER") || t == QLatin1String("INT") || t == QLatin1String("BIGINT"))
        return QStringLiteral("bigint");
    if (t == QLatin1String("TEXT"))
        return QStringLiteral("text");
    if (t == QLatin1String("NUMERIC"))
        return QStringLiteral("numeric");
    if (t == QLatin1String("BLOB"))
        return QStringLiteral("bytea");
    return sqliteType;
}

void appendAll(Tokens &out, const Tokens &more)
{
    for (const SqlToken &t : more)
        out.append(t);
}

// Functions SQLite has under another name or with other arguments.
void translateFunctions(Tokens &ts)
{
    for (int i = 0; i + 1 < ts.size(); ++i) {
        SqlToken &t = ts[i];
        if (t.kind != SqlToken::Word || !isPunct(ts.at(i + 1), "("))
            continue;
        if (i > 0 && isPunct(ts.at(i - 1), "."))
            continue;
        const QString f = t.text.toLower();
        if (f == QLatin1String("ifnull")) {
            t.text = QStringLiteral("COALESCE");
        } else if (f == QLatin1String("char")) {
            // char(a, b, …): the characters of those code points (the server's
            // char is a type).
            const int close = closing(ts, i + 1);
            const QVector<Tokens> args = arguments(ts, i + 1, close);
            if (args.isEmpty())
                continue;
            Tokens out{punct(QStringLiteral("("), t.spaceBefore)};
            for (int a = 0; a < args.size(); ++a) {
                if (a > 0)
                    out << punct(QStringLiteral("||"), true);
                out << word(QStringLiteral("chr"), a > 0) << punct(QStringLiteral("("));
                Tokens arg = args.at(a);
                if (!arg.isEmpty())
                    arg[0].spaceBefore = false;
                appendAll(out, arg);
                out << punct(QStringLiteral(")"));
            }
            out << punct(QStringLiteral(")"));
            ts.remove(i, close - i + 1);
            for (int k = 0; k < out.size(); ++k)
                ts.insert(i + k, out.at(k));
            relevel(ts);
        } else if (f == QLatin1String("group_concat")) {
            // group_concat(x [, separator]): the texts joined, "," unless told.
            const int close = closing(ts, i + 1);
            const QVector<Tokens> args = arguments(ts, i + 1, close);
            if (args.isEmpty() || args.size() > 2)
                continue;
            Tokens out{word(QStringLiteral("string_agg"), t.spaceBefore), punct(QStringLiteral("(")),
                       punct(QStringLiteral("("))};
            Tokens value = args.at(0);
            if (!value.isEmpty())
                value[0].spaceBefore = false;
            appendAll(out, value);
            out << punct(QStringLiteral(")")) << punct(QStringLiteral("::")) << word(QStringLiteral("text"), false)
                << punct(QStringLiteral(","));
            if (args.size() == 2) {
                Tokens sep = args.at(1);
                if (!sep.isEmpty())
                    sep[0].spaceBefore = true;
                appendAll(out, sep);
            } else {
                SqlToken comma;
                comma.kind = SqlToken::String;
                comma.text = QStringLiteral("','");
                comma.spaceBefore = true;
                out << comma;
            }
            out << punct(QStringLiteral(")"));
            ts.remove(i, close - i + 1);
            for (int k = 0; k < out.size(); ++k)
                ts.insert(i + k, out.at(k));
            relevel(ts);
        } else if (f == QLatin1String("length")) {
            // SQLite's length() of a number is the length of its text; the
            // server's takes only texts (and bytes): length(CAST(x AS text)).
            const int close = closing(ts, i + 1);
            if (arguments(ts, i + 1, close).size() != 1)
                continue;
            const Tokens after{word(QStringLiteral("AS")), word(QStringLiteral("text")), punct(QStringLiteral(")"))};
            for (int k = 0; k < after.size(); ++k)
                ts.insert(close + k, after.at(k));
            ts.insert(i + 2, punct(QStringLiteral("(")));
            ts.insert(i + 2, word(QStringLiteral("CAST"), false));
            relevel(ts);
        } else if (f == QLatin1String("last_insert_rowid")) {
            t.text = QStringLiteral("lastval");
        } else if (f == QLatin1String("round")) {
            // round(x) as round(x, 0): the compatibility round(double, int) rounds
            // halves away from zero as SQLite does; the server's own round(double)
            // rounds them to even.
            const int close = closing(ts, i + 1);
            if (arguments(ts, i + 1, close).size() == 1) {
                ts.insert(close, SqlToken(word(QStringLiteral("0"), true)));
                ts[close].kind = SqlToken::Number;
                ts.insert(close, punct(QStringLiteral(",")));
                relevel(ts);
            }
        } else if (f == QLatin1String("cast")) {
            const int close = closing(ts, i + 1);
            for (int j = i + 2; j + 1 < close; ++j) {
                if (ts.at(j).depth == ts.at(i).depth + 1 && ts.at(j).is("as")) {
                    QString type;
                    for (int k = j + 1; k < close; ++k)
                        type += (k > j + 1 ? QStringLiteral(" ") : QString()) + ts.at(k).text;
                    ts.remove(j + 1, close - j - 1);
                    ts.insert(j + 1, word(castType(type)));
                    relevel(ts);
                    break;
                }
            }
        } else if (f == QLatin1String("max") || f == QLatin1String("min")) {
            // SQLite's max(a, b, …) of two or more values is Null when any is.
            const int close = closing(ts, i + 1);
            const QVector<Tokens> args = arguments(ts, i + 1, close);
            if (args.size() < 2)
                continue;
            // GREATEST comes first so that it gives a bare parameter its type.
            const QString name = f == QLatin1String("max") ? QStringLiteral("GREATEST") : QStringLiteral("LEAST");
            Tokens call{word(name), punct(QStringLiteral("("))};
            for (int a = 0; a < args.size(); ++a) {
                if (a > 0)
                    call << punct(QStringLiteral(","));
                Tokens arg = args.at(a);
                if (!arg.isEmpty())
                    arg[0].spaceBefore = a > 0;
                appendAll(call, arg);
            }
            call << punct(QStringLiteral(")"));
            Tokens out;
            out << word(QStringLiteral("CASE"), t.spaceBefore) << word(QStringLiteral("WHEN"));
            appendAll(out, call);
            out << word(QStringLiteral("IS")) << word(QStringLiteral("NULL"));
            for (int a = 0; a < args.size(); ++a) {
                out << word(QStringLiteral("OR"));
                out << punct(QStringLiteral("("), true);
                Tokens arg = args.at(a);
                if (!arg.isEmpty())
                    arg[0].spaceBefore = false;
                appendAll(out, arg);
                out << punct(QStringLiteral(")")) << word(QStringLiteral("IS")) << word(QStringLiteral("NULL"));
            }
            out << word(QStringLiteral("THEN")) << word(QStringLiteral("NULL")) << word(QStringLiteral("ELSE"));
            appendAll(out, call);
            out << word(QStringLiteral("END"));
            ts.remove(i, close - i + 1);
            for (int k = 0; k < out.size(); ++k)
                ts.insert(i + k, out.at(k));
            relevel(ts);
        }
    }
}

bool endsExpression(const SqlToken &t)
{
    static const char *const ends[] = {"and", "or", "then", "else", "end", "when", "order", "group", "limit",
                                       "having", "union", "except", "intersect", "offset", "like", "ilike",
                                       "escape", "from", "where", "on", "join", "returning", "collate"};
    if (t.kind == SqlToken::Punct)
        return t.text == QLatin1String(",") || t.text == QLatin1String(";") || t.text == QLatin1String(")");
    if (t.kind != SqlToken::Word)
        return false;
    for (const char *e : ends)
        if (t.is(e))
            return true;
    return false;
}

// The program's LIKE ignores case in Cyrillic as well: ILIKE on the server.
// SQLite's LIKE has no escape character unless one is named; the server's
// default is the backslash, so a LIKE without ESCAPE gets ESCAPE ''.
void translateLike(Tokens &ts)
{
    for (int i = 0; i < ts.size(); ++i) {
        if (!ts.at(i).is("like"))
            continue;
        ts[i].text = QStringLiteral("ILIKE");
        const int d = ts.at(i).depth;
        int j = i + 1;
        bool seenOperand = false;
        while (j < ts.size()) {
            const SqlToken &u = ts.at(j);
            if (u.depth < d || (u.depth == d && seenOperand && endsExpression(u)))
                break;
            seenOperand = true;
            // A group the pattern opens (a call, a cast, parentheses) is the
            // pattern's whole: its ")" does not end it.
            j = u.depth == d && isPunct(u, "(") ? closing(ts, j) + 1 : j + 1;
        }
        if (j < ts.size() && ts.at(j).depth == d && ts.at(j).is("escape"))
            continue;
        SqlToken empty;
        empty.kind = SqlToken::String;
        empty.text = QStringLiteral("''");
        empty.spaceBefore = true;
        ts.insert(j, empty);
        ts.insert(j, word(QStringLiteral("ESCAPE")));
        relevel(ts);
    }
    for (SqlToken &t : ts)
        if (isPunct(t, "=="))
            t.text = QStringLiteral("=");
    // SQLite's "a IS b" and "a IS NOT b" compare any two values, Null equal to
    // Null; the server's IS takes only NULL, TRUE, FALSE or UNKNOWN after it.
    for (int i = 0; i + 1 < ts.size(); ++i) {
        if (!ts.at(i).is("is"))
            continue;
        const bool negated = ts.at(i + 1).is("not");
        const int at = negated ? i + 2 : i + 1;
        if (at >= ts.size())
            break;
        const SqlToken &next = ts.at(at);
        if (next.is("null") || next.is("true") || next.is("false") || next.is("unknown") || next.is("distinct"))
            continue;
        const bool space = ts.at(i).spaceBefore;
        ts.remove(i, at - i);
        const Tokens with{word(QStringLiteral("IS"), space), word(negated ? QStringLiteral("DISTINCT") : QStringLiteral("NOT")),
                          word(negated ? QStringLiteral("FROM") : QStringLiteral("DISTINCT"))};
        for (int k = 0; k < with.size(); ++k)
            ts.insert(i + k, with.at(k));
        if (!negated)
            ts.insert(i + 3, word(QStringLiteral("FROM")));
        relevel(ts);
    }
}

bool isClauseEnd(const SqlToken &t)
{
    static const char *const ends[] = {"limit", "offset", "union", "except", "intersect", "window", "fetch",
                                       "returning"};
    if (isPunct(t, ";"))
        return true;
    for (const char *e : ends)
        if (t.is(e))
            return true;
    return false;
}

// Where the clause that starts at "from" of one SELECT (at depth d) ends.
int clauseEnd(const Tokens &ts, int from, int d, std::initializer_list<const char *> stops)
{
    for (int i = from; i < ts.size(); ++i) {
        const SqlToken &t = ts.at(i);
        if (t.depth < d)
            return i;
        if (t.depth == d) {
            if (isClauseEnd(t))
                return i;
            for (const char *s : stops)
                if (t.is(s))
                    return i;
        }
    }
    return int(ts.size());
}

// The SELECT at depth d that owns token i (searching back), or -1.
int owningSelect(const Tokens &ts, int i, int d)
{
    for (int j = i - 1; j >= 0; --j) {
        if (ts.at(j).depth < d)
            return -1;
        if (ts.at(j).depth == d && ts.at(j).is("select"))
            return j;
    }
    return -1;
}

bool isAggregate(const SqlToken &t);

bool callsAggregate(const Tokens &ts, int from, int to)
{
    for (int j = from; j + 1 < to; ++j)
        if (isAggregate(ts.at(j)) && isPunct(ts.at(j + 1), "("))
            return true;
    return false;
}

bool isAggregate(const SqlToken &t)
{
    static const char *const aggs[] = {"count", "sum", "total", "avg", "min", "max", "group_concat",
                                       "string_agg"};
    for (const char *a : aggs)
        if (t.is(a))
            return true;
    return false;
}

// The one schema table a SELECT at depth d (its SELECT at sel) reads, with the
// name its columns are qualified by; empty when it reads more or other.
struct OneTable {
    QString table;     // as the schema writes it
    SqlToken qualifier; // its alias, or the table's name
    bool ok = false;
    // A column of it, qualified: a bare name in ORDER BY could be taken for a
    // column of the result of the same name.
    Tokens column(const QString &name) const
    {
        SqlToken q = qualifier;
        q.spaceBefore = true;
        SqlToken c;
        c.kind = SqlToken::QuotedName;
        c.text = name;
        return {q, punct(QStringLiteral(".")), c};
    }
};

OneTable oneTableOf(const Tokens &ts, int sel, int end)
{
    OneTable one;
    const int d = ts.at(sel).depth;
    int fromAt = -1;
    for (int j = sel + 1; j < end; ++j) {
        const SqlToken &t = ts.at(j);
        if (t.depth != d)
            continue;
        if (t.is("join") || t.is("union") || t.is("except") || t.is("intersect") || t.is("group")
            || t.is("having"))
            return one;
        if (t.is("from") && fromAt < 0)
            fromAt = j;
    }
    if (fromAt < 0 || fromAt + 1 >= end || ts.at(fromAt + 1).kind != SqlToken::QuotedName)
        return one;
    const QString lower = ts.at(fromAt + 1).text.toLower();
    if (!names().tables.contains(lower))
        return one;
    one.table = names().tables.value(lower);
    one.qualifier = ts.at(fromAt + 1);
    int j = fromAt + 2;
    if (j < end && ts.at(j).is("as"))
        ++j;
    if (j < end && isName(ts.at(j)) && !isKeyword(ts.at(j)) && ts.at(j).depth == d) {
        one.qualifier = ts.at(j);
        ++j;
    }
    // Nothing more in the FROM: another table after a comma is a join.
    if (j < end && ts.at(j).depth == d && isPunct(ts.at(j), ","))
        return one;
    one.ok = true;
    return one;
}

// A SELECT of one table without ORDER BY: SQLite answers its rows in the order
// of the index it reads them by, else in the order of their keys; the server
// in whatever order it finds them. Screens show such rows as they come (a
// waybill's legs, a pick list), so the server is told SQLite's order.
void orderAsSqlite(Tokens &ts)
{
    if (ts.isEmpty() || !ts.first().is("select"))
        return;
    int end = int(ts.size());
    int limitAt = end;
    for (int j = 0; j < end; ++j) {
        const SqlToken &t = ts.at(j);
        if (t.depth != 0)
            continue;
        if (t.is("order") || isPunct(t, ";"))
            return;
        if (t.is("limit") && limitAt == end)
            limitAt = j;
    }
    // Groups: SQLite answers them in the order of their values.
    for (int j = 0; j + 1 < limitAt; ++j) {
        if (!(ts.at(j).depth == 0 && ts.at(j).is("group") && ts.at(j + 1).is("by")))
            continue;
        const int groupEnd = clauseEnd(ts, j + 2, 0, {"having", "window"});
        Tokens add{word(QStringLiteral("ORDER")), word(QStringLiteral("BY"))};
        for (int k = j + 2; k < groupEnd; ++k)
            add << ts.at(k);
        for (int k = 0; k < add.size(); ++k)
            ts.insert(limitAt + k, add.at(k));
        relevel(ts);
        return;
    }
    const OneTable one = oneTableOf(ts, 0, limitAt);
    if (!one.ok)
        return;
    int fromAt = 1;
    while (!(ts.at(fromAt).depth == 0 && ts.at(fromAt).is("from")))
        ++fromAt;
    if (callsAggregate(ts, 1, fromAt))
        return;
    // One row by its key (WHERE ID=?, no OR): nothing to order.
    bool anyOr = false, byKey = false;
    for (int j = fromAt; j < limitAt; ++j) {
        if (ts.at(j).depth != 0)
            continue;
        anyOr = anyOr || ts.at(j).is("or");
        const bool key = ts.at(j).kind == SqlToken::QuotedName && ts.at(j).text == QLatin1String("ID");
        byKey = byKey || (key && j + 1 < limitAt && isPunct(ts.at(j + 1), "=") && !isPunct(ts.at(j - 1), "."))
            || (key && j >= 2 && isPunct(ts.at(j - 1), ".") && j + 1 < limitAt && isPunct(ts.at(j + 1), "="));
    }
    if (byKey && !anyOr)
        return;
    const bool distinct = ts.size() > 1 && ts.at(1).is("distinct");
    const auto &cols = names().columns.value(one.table.toLower());
    // The columns the statement reads (selected, or tested in the WHERE), and
    // whether the select list is plain names only.
    QSet<QString> read;
    QStringList selected;
    bool plain = true;
    bool everyColumn = false;
    for (int j = distinct ? 2 : 1; j < limitAt; ++j) {
        const SqlToken &t = ts.at(j);
        everyColumn = everyColumn || (j < fromAt && isPunct(t, "*"));
        const bool qualifier = j + 1 < limitAt && isPunct(ts.at(j + 1), ".");
        const bool column = t.kind == SqlToken::QuotedName && !qualifier && j != fromAt + 1
            && cols.contains(t.text.toLower());
        if (column)
            read.insert(t.text.toLower());
        if (j < fromAt) {
            if (column)
                selected << t.text.toLower();
            else if (!(isPunct(t, ",") || isPunct(t, ".") || qualifier))
                plain = false;
        }
    }
    // SQLite reads a table by an index holding every column the statement
    // reads (its rows come in the index's order, key last), else by key.
    const SchemaIndex *covering = nullptr;
    if (!read.isEmpty() && !everyColumn) {
        for (const SchemaIndex &ix : shippedSchema().indexes) {
            if (ix.table.compare(one.table, Qt::CaseInsensitive) != 0 || ix.columns.isEmpty())
                continue;
            QSet<QString> in;
            for (const QString &c : ix.columns)
                in.insert(c.toLower());
            in.insert(QStringLiteral("id"));
            const bool covers = std::all_of(read.cbegin(), read.cend(), [&](const QString &c) { return in.contains(c); });
            if (covers && (!distinct || (plain && selected.size() == 1 && ix.columns.first().toLower() == selected.first()))) {
                covering = &ix;
                break;
            }
        }
    }
    Tokens add{word(QStringLiteral("ORDER")), word(QStringLiteral("BY"))};
    auto column = [&](const QString &name, bool first) {
        if (!first)
            add << punct(QStringLiteral(","));
        appendAll(add, one.column(name));
    };
    if (covering) {
        for (int k = 0; k < covering->columns.size(); ++k)
            column(covering->columns.at(k), k == 0);
        if (!distinct)
            column(QStringLiteral("ID"), false);
    } else if (distinct) {
        if (!plain || selected.size() != 1)
            return;
        // First appearance, as the rows are scanned.
        add << word(QStringLiteral("min")) << punct(QStringLiteral("("));
        SqlToken q;
        q.kind = SqlToken::QuotedName;
        q.text = QStringLiteral("ID");
        add << q << punct(QStringLiteral(")"));
    } else {
        column(QStringLiteral("ID"), true);
    }
    for (int k = 0; k < add.size(); ++k)
        ts.insert(limitAt + k, add.at(k));
    relevel(ts);
}

// A subquery in FROM needs a name on the server (SQLite lets it go without).
void nameSubqueries(Tokens &ts)
{
    int n = 0;
    for (int i = 1; i + 1 < ts.size(); ++i) {
        const SqlToken &before = ts.at(i - 1);
        if (!(isPunct(ts.at(i), "(") && ts.at(i + 1).is("select")
              && (before.is("from") || before.is("join") || isPunct(before, ","))))
            continue;
        if (isPunct(before, ",")) {
            // Only a comma of a FROM list: the nearest clause word at this depth is FROM.
            bool inFrom = false;
            for (int j = i - 1; j >= 0 && ts.at(j).depth >= ts.at(i).depth; --j) {
                if (ts.at(j).depth != ts.at(i).depth || ts.at(j).kind != SqlToken::Word)
                    continue;
                if (ts.at(j).is("from")) {
                    inFrom = true;
                    break;
                }
                if (ts.at(j).is("select") || ts.at(j).is("where") || ts.at(j).is("set") || ts.at(j).is("values"))
                    break;
            }
            if (!inFrom)
                continue;
        }
        const int close = closing(ts, i);
        const bool named = close + 1 < ts.size()
            && (ts.at(close + 1).is("as") || (isName(ts.at(close + 1)) && !isKeyword(ts.at(close + 1))
                                               && !ts.at(close + 1).is("limit") && !ts.at(close + 1).is("union")));
        if (close >= ts.size() || named)
            continue;
        SqlToken alias = word(QStringLiteral("kelm_sub") + QString::number(++n));
        ts.insert(close + 1, alias);
        ts.insert(close + 1, word(QStringLiteral("AS")));
        relevel(ts);
    }
}

// A DATE or TIME column compared with (or falling back to) a text that is no
// date or time, such as '': SQLite compares the stored texts; the server would
// refuse the text as a date. The column is compared as its text, which is
// the same yyyy-MM-dd / HH:mm:ss SQLite holds.
void compareDatesAsTexts(Tokens &ts)
{
    const SchemaNames &sn = names();
    const Structure st = structureOf(ts);
    auto dateKind = [&](int i) -> int { // 0 none, 1 date, 2 time
        if (i < 0 || i >= ts.size() || ts.at(i).kind != SqlToken::QuotedName)
            return 0;
        if (i + 1 < ts.size() && isPunct(ts.at(i + 1), "."))
            return 0;
        const QString lower = ts.at(i).text.toLower();
        for (int s = st.scopeOf.at(i); s >= 0; s = st.scopes.at(s).parent)
            for (const QString &table : st.scopes.at(s).tables) {
                const SchemaTable *t = shippedSchema().table(sn.tables.value(table));
                if (!t)
                    continue;
                for (const SchemaColumn &c : t->columns)
                    if (c.name.toLower() == lower)
                        return c.kind == ColumnKind::Date ? 1 : c.kind == ColumnKind::Time ? 2 : 0;
            }
        return 0;
    };
    auto fits = [](const SqlToken &lit, int kind) {
        const QString v = lit.text.mid(1, lit.text.size() - 2);
        static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        static const QRegularExpression time(QStringLiteral("^\\d{2}:\\d{2}(:\\d{2})?$"));
        return (kind == 1 ? date : time).match(v).hasMatch();
    };
    static const char *const ops[] = {"=", "<>", "!=", "<", ">", "<=", ">="};
    QVector<int> asText; // column tokens to read as text
    for (int i = 0; i < ts.size(); ++i) {
        if (ts.at(i).kind != SqlToken::String)
            continue;
        // col op 'x' / 'x' op col
        for (const char *o : ops) {
            if (i >= 2 && isPunct(ts.at(i - 1), o)) {
                const int col = i - 2;
                const int k = dateKind(col);
                if (k && !fits(ts.at(i), k))
                    asText << col;
            }
            if (i + 2 < ts.size() && isPunct(ts.at(i + 1), o)) {
                const int k = dateKind(i + 2);
                if (k && !fits(ts.at(i), k))
                    asText << i + 2;
            }
        }
    }
    // COALESCE(col, 'x')
    for (int i = 0; i + 1 < ts.size(); ++i) {
        if (!(ts.at(i).is("coalesce") && isPunct(ts.at(i + 1), "(")))
            continue;
        const int close = closing(ts, i + 1);
        int at = i + 2;
        const QVector<Tokens> args = arguments(ts, i + 1, close);
        QVector<int> cols;
        for (const Tokens &arg : args) {
            if (arg.size() == 1 && arg.first().kind == SqlToken::QuotedName && dateKind(at))
                cols << at;
            at += int(arg.size()) + 1;
        }
        for (int c : cols)
            for (const Tokens &arg : args)
                if (arg.size() == 1 && arg.first().kind == SqlToken::String && !fits(arg.first(), dateKind(c))) {
                    asText << c;
                    break;
                }
    }
    std::sort(asText.begin(), asText.end());
    asText.erase(std::unique(asText.begin(), asText.end()), asText.end());
    for (int k = int(asText.size()) - 1; k >= 0; --k) {
        ts.insert(asText.at(k) + 1, word(QStringLiteral("text"), false));
        ts.insert(asText.at(k) + 1, punct(QStringLiteral("::")));
    }
    if (!asText.isEmpty())
        relevel(ts);
}

// SELECT DISTINCT … ORDER BY: the server wants every ORDER BY expression in
// the select list; the same rows come from GROUP BY over the select list.
void distinctToGroupBy(Tokens &ts)
{
    for (int i = 0; i + 1 < ts.size(); ++i) {
        if (!(ts.at(i).is("select") && ts.at(i + 1).is("distinct")))
            continue;
        const int d = ts.at(i).depth;
        const int fromAt = clauseEnd(ts, i + 2, d, {"from"});
        if (fromAt >= ts.size() || !ts.at(fromAt).is("from"))
            continue;
        int orderAt = -1;
        bool grouped = false;
        for (int j = fromAt; j < ts.size(); ++j) {
            const SqlToken &t = ts.at(j);
            if (t.depth < d || (t.depth == d && (isClauseEnd(t))))
                break;
            if (t.depth == d && t.is("group"))
                grouped = true;
            if (t.depth == d && t.is("order") && orderAt < 0)
                orderAt = j;
        }
        if (orderAt < 0 || grouped)
            continue;
        QVector<Tokens> items;
        Tokens cur;
        bool usable = true;
        for (int j = i + 2; j < fromAt; ++j) {
            const SqlToken &t = ts.at(j);
            if (isAggregate(t) && j + 1 < fromAt && isPunct(ts.at(j + 1), "("))
                usable = false;
            if (isPunct(t, "*"))
                usable = false;
            if (t.depth == d && isPunct(t, ",")) {
                items.append(cur);
                cur.clear();
            } else {
                cur.append(t);
            }
        }
        items.append(cur);
        if (!usable)
            continue;
        Tokens group{word(QStringLiteral("GROUP")), word(QStringLiteral("BY"))};
        for (int k = 0; k < items.size(); ++k) {
            Tokens item = items.at(k);
            // Without its alias.
            if (item.size() >= 3 && item.at(item.size() - 2).is("as"))
                item.resize(item.size() - 2);
            else if (item.size() >= 2 && isName(item.last()) && !isPunct(item.at(item.size() - 2), "."))
                item.removeLast();
            if (item.isEmpty()) {
                usable = false;
                break;
            }
            if (k > 0)
                group << punct(QStringLiteral(","));
            item[0].spaceBefore = true;
            appendAll(group, item);
        }
        if (!usable)
            continue;
        for (int k = 0; k < group.size(); ++k)
            ts.insert(orderAt + k, group.at(k));
        ts.remove(i + 1);
        relevel(ts);
    }
}

// Whether the expression is a column that is never Null (a key, NOT NULL):
// its order needs no word on Nulls, and a word would keep the server from
// reading it along the key's index. Any other column gets one even where the
// WHERE leaves no Null, so that it matches the server's indexes (pgschema.h:
// Null first, as SQLite keeps them).
bool neverNull(const Tokens &expr)
{
    if (expr.isEmpty() || expr.last().kind != SqlToken::QuotedName)
        return false;
    if (!(expr.size() == 1 || (expr.size() == 3 && isPunct(expr.at(1), ".") && isName(expr.at(0)))))
        return false;
    return names().neverNull.contains(expr.last().text.toLower());
}

// ORDER BY as SQLite sorts: Null first when ascending and last when descending
// (the server does the opposite), COLLATE BG as lower(x), x (the database
// orders plain text as SQLite does, and lower() folds Cyrillic), and SQLite's
// "+x" (a hint not to use an index) as x.
void translateOrderBy(Tokens &ts)
{
    for (int i = 0; i + 1 < ts.size(); ++i) {
        if (!(ts.at(i).is("order") && ts.at(i + 1).is("by")))
            continue;
        const int d = ts.at(i).depth;
        const int end = clauseEnd(ts, i + 2, d, {});
        QVector<Tokens> terms;
        Tokens cur;
        for (int j = i + 2; j < end; ++j) {
            if (ts.at(j).depth == d && isPunct(ts.at(j), ",")) {
                terms.append(cur);
                cur.clear();
            } else {
                cur.append(ts.at(j));
            }
        }
        terms.append(cur);
        Tokens out;
        for (int k = 0; k < terms.size(); ++k) {
            Tokens term = terms.at(k);
            if (term.isEmpty())
                continue;
            const bool space = term.first().spaceBefore;
            if (isPunct(term.first(), "+"))
                term.removeFirst();
            if (term.isEmpty())
                continue;
            if (k > 0)
                out << punct(QStringLiteral(","));
            if (term.size() >= 2 && term.at(term.size() - 2).is("nulls")) {
                term[0].spaceBefore = space;
                appendAll(out, term);
                continue;
            }
            QString direction;
            if (term.last().is("asc") || term.last().is("desc")) {
                direction = term.last().text.toUpper();
                term.removeLast();
            }
            QString collation;
            if (term.size() >= 3 && term.at(term.size() - 2).is("collate")) {
                collation = term.last().text.toUpper();
                term.resize(term.size() - 2);
            }
            if (term.isEmpty())
                continue;
            const bool desc = direction == QLatin1String("DESC");
            const bool never = neverNull(term);
            auto tail = [&](Tokens &o) {
                if (!direction.isEmpty())
                    o << word(direction);
                if (!never)
                    o << word(QStringLiteral("NULLS")) << word(desc ? QStringLiteral("LAST") : QStringLiteral("FIRST"));
            };
            term[0].spaceBefore = false;
            if (collation == QLatin1String("BG") || collation == QLatin1String("NOCASE")) {
                out << word(QStringLiteral("lower"), space) << punct(QStringLiteral("("));
                appendAll(out, term);
                out << punct(QStringLiteral(")"));
                tail(out);
                out << punct(QStringLiteral(","));
                term[0].spaceBefore = true;
            } else {
                term[0].spaceBefore = space;
            }
            appendAll(out, term);
            tail(out);
        }
        // Rows equal in every term come in the order of their keys on SQLite
        // (its index scans and its sorts keep it); so they do on the server.
        if (!out.isEmpty()) {
            const int sel = owningSelect(ts, i, d);
            bool byKey = false;
            for (const Tokens &term : terms)
                byKey = byKey || (!term.isEmpty() && term.last().kind == SqlToken::QuotedName
                                  && term.last().text == QLatin1String("ID"))
                    || (term.size() >= 2 && term.at(term.size() - 2).kind == SqlToken::QuotedName
                        && term.at(term.size() - 2).text == QLatin1String("ID"));
            bool compound = false; // ORDER BY of a UNION names its output columns only
            for (int j = sel - 1; j >= 0 && sel >= 0 && ts.at(j).depth >= d; --j)
                compound = compound
                    || (ts.at(j).depth == d && (ts.at(j).is("union") || ts.at(j).is("except") || ts.at(j).is("intersect")));
            if (sel >= 0 && !byKey && !compound && !(sel + 1 < ts.size() && ts.at(sel + 1).is("distinct"))) {
                int fromAt = sel + 1;
                while (fromAt < i && !(ts.at(fromAt).depth == d && ts.at(fromAt).is("from")))
                    ++fromAt;
                // When every column selected is a term, rows equal in the terms
                // are equal rows, whatever their order.
                QSet<QString> termTexts;
                for (Tokens term : terms) {
                    if (!term.isEmpty() && isPunct(term.first(), "+"))
                        term.removeFirst();
                    if (!term.isEmpty() && (term.last().is("asc") || term.last().is("desc")))
                        term.removeLast();
                    if (term.size() >= 2 && term.at(term.size() - 2).is("collate"))
                        term.resize(term.size() - 2);
                    if (!term.isEmpty())
                        term[0].spaceBefore = false;
                    termTexts.insert(sqlText(term).toLower());
                }
                bool allTerms = true;
                Tokens item;
                for (int j = sel + 1; j <= fromAt && allTerms; ++j) {
                    if (j == fromAt || (ts.at(j).depth == d && isPunct(ts.at(j), ","))) {
                        if (!item.isEmpty())
                            item[0].spaceBefore = false;
                        allTerms = termTexts.contains(sqlText(item).toLower());
                        item.clear();
                    } else {
                        item.append(ts.at(j));
                    }
                }
                const OneTable one = oneTableOf(ts, sel, i);
                if (!allTerms && one.ok && !callsAggregate(ts, sel + 1, fromAt)) {
                    out << punct(QStringLiteral(","));
                    appendAll(out, one.column(QStringLiteral("ID")));
                }
            }
        }
        ts.remove(i + 2, end - i - 2);
        for (int k = 0; k < out.size(); ++k)
            ts.insert(i + 2 + k, out.at(k));
        relevel(ts);
    }
    // COLLATE BG outside ORDER BY (a comparison, GROUP BY): the server compares
    // texts exactly, as BG does for texts that are not equal letter for letter.
    for (int i = 0; i + 1 < ts.size(); ++i)
        if (ts.at(i).is("collate") && ts.at(i + 1).is("bg")) {
            ts.remove(i, 2);
            --i;
        }
}

} // namespace

QString toServerSql(const QString &sql)
{
    Tokens ts = sqlTokens(sql);
    numberParameters(ts);
    quoteNames(ts);
    translateFunctions(ts);
    translateLike(ts);
    compareDatesAsTexts(ts);
    nameSubqueries(ts);
    orderAsSqlite(ts);
    distinctToGroupBy(ts);
    translateOrderBy(ts);
    return sqlText(ts);
}

} // namespace kelm
