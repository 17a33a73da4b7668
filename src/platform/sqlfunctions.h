#pragma once
// What the data layer adds to SQLite on each of its connections, and the
// handle under a Qt connection. Inside the data layer only: it includes SQLite.

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

class QSqlDatabase;

namespace kelm {

// The sqlite3 handle under a Qt connection (null when there is none): the keys
// of a big query are read straight from SQLite, a million of them in a few
// dozen milliseconds.
sqlite3 *sqliteHandle(QSqlDatabase &db);

// Registers on a connection LIKE that ignores case in Cyrillic as in Latin, the
// collation BG and kelm_rowsig (a row's signature, below).
void registerFunctions(QSqlDatabase &db);

// A row's signature: a 64-bit hash of the values of its columns exactly as they
// are stored (type and bytes), taken once when the row is read and again by the
// function kelm_rowsig inside the statement that writes the row back. A value
// that reads back in another form than it is stored (a date text of another
// shape, a whole number in a REAL column) is compared as stored, never as
// converted; a hash costs 8 bytes a row, however many columns the row has.
struct SignatureHash {
    quint64 h = 0x243F6A8885A308D3ULL;
    void mix(quint64 w)
    {
        h ^= w;
        h *= 0x9E3779B97F4A7C15ULL;
        h ^= h >> 29;
    }
    // Eight bytes at a time: a page of rows is hashed as it is read.
    void bytes(const void *p, size_t n)
    {
        const auto *b = static_cast<const unsigned char *>(p);
        for (; n >= 8; b += 8, n -= 8) {
            quint64 w;
            memcpy(&w, b, 8);
            mix(w);
        }
        quint64 w = quint64(n) << 56;
        for (size_t i = 0; i < n; ++i)
            w |= quint64(b[i]) << (8 * i);
        mix(w);
    }
    void value(int type, sqlite3_int64 i, double d, const void *p, int n)
    {
        mix(quint64(type));
        switch (type) {
        case SQLITE_INTEGER: mix(quint64(i)); break;
        case SQLITE_FLOAT: {
            quint64 bits;
            memcpy(&bits, &d, 8);
            mix(bits);
            break;
        }
        case SQLITE_NULL: break;
        default: bytes(p, size_t(std::max(n, 0))); break;
        }
    }
    void add(sqlite3_value *v)
    {
        const int t = sqlite3_value_type(v);
        if (t == SQLITE_TEXT) {
            const unsigned char *p = sqlite3_value_text(v);
            value(t, 0, 0, p, sqlite3_value_bytes(v));
        } else if (t == SQLITE_BLOB) {
            const void *p = sqlite3_value_blob(v);
            value(t, 0, 0, p, sqlite3_value_bytes(v));
        } else {
            value(t, t == SQLITE_INTEGER ? sqlite3_value_int64(v) : 0, t == SQLITE_FLOAT ? sqlite3_value_double(v) : 0,
                  nullptr, 0);
        }
    }
    // A column of a row being read, hashed as the function hashes its argument.
    void add(sqlite3_stmt *st, int i) { add(sqlite3_column_value(st, i)); }
    qint64 result() const { return qint64(h); }
};

// A name quoted for SQL.
QString quotedName(const QString &name);
// The SQL that gives a row's signature over these columns.
QString signatureCall(const QStringList &columns);

} // namespace kelm
