#pragma once

#include "DataStore/DataSet/ZDataSetTransactionList.h"

#include <QList>
#include <QUuid>

#include <map>
#include <memory>

// What a calculated column sets aside of its outputs while they are
// recomputed: the ids of stored data sets taken out (to be brought back),
// and the edit transactions of edited ones, to be replayed once their
// recomputed data set is long enough.
struct ZCalcPendingEdits
{
    QList<QUuid> storedIds;
    std::map<QUuid, std::unique_ptr<ZDataSetTransactionList>> transactions;
};
