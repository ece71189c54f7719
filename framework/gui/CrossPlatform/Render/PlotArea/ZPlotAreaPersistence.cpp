// The plot area's element in a document: "ZPlotArea" with the plot-wide
// settings, the curve-fit selections and the axes and render sets as
// children.
#include "Render/PlotArea/ZPlotAreaPersistence.h"

#include "Foundation/Xml/CheckedItemList.h"
#include "Foundation/Xml/ZXmlHelpers.h"
#include "Plot/ZLinearAxis.h"
#include "Render/Contracts/IPlotAreaOwner.h"

#include "Render/PlotArea/ZPlotArea.h"
#include "Render/RenderSets/ZRenderSet.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>

namespace {

// These names are the document format shared by Save and Load; changing one makes the values in
// existing documents unreadable under it.
const QString kPlotElement = QStringLiteral("ZPlotArea");
const QString kDataPointBehavior = QStringLiteral("ZPAAutoScalingBehaviorWhenDataPointChanges");
const QString kNewDataSetScaling = QStringLiteral("ZPAAutoScalingBehaviorWhenNewDataSetAdded");
const QString kNewDataSetBehavior = QStringLiteral("ZPABehaviorWhenNewDataSetAdded");
const QString kLeftCount = QStringLiteral("ZPALeftSideDependentAxisCount");
const QString kRightCount = QStringLiteral("ZPARightSideDependentAxisCount");
const QString kOriginLocked = QStringLiteral("ZPAOriginLockedForMultiAxis");
const QString kScalesLocked = QStringLiteral("ZPAScalesLockedForMultiAxis");
const QString kTypeMarker = QStringLiteral("ZPASavedCurveFitTypeNotMenuIndex");
const QString kSelections = QStringLiteral("ZPACurveFitSelections");
const QString kSelectionState = QStringLiteral("ZPACurveFitState");
const QString kChecked = QStringLiteral("ZPACurveFitChecked");
const QString kCheckedType = QStringLiteral("ZPACurveFitType");
const QString kSetContainer = QStringLiteral("ZPlotAreaRenderSet");

// The answers of an owner that overrides nothing, for a plot area without one.
IPlotAreaOwner& DefaultOwner()
{
    static IPlotAreaOwner owner;
    return owner;
}

// An integer attribute as the document gives it: a missing or empty one
// reads as 0 (present false); one that is there but no decimal integer in
// range is broken.
struct IntAttribute
{
    qint32 value = 0;
    bool present = false;
    bool broken = false;
};

// QDomElement gives an empty string for a missing attribute, so missing and blank look the same
// here: both return 0 without being broken. Text such as "abc" comes back as present and broken.
IntAttribute ReadCheckedInt(const QDomElement& element, const QString& name)
{
    IntAttribute result;
    if (element.attribute(name).trimmed().isEmpty())
        return result;
    result.present = true;
    result.broken = !ReadIntAttribute(element, name, result.value);
    return result;
}

// A dependent-axis count brought into 0..kMaxLoadedAxesPerSide.
int AxisCount(const IntAttribute& count, const QString& name)
{
    if (count.value < 0) {
        qWarning() << "ZPlotArea::Load:" << name << "is negative:" << count.value << "- no axes added";
        return 0;
    }
    if (count.value > ZPlotArea::kMaxLoadedAxesPerSide) {
        qWarning() << "ZPlotArea::Load:" << name << count.value << "lowered to"
                   << ZPlotArea::kMaxLoadedAxesPerSide;
        return ZPlotArea::kMaxLoadedAxesPerSide;
    }
    return count.value;
}

// The result is false in every case, so a caller can log, fill in the message and leave in one
// return statement. The error pointer may be null; the message is logged either way.
bool Fail(QString* error, const QString& message)
{
    qWarning().noquote() << "ZPlotArea::Load:" << message;
    if (error)
        *error = message;
    return false;
}

} // namespace

