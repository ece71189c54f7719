#pragma once

#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

// What a ZTwoDimensionDataRender writes into a document and reads back, the
// nearest-point searches of the hover, its data range with uncertainty and
// the texts that name its data. GUI thread only.
class ZTwoDimensionDataRenderQueries
{
public:
    explicit ZTwoDimensionDataRenderQueries(ZTwoDimensionDataRender& owner);
    ZTwoDimensionDataRenderQueries(const ZTwoDimensionDataRenderQueries&) = delete;
    ZTwoDimensionDataRenderQueries& operator=(const ZTwoDimensionDataRenderQueries&) = delete;

    // Writes the property set, the bundle's element, "ZTDDRVisualLayeringZValue"
    // and "ZTDDRUniqueId" into the renderer's element, and reads them back (a
    // missing or garbage id gives a fresh one, a garbage z value keeps the
    // current one); loading restarts the drawing.
    void Save(QDomElement& element) const;
    void Load(const QDomElement& element);
    int NearestPoint(int index, const QPointF& scenePosition, double maximumSquaredDistance, bool checkPoint,
                     bool checkSegments, QPointF& point) const;
    // 1 when the data point at the index lies within the squared pixel
    // distance of the scene position (point set to it), else 0.
    int FindNearestDataPoint(int index, const QPointF& scenePosition, double maximumSquaredDistance,
                             QPointF& point) const;
    // 2 or 3 when the nearest point of the curve lies on the segment before,
    // respectively after, the data point at the index (point set to it), else
    // 0; a tie goes to the segment after, a neighbour itself never counts.
    int FindNearestPointOnCurve(int index, const QPointF& scenePosition, double maximumSquaredDistance,
                                QPointF& point) const;
    // The bounds of a value by the input's error options.
    void ErrorBounds(int input, double value, double& low, double& high) const;
    // The bundle's statistics range widened by the shown uncertainties (NaN
    // members where none is known); false without a bundle or shown bars.
    bool GetDataRangeWithUncertainty(QPointF& minimum, QPointF& maximum) const;
    // "No Description" without a bundle, else the description of the input's token.
    QString GetInputDescription(int input) const;
    static QString SourceTypeName(int code);
    static QString DataGroupName(int code);
    // One line naming the token's measurement, unit, data set, group and kind.
    static QString DescribeToken(const ZDataToken& token);

private:
    ZTwoDimensionDataRender& m_render;
};
