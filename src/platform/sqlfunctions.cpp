#include "platform/sqlfunctions.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QString>
#include <QVariant>

namespace kelm {

// SQLite functions registered on every connection (never named in the schema,
// so stock tools still read the files): LIKE that ignores case in Cyrillic as in
// Latin, and the collation BG for names in Bulgarian alphabetical order.

static bool likeMatch(const QString &p, const QString &s, QChar esc, bool hasEsc)
{
    int pi = 0, si = 0, starP = -1, starS = 0;
    const int pn = int(p.size()), sn = int(s.size());
    while (si < sn) {
        if (pi < pn) {
            const QChar c = p[pi];
            if (hasEsc && c == esc && pi + 1 < pn) {
                if (p[pi + 1] == s[si]) {
                    pi += 2;
                    ++si;
                    continue;
                }
            } else if (c == QLatin1Char('%')) {
                starP = pi++;
                starS = si;
                continue;
            } else if (c == QLatin1Char('_') || c == s[si]) {
                ++pi;
                ++si;
                continue;
            }
        }
        if (starP < 0)
            return false;
        pi = starP + 1;
        si = ++starS;
    }
    while (pi < pn && p[pi] == QLatin1Char('%'))
        ++pi;
    return pi == pn;
}

static QString argText(sqlite3_value *v)
{
    const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return t ? QString::fromUtf8(t, sqlite3_value_bytes(v)) : QString();
}

static void likeFunc(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString pattern = argText(argv[0]).toCaseFolded();
    const QString value = argText(argv[1]).toCaseFolded();
    QChar esc;
    bool hasEsc = false;
    if (argc == 3 && sqlite3_value_type(argv[2]) != SQLITE_NULL) {
        const QString e = argText(argv[2]);
        if (e.size() != 1) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
        esc = e[0];
        hasEsc = true;
    }
    sqlite3_result_int(ctx, likeMatch(pattern, value, esc, hasEsc) ? 1 : 0);
}

// The next code point of UTF-8 text (SQLite hands over valid UTF-8).
static char32_t nextCodePoint(const unsigned char *s, int len, int &i)
{
    const unsigned char c = s[i++];
    if (c < 0x80)
        return c;
    const int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    char32_t cp = c & (0x3F >> more);
    for (int k = 0; k < more && i < len; ++k)
        cp = (cp << 6) | (s[i++] & 0x3F);
    return cp;
}

// Sorting a large listing compares names many times, so the comparison reads
// both texts in place, one character at a time, without making strings.
static int bgCollate(void *, int la, const void *a, int lb, const void *b)
{
    const auto *pa = static_cast<const unsigned char *>(a);
    const auto *pb = static_cast<const unsigned char *>(b);
    int i = 0, j = 0, tie = 0;
    while (i < la && j < lb) {
        const char32_t ca = nextCodePoint(pa, la, i);
        const char32_t cb = nextCodePoint(pb, lb, j);
        if (ca == cb)
            continue;
        // Cyrillic code points already follow the Bulgarian alphabet; folding case
        // first puts "ана" next to "Ана" instead of after every capital.
        const char32_t fa = QChar::toLower(ca), fb = QChar::toLower(cb);
        if (fa != fb)
            return fa < fb ? -1 : 1;
        if (!tie)
            tie = ca < cb ? -1 : 1;
    }
    if (i < la)
        return 1;
    if (j < lb)
        return -1;
    return tie;
}

sqlite3 *sqliteHandle(QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

// The function kelm_rowsig: a row's signature over its arguments.
static void rowSignatureFunc(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    SignatureHash sig;
    for (int i = 0; i < argc; ++i)
        sig.add(argv[i]);
    sqlite3_result_int64(ctx, sig.result());
}

QString quotedName(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString signatureCall(const QStringList &columns)
{
    QStringList quoted;
    for (const QString &c : columns)
        quoted << quotedName(c);
    return QStringLiteral("kelm_rowsig(") + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
}

void registerFunctions(QSqlDatabase &db)
{
    sqlite3 *h = sqliteHandle(db);
    if (!h)
        return;
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(h, "like", 2, flags, nullptr, likeFunc, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(h, "like", 3, flags, nullptr, likeFunc, nullptr, nullptr, nullptr);
    sqlite3_create_collation_v2(h, "BG", SQLITE_UTF8, nullptr, bgCollate, nullptr);
    sqlite3_create_function_v2(h, "kelm_rowsig", -1, flags, nullptr, rowSignatureFunc, nullptr, nullptr, nullptr);
}

} // namespace kelm