// The enabled flag lives in two places, the selections and the renderer defaults, and this keeps
// them in step.
void ZPlotAreaPersistence::SetCurveFitSelections(const ZCurveFitSelections& selections)
{
    m_plot.m_curveFitSelections = selections;
    m_plot.m_rendererDefaults.SetShowCurveFits(selections.enabled);
}

// The element is built detached and appended to the parent at the very end. The parent may be the
// document itself or a node within one; without a document nothing is written and nothing is
// reported.
void ZPlotAreaPersistence::Save(QDomNode& parent)
{
    QDomDocument document = parent.isDocument() ? parent.toDocument() : parent.ownerDocument();
    if (document.isNull())
        return;
    QDomElement element = document.createElement(kPlotElement);
    if (element.isNull())
        return;
    IPlotAreaOwner& owner = m_plot.m_owner ? *m_plot.m_owner : DefaultOwner();

    WriteIntAttribute(element, kDataPointBehavior, m_plot.GetAutoScalingBehaviorWhenDataPointChanges());
    WriteIntAttribute(element, kNewDataSetScaling, m_plot.GetAutoScalingBehaviorWhenNewDataSetAdded());
    WriteIntAttribute(element, kNewDataSetBehavior, m_plot.GetBehaviorWhenNewDataSetAdded());
    // The cast makes the call go through the appearance settings base of the data area; Load uses
    // the same cast, so both sides handle the same settings.
    static_cast<const ZDataAreaAppearanceSettings&>(m_plot.m_dataArea).Save(element);
    if (m_plot.m_independentAxis)
        m_plot.m_independentAxis->Save(element);
    WriteIntAttribute(element, kLeftCount, m_plot.m_leftAxes.size());
    WriteIntAttribute(element, kRightCount, m_plot.m_rightAxes.size());
    WriteBoolAttribute(element, kOriginLocked, m_plot.m_originLockedForMultiAxis);
    WriteBoolAttribute(element, kScalesLocked, m_plot.m_scalesLockedForMultiAxis);
    // Load tests only whether this attribute is there, not its value. It tells Load that the
    // ticked entries below hold curve-fit types rather than menu positions.
    WriteIntAttribute(element, kTypeMarker, 1);

    QDomElement selections = document.createElement(kSelections);
    WriteBoolAttribute(selections, kSelectionState, m_plot.m_curveFitSelections.enabled);
    // The owner translates the menu index into a curve-fit type, so the document does not depend
    // on the menu's order. Load translates back with GetMenuIndexForCurveFitType.
    auto writeTicked = [&](int menuIndex) {
        QDomElement checked = document.createElement(kChecked);
        WriteIntAttribute(checked, kCheckedType, owner.GetCurveFitTypeForMenuIndex(menuIndex));
        selections.appendChild(checked);
    };
    // The two loops meet at this index, so no entry is written twice: with 3 names and entries 1
    // and 4 ticked, the first loop writes 1 and the second writes 4.
    const int named = m_plot.m_curveFitSelections.names.size();
    for (int i = 0; i < named; ++i) {
        // A menu entry without a state is stored as unticked.
        if (m_plot.m_curveFitSelections.checked[i])
            writeTicked(i);
    }
    // Entries ticked beyond the menu's names (a loaded plot whose menu is not
    // filled yet) are kept too, or saving would drop them.
    for (auto it = m_plot.m_curveFitSelections.checked.lowerBound(named);
         it != m_plot.m_curveFitSelections.checked.end(); ++it) {
        if (it.key() >= 0 && it.value())
            writeTicked(it.key());
    }
    element.appendChild(selections);

    m_plot.m_rendererDefaults.Save(element);
    // The order of the containers is the order of the render sets, and Load relies on it: the
    // first container goes into the plot's existing first set.
    for (ZRenderSet* set : m_plot.m_renderSets) {
        QDomElement container = document.createElement(kSetContainer);
        set->Save(container);
        if (!container.isNull())
            element.appendChild(container);
    }
    parent.appendChild(element);
}

