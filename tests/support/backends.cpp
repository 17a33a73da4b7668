#include "backends.h"

#include <QByteArray>

namespace testbackend {

bool onServer()
{
    static const bool server = [] {
        const QByteArray name = qgetenv("KELM_TEST_BACKEND").trimmed().toLower();
        // A misspelt name must not quietly become a second SQLite run.
        if (!name.isEmpty() && name != "sqlite" && name != "postgresql")
            qFatal("KELM_TEST_BACKEND=%s: sqlite or postgresql", name.constData());
        return name == "postgresql";
    }();
    return server;
}

} // namespace testbackend
