/*
 * Cuts SQL into tokens in one left-to-right pass and writes them back. sqlTokens records, for each
 * token, whether whitespace or a comment came before it and how many parentheses enclose it.
 * sqlText joins the tokens with one space wherever one stood and re-quotes every quoted name in
 * double quotes. A rewrite can thus change Word and Punct tokens while strings and quoted names
 * pass through intact. The helpers decide whether "[" quotes a name or belongs to an array.
 */
#include "platform/sqltokens.h"

namespace kelm {

namespace {

// "[" straight after a word opens the server's array or its type ("ARRAY[",
// "text[]"), which the data layer's own statements write (the row signature's
// values); anywhere else it quotes a name as SQLite reads it.
bool opensArray(const QVector<SqlToken> &tokens, bool spaceBefore)
{
    // Whether no whitespace separates this "[" from a Word just before it. So text[] or ARRAY[
    // stays punctuation, but a "[" after a space or a comma may still quote a name.
    return !spaceBefore && !tokens.isEmpty() && tokens.last().kind == SqlToken::Word;
}

bool isWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isWordChar(QChar c)
{
    // "$" continues a word but never starts one, so $1 is a parameter while a$1 is one word.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Whether the "[" at i opens a name in brackets (SQLite's [Trf_20-30]) rather
// than an array (ARRAY[…], text[], a[1]): a name follows no ARRAY, and holds
// letters, digits, "_", "-" and spaces only, beginning with a letter or "_".
bool bracketName(const QString &sql, int i, const QVector<SqlToken> &before)
{
    if (!before.isEmpty() && before.last().is("array"))
        return false;
    // close <= i + 1 covers both [] and a missing "]", for which indexOf gives -1. For example,
    // [Trf_20-30] passes, [1] fails on its first character and [a.b] on the dot.
    const int close = int(sql.indexOf(QLatin1Char(']'), i + 1));
    if (close <= i + 1 || !isWordStart(sql.at(i + 1)))
        return false;
    for (int j = i + 1; j < close; ++j) {
        const QChar c = sql.at(j);
        if (!(isWordChar(c) || c == QLatin1Char('-') || c == QLatin1Char(' ')))
            return false;
    }
    return true;
}

} // namespace

bool SqlToken::is(const char *word) const
{
    // Strings, numbers, parameters and quoted names never match, so a quoted "select" is not taken
    // as the keyword.
    return (kind == Word || kind == Punct) && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

QVector<SqlToken> sqlTokens(const QString &sql)
{
    QVector<SqlToken> out;
    const int n = int(sql.size());
    const QChar *s = sql.constData();
    // space carries over to the next pushed token, and push resets it.
    bool space = false;
    int depth = 0;
    int i = 0;
    auto push = [&](SqlToken::Kind kind, const QString &text) {
        SqlToken t;
        t.kind = kind;
        t.text = text;
        t.spaceBefore = space;
        t.depth = depth;
        out.append(t);
        space = false;
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            space = true;
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            // The newline is left for the next pass to read as whitespace.
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            space = true;
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int end = int(sql.indexOf(QLatin1String("*/"), i + 2));
            // An unclosed block comment swallows the rest of the text.
            i = end < 0 ? n : end + 2;
            space = true;
        } else if (c == QLatin1Char('\'')) {
            int j = i + 1;
            while (j < n) {
                if (s[j] == QLatin1Char('\'')) {
                    // A doubled quote inside a string belongs to it: 'it''s' is one String token,
                    // kept as written.
                    if (j + 1 < n && s[j + 1] == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            push(SqlToken::String, sql.mid(i, j - i));
            i = j;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`')
                   || (c == QLatin1Char('[') && !opensArray(out, space) && bracketName(sql, i, out))) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            QString name;
            int j = i + 1;
            while (j < n) {
                if (s[j] == close) {
                    // Doubled closers are undone for "…" and `…`, giving the name's real text, but
                    // not for "]", which has no escape inside brackets.
                    if (close != QLatin1Char(']') && j + 1 < n && s[j + 1] == close) {
                        name += close;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                name += s[j++];
            }
            push(SqlToken::QuotedName, name);
            i = j;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            int j = i;
            // Hex takes the digits after 0x; isxdigit sees 0 for a character outside Latin-1,
            // which ends the number.
            if (c == QLatin1Char('0') && i + 1 < n && (s[i + 1] == QLatin1Char('x') || s[i + 1] == QLatin1Char('X'))) {
                j += 2;
                while (j < n && isxdigit(s[j].toLatin1()))
                    ++j;
            } else {
                while (j < n && (s[j].isDigit() || s[j] == QLatin1Char('.')))
                    ++j;
                // An exponent is taken only when a digit follows e and its optional sign: 1e5 is
                // one Number, while 1e is Number 1 then Word e.
                if (j < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
                    int k = j + 1;
                    if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-')))
                        ++k;
                    if (k < n && s[k].isDigit()) {
                        j = k;
                        while (j < n && s[j].isDigit())
                            ++j;
                    }
                }
            }
            push(SqlToken::Number, sql.mid(i, j - i));
            i = j;
        } else if (isWordStart(c)) {
            int j = i + 1;
            while (j < n && isWordChar(s[j]))
                ++j;
            push(SqlToken::Word, sql.mid(i, j - i));
            i = j;
        } else if (c == QLatin1Char('?') || (c == QLatin1Char('$') && i + 1 < n && s[i + 1].isDigit())) {
            int j = i + 1;
            while (j < n && s[j].isDigit())
                ++j;
            push(SqlToken::Parameter, sql.mid(i, j - i));
            i = j;
        } else {
            static const char *const pairs[] = {"<=", ">=", "<>", "!=", "==", "||", "<<", ">>", "::"};
            int len = 1;
            if (i + 1 < n) {
                // Two characters form one token only when they are one of the listed pairs: <= is
                // one Punct, <- is two.
                const QString two = sql.mid(i, 2);
                for (const char *p : pairs)
                    if (two == QLatin1String(p))
                        len = 2;
            }
            // depth drops before ")" is pushed and rises after "(" is pushed, so both parentheses
            // get the outer depth: in f(a), the tokens f, "(" and ")" are at 0 and a is at 1.
            if (c == QLatin1Char(')'))
                --depth;
            push(SqlToken::Punct, sql.mid(i, len));
            if (c == QLatin1Char('('))
                ++depth;
            i += len;
        }
    }
    return out;
}

QString sqlText(const QVector<SqlToken> &tokens)
{
    QString out;
    out.reserve(tokens.size() * 6);
    bool first = true;
    for (const SqlToken &t : tokens) {
        // The first token never gets a leading space, even after a leading comment.
        if (t.spaceBefore && !first)
            out += QLatin1Char(' ');
        first = false;
        // Every quoted name comes back in double quotes with inner quotes doubled, so [a b] and `a
        // b` both become "a b".
        if (t.kind == SqlToken::QuotedName)
            out += QLatin1Char('"') + QString(t.text).replace(QLatin1Char('"'), QLatin1String("\"\""))
                + QLatin1Char('"');
        else
            out += t.text;
    }
    return out;
}

} // namespace kelm
