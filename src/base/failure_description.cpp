/*
 * Gives an error report's text for an exception, with fixed words for std::bad_alloc.
 */
#include "base/failure_description.h"

#include <new>

QString FailureDescription(const std::exception& failure)
{
    if (dynamic_cast<const std::bad_alloc*>(&failure))
        return QStringLiteral("Out of memory");
    return QString::fromUtf8(failure.what());
}
