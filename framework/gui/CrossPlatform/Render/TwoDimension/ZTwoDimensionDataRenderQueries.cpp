// What ZTwoDimensionDataRender writes into a document and reads back, the
// nearest-point searches of the hover, its data range with uncertainty and
// the texts that name its data.

#include "Render/TwoDimension/ZTwoDimensionDataRenderQueries.h"

#include "Render/TwoDimension/ZTwoDimensionDataRender.h"

#include "Analysis/ZDataStatsResult.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Values/ZDataValue.h"
#include "Foundation/Numerics/PlaneGeometry.h"
#include "Foundation/Process/ZExperimentUIDManager.h"
#include "Foundation/Xml/ZXmlHelpers.h"
#include "Plot/ZLinearAxis.h"
#include "Render/Contracts/IRendererDataBundle.h"
#include "Render/CurveFits/ZCurveFitDisplayItem.h"
#include "Render/PlotArea/ZPlotArea.h"
#include "Render/SingleValue/ZSingleValueDataRenderer.h"

#include <QDomDocument>
#include <QDomElement>
#include <cfloat>
#include <cmath>

namespace {

// Save and Load share the first three names, and the fit type is read by Load before the item
// exists. Changing one leaves the values in already saved documents unread.
const QString kZValueAttribute = QStringLiteral("ZTDDRVisualLayeringZValue");
const QString kUniqueIdAttribute = QStringLiteral("ZTDDRUniqueId");
const QString kCurveFitElement = QStringLiteral("ZRSCurveFit");
const QString kCurveFitTypeAttribute = QStringLiteral("ZCFDICurveFitType");

} // namespace

// ---- persistence ---------------------------------------------------------------

void ZTwoDimensionDataRenderQueries::Save(QDomElement& element) const
{
    // The qualified name runs the property base's own Save, with no virtual dispatch.
    m_render.ZDataRenderBasicProperties::Save(element);
    if (m_render.m_bundle)
        m_render.m_bundle->SaveBundle(element);
    WriteDoubleAttribute(element, kZValueAttribute, m_render.zValue());
    element.setAttribute(kUniqueIdAttribute, m_render.m_uniqueId.toString());
    // One child per active curve-fit item, oldest first.
    QDomDocument document = element.ownerDocument();
    for (ZCurveFitDisplayItem* item : m_render.m_curveFits.Items()) {
        // Inactive fits leave no trace in the document, which is why Load can set each fit it
        // restores active.
        if (!item->IsActive())
            continue;
        // An element has to be created by the document it will live in, hence the owner document
        // taken from the parent element.
        QDomElement child = document.createElement(kCurveFitElement);
        element.appendChild(child);
        item->Save(child);
    }
}

void ZTwoDimensionDataRenderQueries::Load(const QDomElement& element)
{
    m_render.ZDataRenderBasicProperties::Load(element);
    if (m_render.m_bundle)
        m_render.m_bundle->LoadBundle(element);
    // The loaded dependent source may hold one value: its line is made anew.
    delete m_render.singleValueRenderer;
    // Cleared at once because without a bundle nothing is created below, and the member would be
    // left pointing at the deleted object.
    m_render.singleValueRenderer = nullptr;
    if (m_render.m_bundle)
        m_render.CreateSingleValueRenderer(m_render.m_bundle->GetInputDataSource(1));
    // Must follow the loading of the bundle: the description is built from the token the bundle
    // holds for input 1, the dependent one.
    m_render.SetUsageName(GetInputDescription(1));
    double z = 0.0;
    if (ReadDoubleAttribute(element, kZValueAttribute, z) && std::isfinite(z))
        m_render.setZValue(z);
    m_render.m_uniqueId = QUuid(element.attribute(kUniqueIdAttribute));
    if (m_render.m_uniqueId.isNull())
        m_render.m_uniqueId = ZExperimentUIDManager::Instance().CreateUID();
    // Comes after the bundle is loaded, so that the statistics are updated with the restored
    // inputs in place.
    m_render.UpdateStatistics();
    // A renderer that makes no fit items (this class) restores none.
    for (QDomElement child = element.firstChildElement(kCurveFitElement); !child.isNull();
         child = child.nextSiblingElement(kCurveFitElement)) {
        // A missing or non-numeric type does not drop the fit; it is requested as type 0.
        bool ok = false;
        int fitType = child.attribute(kCurveFitTypeAttribute).toInt(&ok);
        if (!ok)
            fitType = 0;
        // The item is made first and then fills itself from its element. A null result skips this
        // child and the loop goes on with the next.
        if (ZCurveFitDisplayItem* item = m_render.AddCurveFit(fitType, true, false)) {
            item->Load(child);
            item->SetActive(true);
            item->SetEnabled(true);
        }
    }
    m_render.StartIncrementalDrawing();
    m_render.ApplyRendererVisibility();
}

// ---- nearest points --------------------------------------------------------------

