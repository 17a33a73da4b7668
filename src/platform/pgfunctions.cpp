#include "platform/pgfunctions.h"

namespace kelm {

QStringList signatureFunctionStatements()
{
    return {};
}

QStringList compatibilityFunctionStatements()
{
    return {};
}

} // namespace kelm
