#include "platform/pgfunctions.h"

namespace kelm {

QStringList signatureFunctionStatements()
{
    return {};
}

QStringList compatibilityFunctionStatements()
{
    return {
        // TOTAL(x): the sum as a double, 0.0 over no rows or only Nulls (SUM gives Null there).
        QStringLiteral("CREATE OR REPLACE AGGREGATE total(double precision) "
                       "(SFUNC = float8pl, STYPE = double precision, INITCOND = '0')"),
        // ROUND(x, n) of a double as SQLite rounds it: halves away from zero (the
        // server's round(double) rounds them to even and it has no round(double,
        // int)); n below 0 counts as 0 and above 30 as 30; a number too large to
        // have a fraction comes back as it is. The decimal digits are those of the
        // number as written (15 significant), so 2.675 rounds to 2.68 as there.
        QStringLiteral("CREATE OR REPLACE FUNCTION round(x double precision, n integer) "
                       "RETURNS double precision LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$ "
                       "SELECT CASE WHEN x = 'NaN'::float8 OR abs(x) >= 4503599627370496 THEN x "
                       "WHEN least(greatest(n, 0), 30) = 0 THEN "
                       "trunc(x + CASE WHEN x < 0 THEN -0.5 ELSE 0.5 END) "
                       "ELSE pg_catalog.round(x::numeric, least(greatest(n, 0), 30))::double precision END $$"),
    };
}

} // namespace kelm
