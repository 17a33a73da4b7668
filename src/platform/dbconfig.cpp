/*
 * Reads the program folder's kelm.conf into a DbConfig, and keeps the process-wide database choice
 * and server password. readDbConfig finds and opens the file, then hands its bytes to
 * parseDbConfig. That either fills the fields from the [Database] section or returns with problem
 * set, so callers check problem before trusting backend. The setters store into function-local
 * statics that mainDatabaseConfig and serverPassword read back, and pgConnectionParameters turns a
 * server configuration into libpq keyword pairs.
 */
#include "platform/dbconfig.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace kelm {

QString DbConfig::serverName() const
{
    const QString where = host.isEmpty() ? QStringLiteral("локалния сървър") : host;
    return QStringLiteral("база %1 на %2:%3").arg(name, where).arg(port);
}

namespace {

DbConfig &mainConfig()
{
    // There is one instance per process, made on first call; mainDatabaseConfig hands out a
    // reference to it, so a later setMainDatabaseConfig changes what earlier holders of that
    // reference read.
    static DbConfig config;
    return config;
}

QByteArray &password()
{
    static QByteArray p;
    return p;
}

} // namespace

void setMainDatabaseConfig(const DbConfig &config)
{
    mainConfig() = config;
}

const DbConfig &mainDatabaseConfig()
{
    return mainConfig();
}

void setServerPassword(const QByteArray &value)
{
    password() = value;
}

QByteArray serverPassword()
{
    return password();
}

namespace {

const QStringList &sslModes()
{
    static const QStringList modes{QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                   QStringLiteral("require"), QStringLiteral("verify-ca"),
                                   QStringLiteral("verify-full")};
    return modes;
}

QString unquoted(QString value)
{
    // Only one pair of enclosing double quotes is removed, after trimming: "\"a b\"" gives a b,
    // while a lone quote or a quote at one end only stays as typed.
    value = value.trimmed();
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    return value;
}

} // namespace

