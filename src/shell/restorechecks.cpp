#include "shell/restorechecks.h"

#include "platform/database.h"
#include "shell/userrules.h"

#include <QStringDecoder>
#include <QVector>

#include <limits>

namespace kelm {

namespace {

// The stored bytes of a text, as SQLite's hex() gives them, decoded only when
// they are UTF-8; a text the sign-in reads otherwise (marks in place of bytes)
// can never be typed.
bool storedAsText(const QVariant &hex)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(QByteArray::fromHex(hex.toString().toLatin1()));
    Q_UNUSED(text)
    return !utf8.hasError();
}

QString quotedName(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

} // namespace

bool hasAdministratorWhoCanSignIn(Connection &conn)
{
    QVector<UserRow> rows;
    QVector<bool> typeable;
    // The order the sign-in reads the users in.
    conn.forEachRow(QStringLiteral("SELECT Ime, Password, Vid, hex(Ime), hex(Password) FROM Users ORDER BY Ime, ID"),
                    {}, {}, [&](const QVector<QVariant> &v) {
                        rows << UserRow{v.at(0), v.at(1), v.at(2)};
                        typeable << (!v.at(0).isNull() && !v.at(1).isNull() && storedAsText(v.at(3))
                                     && storedAsText(v.at(4)));
                    });
    for (int i = 0; i < rows.size(); ++i) {
        const UserRow &row = rows.at(i);
        if (row.kind.toString() != QLatin1String("A") || !typeable.at(i))
            continue;
        const QString name = row.name.toString(), password = row.password.toString();
        if (userNameFault(name) != CredentialFault::None || passwordFault(password) != CredentialFault::None)
            continue;
        bool found = false;
        if (signInKind(rows, name, password, &found) == QLatin1String("A") && found)
            return true;
    }
    return false;
}

bool leavesRoomForNewRows(Connection &conn)
{
    const QVariant largest = std::numeric_limits<qint64>::max();
    if (conn.scalar(QStringLiteral("SELECT count(*) FROM sqlite_sequence WHERE seq >= ?"), {largest}).toInt() > 0)
        return false;
    // A row numbered at the largest number leaves none for the next row either.
    QStringList numbered;
    conn.forEachRow(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND sql LIKE '%AUTOINCREMENT%'"),
                    {}, {}, [&numbered](const QVector<QVariant> &v) { numbered << v.at(0).toString(); });
    for (const QString &table : numbered) {
        if (conn.scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE rowid >= ?").arg(quotedName(table)), {largest})
                .toInt()
            > 0)
            return false;
    }
    return true;
}

} // namespace kelm
