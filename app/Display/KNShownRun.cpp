/*
 * Decides which data set a display must hide and whether the one it reads now may be shown.
 */
#include "Display/KNShownRun.h"

#include "DataStore/Values/ZDataToken.h"

QUuid KNShownRun::WithheldDataSet(const ZDataToken& shown, const QUuid& readNow, bool recording)
{
    if (shown.GetEUID().isNull() || !shown.GetDataSetID().isNull() || recording)
        return QUuid();
    return readNow;
}

bool KNShownRun::Shows(const QUuid& withheld, const QUuid& readNow)
{
    return withheld.isNull() || readNow != withheld;
}
