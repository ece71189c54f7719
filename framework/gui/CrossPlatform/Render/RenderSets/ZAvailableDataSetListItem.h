#pragma once

#include <QString>
#include <QUuid>
#include <QVector>

// One entry of the lists of runs (data sets) that a plot and its render sets
// show, hide and lock from the run menus. Passed by value.
struct ZAvailableDataSetListItem
{
    // The id an item carries until it is given a data set's own.
    static QUuid DefaultId() { return QUuid(QStringLiteral("{547fbaf3-2633-4e9b-a32b-6fb9d184daae}")); }

    int dataGroup = 4095;
    int dataGroupNumber = 0;
    QUuid id = DefaultId();
    QString name;
    bool checked = false;
};

using ZAvailableDataSetList = QVector<ZAvailableDataSetListItem>;
