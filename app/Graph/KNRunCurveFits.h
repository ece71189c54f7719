#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QList>
#include <QMap>
#include <QUuid>

class ZTwoDimensionDataRender;

// The curve fits of the runs whose curves the game's graph takes off (the
// player or the profile changed): kept by run, as the fit saves itself, so
// that the run shown again gets its fits back as they were (values,
// initial values, locks, label), as long as the graph still fits their
// type. A fit belongs to its run: it never goes onto another run's curve.
// GUI thread.
class KNRunCurveFits
{
public:
    // Keeps the fits of each curve of a run that has fits, in place of what
    // was kept of that run before.
    void Keep(const QList<ZTwoDimensionDataRender*>& curves);
    // Gives the curve the fits kept for the run it draws whose type the
    // graph still fits (fittedTypes, by type) and of which it has none; each
    // is given back once.
    void Restore(ZTwoDimensionDataRender& curve, const QMap<int, bool>& fittedTypes);
    // Whether the curve has a fit of the type.
    static bool HasFit(const ZTwoDimensionDataRender& curve, int type);

private:
    struct KeptFit
    {
        int type = 0;
        bool active = false;
        bool labelShown = true;
        QDomElement element;
    };

    QDomDocument m_document;
    QHash<QUuid, QList<KeptFit>> m_kept;
};
