#include "shell/startupserver.h"

#include "platform/dbconfig.h"
#include "platform/pglink.h"
#include "platform/pgschema.h"
#include "platform/pgschemacheck.h"
#include "platform/pgschemaupgrade.h"

#include <memory>

namespace kelm {

namespace {

// A password was typed and the connection failed: wrong when the server, asked
// again without it, wants a password (so it is there and answering).
bool passwordRefused(const DbConfig &config, const QByteArray &applicationName)
{
    try {
        PgLink probe(config, applicationName);
    } catch (const PgError &e) {
        return e.passwordNeeded();
    }
    return false; // it let us in without one after all
}

// What a failed connection means, told in Bulgarian only: the server answers
// (its maintenance database lets us in) but has no such database for the role,
// or it does not answer at all. The server's and libpq's own words are English
// and stay out of the box; kelm-migrate shows them to an administrator.
QString connectionProblem(const DbConfig &config, const QByteArray &applicationName)
{
    QString sentence;
    DbConfig maintenance = config;
    maintenance.name = QStringLiteral("postgres");
    bool answers = false;
    if (config.name != maintenance.name) {
        try {
            PgLink probe(maintenance, applicationName, serverPassword());
            answers = true;
        } catch (const PgError &) {
        }
    }
    if (answers)
        sentence = QStringLiteral("Сървърът отговаря, но няма такава база данни или потребителят „%1“ няма "
                                  "достъп до нея (%2).")
                       .arg(config.user, config.serverName());
    else
        sentence = QStringLiteral("Няма връзка със сървъра (%1): той не отговаря, спрян е или не приема "
                                  "връзки от този компютър.")
                       .arg(config.serverName());
    return sentence;
}

std::unique_ptr<PgLink> connect(const DbConfig &config, const QByteArray &applicationName,
                                const ServerPasswordAsk &ask, ServerStart *result)
{
    try {
        return std::make_unique<PgLink>(config, applicationName, serverPassword());
    } catch (const PgError &e) {
        if (!e.passwordNeeded()) {
            result->problem = connectionProblem(config, applicationName);
            return nullptr;
        }
    }
    const QString prompt = QStringLiteral("Парола на %1 за %2:")
                               .arg(config.user.isEmpty() ? QStringLiteral("потребителя") : config.user,
                                    config.serverName());
    QString refusal;
    for (int attempt = 0; attempt < kServerPasswordTries; ++attempt) {
        QByteArray typed;
        if (!ask(prompt, refusal, &typed)) {
            result->cancelled = true;
            return nullptr;
        }
        if (typed.isEmpty()) {
            refusal = QStringLiteral("Не е въведена парола.");
            continue;
        }
        try {
            auto link = std::make_unique<PgLink>(config, applicationName, typed);
            setServerPassword(typed);
            return link;
        } catch (const PgError &) {
            if (!passwordRefused(config, applicationName)) {
                result->problem = connectionProblem(config, applicationName);
                return nullptr;
            }
            refusal = QStringLiteral("Паролата не е приета от сървъра (%1).").arg(config.serverName());
        }
    }
    result->problem = QStringLiteral("Паролата за сървъра (%1) не беше приета %2 пъти.")
                          .arg(config.serverName())
                          .arg(kServerPasswordTries);
    return nullptr;
}

} // namespace

ServerStart openServerDatabase(const DbConfig &config, const QByteArray &applicationName,
                               const ServerPasswordAsk &ask)
{
    ServerStart r;
    std::unique_ptr<PgLink> link = connect(config, applicationName, ask, &r);
    if (!link)
        return r;
    try {
        const ServerSchemaCheck check = checkServerSchema(*link, config, shippedSchema());
        switch (check.state) {
        case ServerSchemaState::Current:
            r.ok = true;
            break;
        case ServerSchemaState::Older:
            r.problem = upgradeServerSchema(*link, config, check.generation, shippedSchema().generation);
            if (r.problem.isEmpty()) {
                // What the steps made must be what this version reads.
                const ServerSchemaCheck again = checkServerSchema(*link, config, shippedSchema());
                r.ok = again.state == ServerSchemaState::Current;
                r.problem = again.problem;
            }
            break;
        case ServerSchemaState::Empty:
        case ServerSchemaState::Newer:
        case ServerSchemaState::Foreign:
            r.problem = check.problem;
            break;
        }
    } catch (const PgError &e) {
        r.ok = false;
        r.problem = e.message();
    }
    if (r.ok)
        r.link = std::move(link);
    return r;
}

} // namespace kelm
