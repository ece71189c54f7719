#pragma once

#include <QMetaType>
#include <QString>
#include <QUuid>

// One target profile of the game: the target the player follows, the
// measurement compared with it, the time base it runs on, the graph's axis
// ranges, the run's start and stop thresholds and the picture of the
// profile picker. A plain value; the default profile (every field at its
// default) is what a look-up outside a list gives.
struct KNProfile
{
    double scaleXMin = -3.0;
    double scaleXMax = 10.0;
    double scaleYMin = 0.0;
    double scaleYMax = 2.0;
    int startCondition = 3;
    int stopCondition = 10;
    // The target data source; also the profile's identity.
    QUuid UedId;
    // The game timer carrying the target's time column.
    QUuid TimeId;
    // The measurement compared with the target.
    QUuid DependentAxisId;
    // File name under "Resources/Images".
    QString IconName;

    bool operator==(const KNProfile& other) const;
    bool operator!=(const KNProfile& other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(KNProfile)
