/*
 * Reports counting as unavailable, so the constant zero is no measurement.
 */
#include "allocationcount.h"

namespace allocationcount {

bool available()
{
    return false;
}

qint64 now()
{
    return 0;
}

} // namespace allocationcount
