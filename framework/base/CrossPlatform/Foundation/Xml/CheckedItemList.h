#pragma once

#include <QMap>
#include <QStringList>

// The checked-item list element read by ReadCheckedItemList: item names in
// document order, the checked state per item index and the list's enabled flag.
struct CheckedItemList
{
    QStringList names;
    QMap<qint32, bool> checked;
    bool enabled = false;
};
