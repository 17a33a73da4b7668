#pragma once
// Our thin stand-in for what the screens expect of ADO: a connection opened from a
// connection string, and a static client-side recordset that holds its rows' keys
// (values a page at a time) and writes each row back by its key (the integer ID of
// a main table, the rowid of a scratch table), only while the row still holds what
// was read. Every value reaches SQLite as a bound parameter.

// One file per idea: dberror.h (failures), storedvalues.h (values as stored),
// connection.h (the connection, its schema checks, transactions), rowasread.h
// (writes checked against what was read), recordset.h. Callers include this one.

#include "platform/connection.h"
#include "platform/dberror.h"
#include "platform/recordset.h"
#include "platform/rowasread.h"
#include "platform/storedvalues.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <stdexcept>
