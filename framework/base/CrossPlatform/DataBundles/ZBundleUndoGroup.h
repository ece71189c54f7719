#pragma once

#include "DataBundles/ZBundleUndoRecord.h"

#include <QUuid>

#include <vector>

// The records of one user action on a bundle, undone together.
struct ZBundleUndoGroup
{
    QUuid id;
    std::vector<ZBundleUndoRecord> records;
};