int ZTwoDimensionDataRenderQueries::NearestPoint(int index, const QPointF& scenePosition,
                                                 double maximumSquaredDistance, bool checkPoint,
                                                 bool checkSegments, QPointF& point) const
{
    // Distances are measured in the item's own coordinates, where the data points are mapped, so
    // the scene position is converted first. The point handed back is in item coordinates too, not
    // scene ones.
    const QPointF local = m_render.mapFromScene(scenePosition);
    if (!m_render.m_bundle || !m_render.m_independentAxis || !m_render.m_dependentAxis)
        return 0;
    // Starting at the largest double lets the first real distance win, while a failed segment,
    // which also reports DBL_MAX, can never pass the strict comparisons below.
    double best = DBL_MAX;
    int result = 0;
    QPointF p;
    QPointF before;
    QPointF after;
    ZDataValue x;
    ZDataValue y;
    if (index >= 0 && m_render.m_bundle->ReadPoint(uint32_t(index), x, y) &&
        m_render.MapDataPointToPixels(x, y, p)) {
        if (checkPoint) {
            best = SquaredDistance(p, local);
            result = 1;
        }
        if (checkSegments) {
            // Gives the squared distance to the segment from p to a neighbour and puts the closest
            // point in foot. It overwrites x and y, which is harmless as p is already mapped.
            auto side = [&](int neighbour, QPointF& foot) {
                QPointF q;
                // The sign is tested before the cast: for index 0 the neighbour before is -1,
                // which as uint32_t would be 4294967295.
                if (neighbour < 0 || !m_render.m_bundle->ReadPoint(uint32_t(neighbour), x, y) ||
                    !m_render.MapDataPointToPixels(x, y, q))
                    return DBL_MAX;
                if (!ClosestPointOnSegment(local, QLineF(p, q), foot))
                    return DBL_MAX;
                return SquaredDistance(foot, local);
            };
            const double d2 = side(index - 1, before);
            const double d3 = side(index + 1, after);
            // Strict comparisons in this order settle ties. With both segments at 4, the one after
            // sets best to 4 and the one before fails 4 > 4, so the result stays 3. A data point
            // already at 4 would keep result 1.
            if (best > d3) {
                best = d3;
                result = 3;
            }
            if (best > d2) {
                best = d2;
                result = 2;
            }
        }
    }
    // The limit is inclusive and squared: 25 accepts a point exactly 5 pixels away. Written as a
    // negation, the test also rejects a NaN distance.
    if (!(best <= maximumSquaredDistance))
        result = 0;
    // With result 0 the caller's point is left untouched, so it may be used only after checking
    // the result.
    if (result == 1)
        point = p;
    else if (result == 2)
        point = before;
    else if (result == 3)
        point = after;
    return result;
}

int ZTwoDimensionDataRenderQueries::FindNearestDataPoint(int index, const QPointF& scenePosition,
                                                         double maximumSquaredDistance, QPointF& point) const
{
    return NearestPoint(index, scenePosition, maximumSquaredDistance, true, false, point);
}

int ZTwoDimensionDataRenderQueries::FindNearestPointOnCurve(int index, const QPointF& scenePosition,
                                                            double maximumSquaredDistance,
                                                            QPointF& point) const
{
    return NearestPoint(index, scenePosition, maximumSquaredDistance, false, true, point);
}

// ---- ranges -----------------------------------------------------------------------

void ZTwoDimensionDataRenderQueries::ErrorBounds(int input, double value, double& low, double& high) const
{
    // Error value 0 widens upwards and 1 downwards; without a bundle both are zero and the bounds
    // equal the value.
    const double plus = m_render.m_bundle ? m_render.m_bundle->GetErrorValue(input, 0) : 0.0;
    const double minus = m_render.m_bundle ? m_render.m_bundle->GetErrorValue(input, 1) : 0.0;
    // Mode 1 takes the errors as percentages of the value's magnitude, so negative values widen
    // outwards too: -50 with 10 on both sides gives -55 to -45. Any other mode takes them as
    // absolute amounts, sign ignored.
    if (m_render.m_bundle && m_render.m_bundle->GetErrorMode(input) == 1) {
        low = value - minus * 0.01 * std::abs(value);
        high = value + plus * 0.01 * std::abs(value);
    } else {
        low = value - std::abs(minus);
        high = value + std::abs(plus);
    }
}

