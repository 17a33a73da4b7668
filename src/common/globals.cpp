/*
 * Defines the program-wide values the header declares and derives both database paths and both
 * connection strings from one program folder. setProgramFolder must run before anything reads
 * gDbPath, gConnStr, gTempConnStr or dbConfig; until then they hold their empty or default values.
 * The status text is kept here and also passed to a sink while one is registered.
 */
#include "common/globals.h"

#include <QCoreApplication>
#include <QDir>

namespace kelm {

QString gDbPath;
QString gTempDbPath;
QString gConnStr;
QString gTempConnStr;
bool gLoginOK = false;
QString gUserVid;
QString gFirmName;
QString gFirmAddress;
QString gFirmMOL;
QString gFirmBulstat;
QString gFirmTaxNo;
QString gFirmEmail;
QString gFirmCity;
QString gFirmCountry;
QString gFirmTel;
QString gFirmGSM;
QString gFirmURL;
QString gSkladMode;
QString gSeekMode;
FrmMain *gMain = nullptr;

static QString s_folder;
static DbConfig s_dbConfig;
static QString s_status;
static void (*s_statusSink)(const QString &) = nullptr;

void setProgramFolder(const QString &folder)
{
    s_folder = QDir::cleanPath(folder);
    gDbPath = s_folder + "/Kelm.mdb";
    // Each running copy has a scratch database of its own (scratch/temptable.h).
    gTempDbPath = s_folder + QStringLiteral("/Temp-%1.mdb").arg(QCoreApplication::applicationPid());
    // Only the main database's string carries the header's password; the scratch string below has
    // none.
    gConnStr = QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source=") + gDbPath
        + QStringLiteral(";Jet OLEDB:Database Password=") + QLatin1String(kDbPassword) + ";";
    gTempConnStr = QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source=") + gTempDbPath + ";";
    s_dbConfig = readDbConfig(s_folder);
    // The same configuration is stored here for dbConfig and handed to setMainDatabaseConfig.
    setMainDatabaseConfig(s_dbConfig);
}

QString programFolder()
{
    return s_folder;
}

const DbConfig &dbConfig()
{
    return s_dbConfig;
}

void setStatusSink(void (*sink)(const QString &))
{
    s_statusSink = sink;
}

void setStatusText(const QString &text)
{
    // Stored before the sink is called, so statusText returns the text even when no sink is set.
    // Passing nullptr to setStatusSink stops the forwarding.
    s_status = text;
    if (s_statusSink)
        s_statusSink(text);
}

QString statusText()
{
    return s_status;
}

} // namespace kelm