DbConfig parseDbConfig(const QByteArray &text, const QString &path)
{
    DbConfig c;
    c.filePath = path;
    const QString file = QDir::toNativeSeparators(path);
    // Returns a copy of the fields read so far with problem set, and every refusal goes through
    // it.
    auto refuse = [&](const QString &why) {
        c.problem = QStringLiteral("Файлът %1 не може да бъде използван: %2").arg(file, why);
        return c;
    };

    QStringDecoder utf8(QStringDecoder::Utf8);
    QString all = utf8.decode(text);
    if (utf8.hasError())
        return refuse(QStringLiteral("не е текст в UTF-8."));
    // A UTF-8 byte order mark decodes to U+FEFF and would otherwise keep the first line from being
    // seen as a section or a key.
    if (all.startsWith(QChar(0xFEFF)))
        all.remove(0, 1);

    // Keys and section names are read without regard to case, as an INI file
    // written by hand on any system expects; only [Database] is ours.
    bool inDatabase = false;
    QString backend = QStringLiteral("sqlite");
    int lineNo = 0;
    for (const QString &raw : all.split(QLatin1Char('\n'))) {
        ++lineNo;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                return refuse(QStringLiteral("ред %1 не е име на раздел: „%2“.").arg(lineNo).arg(line));
            inDatabase = line.mid(1, line.size() - 2).trimmed().compare(QLatin1String("Database"),
                                                                      Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // This is checked in every section, not only [Database]: a line without '=' or with
        // nothing before it refuses the whole file.
        if (eq <= 0)
            return refuse(QStringLiteral("ред %1 не е „име=стойност“: „%2“.").arg(lineNo).arg(line));
        if (!inDatabase)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = unquoted(line.mid(eq + 1));
        if (key == QLatin1String("backend")) {
            backend = value.toLower();
        } else if (key == QLatin1String("host")) {
            c.host = value;
        } else if (key == QLatin1String("port")) {
            bool ok = false;
            const int port = value.toInt(&ok);
            // toInt fails on text such as "5432x" or an empty value; "0" and "65536" parse but
            // fall outside the range.
            if (!ok || port < 1 || port > 65535)
                return refuse(QStringLiteral("Port трябва да е число от 1 до 65535, а е „%1“.").arg(value));
            c.port = port;
        } else if (key == QLatin1String("name")) {
            c.name = value;
        } else if (key == QLatin1String("user")) {
            c.user = value;
        } else if (key == QLatin1String("sslmode")) {
            if (!sslModes().contains(value.toLower()))
                return refuse(QStringLiteral("непозната стойност на SslMode: „%1“ (една от %2).")
                                  .arg(value, sslModes().join(QStringLiteral(", "))));
            c.sslMode = value.toLower();
        } else if (key.contains(QLatin1String("password")) || key == QLatin1String("pwd")) {
            return refuse(QStringLiteral("паролата не се пише във файла. Запишете я в ~/.pgpass на "
                                         "потребителя или я въведете при стартиране."));
        } else {
            return refuse(QStringLiteral("непознат ключ „%1“ в раздела [Database].").arg(line.left(eq).trimmed()));
        }
    }
    // Backend is judged after the whole file, so its line may come anywhere in the section. A
    // repeated key keeps its last value, and a file with no Backend line stays SQLite.
    if (backend == QLatin1String("postgresql")) {
        c.backend = DbBackend::PostgreSQL;
        // Name defaults to "kelm", so this catches only a "Name=" line with an empty value.
        if (c.name.isEmpty())
            return refuse(QStringLiteral("липсва име на базата (Name)."));
    } else if (backend != QLatin1String("sqlite")) {
        return refuse(QStringLiteral("непозната стойност на Backend: „%1“ (sqlite или postgresql).").arg(backend));
    }
    return c;
}

DbConfig readDbConfig(const QString &folder)
{
    const QString path = QDir(folder).filePath(QLatin1String(kDbConfigFileName));
    QFile f(path);
    // No file is not a problem: the default DbConfig has no filePath and no problem, and means the
    // SQLite database.
    if (!f.exists())
        return DbConfig();
    if (!f.open(QIODevice::ReadOnly)) {
        DbConfig c;
        c.filePath = path;
        c.problem = QStringLiteral("Файлът %1 не може да бъде прочетен.").arg(QDir::toNativeSeparators(path));
        return c;
    }
    return parseDbConfig(f.readAll(), path);
}

QList<QPair<QByteArray, QByteArray>> pgConnectionParameters(const DbConfig &config,
                                                            const QByteArray &applicationName)
{
    QList<QPair<QByteArray, QByteArray>> p;
    // Host and user are left out when empty so that libpq applies its own defaults, while port,
    // dbname and sslmode are always given.
    if (!config.host.isEmpty())
        p.append(qMakePair(QByteArray("host"), QByteArray(config.host.toUtf8())));
    p.append(qMakePair(QByteArray("port"), QByteArray(QByteArray::number(config.port))));
    p.append(qMakePair(QByteArray("dbname"), QByteArray(config.name.toUtf8())));
    if (!config.user.isEmpty())
        p.append(qMakePair(QByteArray("user"), QByteArray(config.user.toUtf8())));
    p.append(qMakePair(QByteArray("sslmode"), QByteArray(config.sslMode.toUtf8())));
    p.append(qMakePair(QByteArray("application_name"), QByteArray(applicationName)));
    p.append(qMakePair(QByteArray("client_encoding"), QByteArray("UTF8")));
    // An unreachable server is told within seconds, and a connection whose peer
    // vanished is noticed by the system rather than waited on for hours.
    p.append(qMakePair(QByteArray("connect_timeout"), QByteArray("10")));
    p.append(qMakePair(QByteArray("keepalives"), QByteArray("1")));
    // With these values a silent peer is first probed after 30 idle seconds, and dropped after
    // three unanswered probes 10 seconds apart: about a minute in all.
    p.append(qMakePair(QByteArray("keepalives_idle"), QByteArray("30")));
    p.append(qMakePair(QByteArray("keepalives_interval"), QByteArray("10")));
    p.append(qMakePair(QByteArray("keepalives_count"), QByteArray("3")));
    return p;
}

} // namespace kelm