// Works in two phases: checks that can return false, then changes that no longer can. In the
// second phase an excessive axis count or surplus render sets are logged and cut down, and a
// factory that returns null only means fewer axes or sets.
bool ZPlotAreaPersistence::Load(const QDomNode& parent, QString* error)
{
    const QDomElement element = parent.firstChildElement(kPlotElement);
    if (element.isNull())
        return Fail(error, QStringLiteral("the document holds no \"ZPlotArea\" element"));

    // Everything that makes the element unusable is found before anything
    // changes, so a broken document leaves the plot as it was.
    const QString integerNames[] = {kDataPointBehavior, kNewDataSetScaling, kNewDataSetBehavior, kLeftCount,
                                    kRightCount};
    // The slots follow the order of integerNames and are read by number further down: 0 to 2 are
    // the behaviours, 3 the left and 4 the right axis count. Reordering the names means changing
    // those reads too.
    IntAttribute integers[5];
    for (int i = 0; i < 5; ++i) {
        integers[i] = ReadCheckedInt(element, integerNames[i]);
        // Only text that is no valid integer stops the load; a missing attribute passes and counts
        // as 0.
        if (integers[i].broken)
            return Fail(error, QStringLiteral("\"%1\" is not an integer: \"%2\"")
                                   .arg(integerNames[i], element.attribute(integerNames[i])));
    }
    int setCount = 0;
    for (QDomElement container = element.firstChildElement(kSetContainer); !container.isNull();
         container = container.nextSiblingElement(kSetContainer)) {
        // The number in the message is the count of containers already passed, so the first render
        // set is reported as 0.
        if (container.firstChildElement(ZRenderSet::ElementName()).isNull())
            return Fail(
                error,
                QStringLiteral("render set %1 of the plot has no \"ZRenderSet\" element").arg(setCount));
        ++setCount;
    }

    // The behaviours are applied before the independent axis loads its own element, so what the
    // axis reads from the document comes last.
    const int dataPointBehavior = integers[0].value;
    m_plot.SetAutoScalingBehaviorWhenDataPointChanges(dataPointBehavior);
    m_plot.ApplyAutoScalingBehaviorWhenDataPointChanges(dataPointBehavior);
    const int newDataSetScaling = integers[1].value;
    m_plot.SetAutoScalingBehaviorWhenNewDataSetAdded(newDataSetScaling);
    m_plot.ApplyAutoScalingBehaviorWhenNewDataSetAdded(newDataSetScaling);
    m_plot.SetBehaviorWhenNewDataSetAdded(integers[2].value);

    // Curve-fit selections: menu entries are only ever ticked here. Without
    // an owner the entries cannot be mapped and none is ticked.
    IPlotAreaOwner& owner = m_plot.m_owner ? *m_plot.m_owner : DefaultOwner();
    // A negative index from the owner is dropped so that it does not become a key in the map.
    // Entries that were ticked before the load stay ticked.
    auto tick = [this](int menuIndex) {
        if (menuIndex >= 0)
            m_plot.m_curveFitSelections.checked[menuIndex] = true;
    };
    // With the marker, entries are read as types, and if the selections element is absent the
    // ticks stay untouched. Without it, the same element name is tried as a checked item list
    // whose positions the owner maps to menu indexes. Only when that fails too does the owner
    // supply its defaults.
    if (element.hasAttribute(kTypeMarker)) {
        const QDomElement selections = element.firstChildElement(kSelections);
        if (!selections.isNull()) {
            ReadBoolAttribute(selections, kSelectionState, m_plot.m_curveFitSelections.enabled);
            for (QDomElement checked = selections.firstChildElement(kChecked); !checked.isNull();
                 checked = checked.nextSiblingElement(kChecked)) {
                qint32 type = 0;
                ReadIntAttribute(checked, kCheckedType, type);
                tick(owner.GetMenuIndexForCurveFitType(type));
            }
        }
    } else {
        CheckedItemList earlier;
        if (ReadCheckedItemList(element, kSelections, earlier)) {
            m_plot.m_curveFitSelections.enabled = earlier.enabled;
            for (int i = 0; i < earlier.names.size(); ++i) {
                // The lookup with a default treats an entry without a state as unticked.
                if (earlier.checked.value(i, false))
                    tick(owner.GetMenuIndexForLegacyIndex(i));
            }
        } else if (m_plot.m_owner) {
            m_plot.m_owner->GetDefaultCurveFitSelections(m_plot.m_curveFitSelections);
        }
    }

    static_cast<ZDataAreaAppearanceSettings&>(m_plot.m_dataArea).Load(element);
    if (m_plot.m_independentAxis)
        m_plot.m_independentAxis->Load(element);

    // Each lock setter runs only when its attribute could be read; otherwise the plot keeps the
    // lock it has.
    bool locked = false;
    if (ReadBoolAttribute(element, kOriginLocked, locked))
        m_plot.SetOriginLockedForMultiAxis(locked);
    if (ReadBoolAttribute(element, kScalesLocked, locked))
        m_plot.SetScalesLockedForMultiAxis(locked);
    m_plot.m_rendererDefaults.Load(element);

    // The first axis of a side is appended; each further one goes before
    // the side's last.
    const int leftCount = AxisCount(integers[3], kLeftCount);
    // Axes are only added, never removed: a plot with one left axis and a count of 3 gains two,
    // and a count of 0 leaves it alone. The loop ends because AddDependentAxis lengthens the list.
    // The index passed is -1 for an empty side, 0 with one axis and 1 with two.
    while (m_plot.m_leftAxes.size() < leftCount) {
        ZLinearAxis* axis = m_plot.CreateLinearAxis(0);
        // Without this exit a factory that keeps returning null would loop forever, since the side
        // would not grow.
        if (!axis)
            break;
        m_plot.AddDependentAxis(axis,
                                ZAxisUsage(&m_plot, ZAxisUsage::LeftDependent, m_plot.m_leftAxes.size() - 1));
    }
    const int rightCount = AxisCount(integers[4], kRightCount);
    // Works as on the left side, with the usage naming the right one.
    while (m_plot.m_rightAxes.size() < rightCount) {
        ZLinearAxis* axis = m_plot.CreateLinearAxis(0);
        if (!axis)
            break;
        m_plot.AddDependentAxis(
            axis, ZAxisUsage(&m_plot, ZAxisUsage::RightDependent, m_plot.m_rightAxes.size() - 1));
    }

    int position = 0;
    for (QDomElement container = element.firstChildElement(kSetContainer); !container.isNull();
         container = container.nextSiblingElement(kSetContainer), ++position) {
        // The position equals the number of containers already handled, so the test stops before
        // the first one over the limit is loaded.
        if (position == m_plot.kMaxLoadedRenderSets) {
            qWarning() << "ZPlotArea::Load: more than" << m_plot.kMaxLoadedRenderSets
                       << "render sets; the rest are not loaded";
            break;
        }
        // Only the first container may reuse a set the plot already has; value with a default
        // copes with an empty list.
        ZRenderSet* existing = position == 0 ? m_plot.m_renderSets.value(0, nullptr) : nullptr;
        if (existing) {
            existing->Load(container);
            existing->SetPlotArea(&m_plot);
        } else if (ZRenderSet* set = m_plot.CreateRenderSet()) {
            // A plot area without its first set gets one from the factory.
            set->Load(container);
            m_plot.AddRenderSet(set);
        }
        // The position advances even when no set could be created, so it can run past the list,
        // where at() must not be called. If creation fails at position 1 with one set present, 1 <
        // 1 is false and the owner is not told.
        if (m_plot.m_owner && position < m_plot.m_renderSets.size())
            m_plot.m_owner->OnRenderSetLoaded(&m_plot, m_plot.m_renderSets.at(position)->GetFirstDataToken());
    }
    return true;
}

ZPlotAreaPersistence::ZPlotAreaPersistence(ZPlotArea& owner) : m_plot(owner) {}
