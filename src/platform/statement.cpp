/*
 * Moves values between Qt and a raw SQLite statement. Statement::bind converts each parameter with
 * toStorage and binds it by its Qt type. columnValue reads a column of the current row back into a
 * QVariant by its stored type and the column's declared type word, handing the less common cases
 * to fromStorage.
 */
#include "platform/statement.h"

#include "platform/sqlfunctions.h"
#include "platform/storedvalues.h"

#include <climits>

namespace kelm {

bool Statement::bind(const QVariantList &params)
{
    // Bound again: run again from the start, values not given are Null.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    for (int i = 0; i < params.size(); ++i) {
        const QVariant v = toStorage(params.at(i));
        int rc;
        // A null text is Null, as the Qt driver binds it (QVariant::isNull no
        // longer says so of a null QString).
        if (!v.isValid() || v.isNull()
            || (v.typeId() == QMetaType::QString && static_cast<const QString *>(v.constData())->isNull())) {
            rc = sqlite3_bind_null(m_stmt, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Bool:
                // Whole numbers and bools are bound as 64-bit integers, bools as 0 or 1.
                rc = sqlite3_bind_int64(m_stmt, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(m_stmt, i + 1, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, since b and t are destroyed when
                // their case ends.
                rc = sqlite3_bind_blob(m_stmt, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                // Any other type is bound as the text its toString gives. The length is in bytes,
                // two per UTF-16 unit.
                const QString t = v.toString();
                rc = sqlite3_bind_text16(m_stmt, i + 1, t.utf16(), int(t.size() * sizeof(QChar)),
                                         SQLITE_TRANSIENT);
                break;
            }
            }
        }
        // Stops at the first failed bind; later parameters stay Null from the clearing above.
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

QVariant columnValue(sqlite3_stmt *st, int i, const QString &declType)
{
    const int type = sqlite3_column_type(st, i);
    switch (type) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER: {
        const qint64 v = sqlite3_column_int64(st, i);
        // For example, 42 in an INTEGER column reads as int, and 3000000000 as qlonglong because
        // it exceeds INT_MAX.
        if (declType == QLatin1String("INTEGER"))
            return (v >= INT_MIN && v <= INT_MAX) ? QVariant(int(v)) : QVariant(qlonglong(v));
        if (declType == QLatin1String("DOUBLE"))
            return QVariant(double(v));
        if (declType == QLatin1String("BOOLEAN"))
            return QVariant(v != 0);
        // The common type words are answered here, with the same results fromStorage would give;
        // the rest go to fromStorage.
        return fromStorage(QVariant(qlonglong(v)), declType);
    }
    case SQLITE_FLOAT:
        if (declType == QLatin1String("DOUBLE"))
            return QVariant(sqlite3_column_double(st, i));
        return fromStorage(QVariant(sqlite3_column_double(st, i)), declType);
    case SQLITE_TEXT: {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, i));
        const int len = sqlite3_column_bytes(st, i);
        const QString text = QString::fromUtf8(p, len);
        // Undeclared and TEXT columns skip fromStorage, which would return their text unchanged
        // anyway.
        if (declType.isEmpty() || declType == QLatin1String("TEXT"))
            return QVariant(text);
        return fromStorage(QVariant(text), declType);
    }
    default:
        // The blob's bytes are copied into the QByteArray, so the value outlives the next step.
        return fromStorage(QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, i)),
                                               sqlite3_column_bytes(st, i))),
                           declType);
    }
}


} // namespace kelm