bool ZTwoDimensionDataRenderQueries::GetDataRangeWithUncertainty(QPointF& minimum, QPointF& maximum) const
{
    if (!m_render.m_bundle)
        return false;
    // NaN marks a bound as unknown. Both points are reset before the inputs are looked at, so no
    // earlier values of the caller survive once there is a bundle.
    const double nan = std::nan("");
    minimum = QPointF(nan, nan);
    maximum = QPointF(nan, nan);
    bool result = false;
    for (int input : {1, 0}) {
        if (!m_render.m_bundle->GetShowUncertainty(input))
            continue;
        // Set before the statistics are checked, so true means only that an uncertainty is shown;
        // the bounds may still be NaN and callers must test them.
        result = true;
        const ZDataStatsResult statistics = m_render.m_bundle->GetInputStatistics(input);
        if (!statistics.complete)
            continue;
        double lowest = nan;
        double highest = nan;
        // Both extremes go through the error bounds, as the lowest bound need not come from the
        // minimum. With a 200 percent lower error, 10 reaches down to -10 but 12 reaches down to
        // -12.
        for (int position : {int(ZDataStatsResult::Min), int(ZDataStatsResult::Max)}) {
            if (!ZDataStatsResult::IsEntryValid(statistics.statistics, position))
                continue;
            const double v = ZDataStatsResult::Entry(statistics.statistics, position).GetRawValue();
            if (!std::isfinite(v))
                continue;
            double lo;
            double hi;
            ErrorBounds(input, v, lo, hi);
            // The NaN test lets the first bound in, since any comparison with NaN is false and
            // would keep the range unknown.
            if (std::isnan(lowest) || lowest > lo)
                lowest = lo;
            if (std::isnan(highest) || highest < hi)
                highest = hi;
        }
        // Input 1 is the dependent one and fills y; input 0 fills x.
        if (input == 1) {
            minimum.setY(lowest);
            maximum.setY(highest);
        } else {
            minimum.setX(lowest);
            maximum.setX(highest);
        }
    }
    return result;
}

// ---- texts ------------------------------------------------------------------------

QString ZTwoDimensionDataRenderQueries::GetInputDescription(int input) const
{
    if (!m_render.m_bundle)
        return QStringLiteral("No Description");
    return DescribeToken(m_render.m_bundle->GetResolvedInputToken(input));
}

// The texts are fixed and untranslated, and a code outside the list still gets a text.
QString ZTwoDimensionDataRenderQueries::SourceTypeName(int code)
{
    switch (code) {
    case 100:
        return QStringLiteral("SingleValue");
    case 101:
        return QStringLiteral("ImmediateCalculation");
    case 200:
        return QStringLiteral("VideoData");
    case 201:
        return QStringLiteral("AudioData");
    case 202:
        return QStringLiteral("SnapshotData");
    case 1000:
        return QStringLiteral("SensorMeasurement");
    case 1001:
        return QStringLiteral("UserEnteredData");
    case 1002:
        return QStringLiteral("TimeMeasurment");
    case 1003:
        return QStringLiteral("ClockTimerMeasurement");
    case 1004:
        return QStringLiteral("DataTimer");
    case 1005:
        return QStringLiteral("ModelRange");
    case 1006:
        return QStringLiteral("IndexMeasurement");
    case 1007:
        return QStringLiteral("DataCalculation");
    default:
        return QStringLiteral("Unrecognized Type");
    }
}

QString ZTwoDimensionDataRenderQueries::DataGroupName(int code)
{
    // DescribeToken passes 4095 when it found no data set, so "None" covers that case, while
    // "Unknown Group" means a data set reported a code not listed here.
    switch (code) {
    case 1:
        return QStringLiteral("Run");
    case 2048:
        return QStringLiteral("Trial");
    case 4095:
        return QStringLiteral("None");
    case 4096:
        return QStringLiteral("UserDefined");
    default:
        return QStringLiteral("Unknown Group");
    }
}

QString ZTwoDimensionDataRenderQueries::DescribeToken(const ZDataToken& token)
{
    ZDataRepository* repository = ZDataRepository::Instance();
    // A null id is never looked up, and a missing repository counts as a source not found.
    ZData::IDataSource* source =
        repository && !token.GetEUID().isNull() ? repository->FindMeasurement(token.GetEUID()) : nullptr;
    ZData::IDataInfo* dataSet = nullptr;
    // The cast yields null for a null source as well as for one that is not a measurement, so in
    // both cases no data set is searched for.
    if (auto* measurement = dynamic_cast<ZData::IDataMeasurement*>(source))
        if (!token.GetDataSetID().isNull())
            dataSet = measurement->GetDataSetInfo(token.GetDataSetID());
    // Four outcomes are told apart: no source, a source with a token that names no data set, a
    // data set found, and a data set id that led to nothing.
    QString setName = QStringLiteral("Uninitialized DataSet");
    if (source) {
        if (token.GetDataSetID().isNull())
            setName = QStringLiteral("General Measurement Token");
        else if (dataSet)
            setName = dataSet->GetName();
        else
            setName = QStringLiteral("No Name Availaible");
    }
    // One arg call with all five texts substitutes in a single pass, so a measurement name
    // containing "%3" stays as it is. A token with a null id and type 1000 reads: No Associated
    // Measurement (uninitialized Units) Set: "Uninitialized DataSet" Group: "None" SourceType:
    // "SensorMeasurement".
    return QStringLiteral("%1 (%2) Set: \"%3\" Group: \"%4\" SourceType: \"%5\"")
        .arg(source ? source->GetMeasurementName() : QStringLiteral("No Associated Measurement"),
             source ? source->GetUnitName() : QStringLiteral("uninitialized Units"), setName,
             DataGroupName(dataSet ? dataSet->GetDataGroup() : 4095), SourceTypeName(token.GetSourceType()));
}

// Only a reference is kept, so the owner must outlive this object.
ZTwoDimensionDataRenderQueries::ZTwoDimensionDataRenderQueries(ZTwoDimensionDataRender& owner)
    : m_render(owner)
{
}
