#pragma once

#include "DataStore/Values/ZDataToken.h"

#include <QUuid>

// What one input's edit did, enough to undo it.
struct ZBundleUndoRecord
{
    ZDataToken token;
    QUuid transaction;
    QUuid selectionChange;
    int result;
};
