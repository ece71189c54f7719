/*
 * Turns a property id and a value into a change of one renderer property that can be undone. The
 * public constructors bring flags and integers to a double, so that one number field carries them
 * all, while a colour travels apart. Redo saves the current value through ReadCurrent and then
 * calls Write; undo calls Write with what was saved. Both look the id up in the table of plain
 * properties first and fall back to a switch for properties that have setters or rules of their
 * own.
 */
#include "Render/UndoCommands/ZRedoUndoBasicPropertyChange.h"

#include "Render/TwoDimension/ZDataRenderBasicProperties.h"

#include <cmath>
#include <limits>

namespace {

using P = ZDataRenderBasicProperties;

// How the plain properties are stored and which operation reacts to them.
// The properties with setters of their own (1, 2, 15, 25, 31, 32, 38, 39)
// are handled apart.
struct PlainProperty
{
    // One of the three member pointers is set and the other two are null, as the makers below
    // ensure. Readers test flag, then integer, and otherwise take number without a test, so an
    // entry with none set would be dereferenced as null.
    bool P::*flag;
    int P::*integer;
    double P::*number;
    // Called after the field has been written, so it finds the new value in place.
    void (P::*apply)();
};

// Typed nulls for the two kinds an entry does not use.
constexpr bool P::*NoFlag = nullptr;
constexpr int P::*NoInt = nullptr;
constexpr double P::*NoNumber = nullptr;

PlainProperty Flag(bool P::*member, void (P::*apply)())
{
    return {member, NoInt, NoNumber, apply};
}
PlainProperty Integer(int P::*member, void (P::*apply)())
{
    return {NoFlag, member, NoNumber, apply};
}
PlainProperty Number(double P::*member, void (P::*apply)())
{
    return {NoFlag, NoInt, member, apply};
}

// The plain property of an id; false for the others.
bool FindPlainProperty(int id, PlainProperty& out)
{
    // Read and write share this table, so a new plain property needs one case here and none in
    // their switches. An id whose setter does more than store must stay out: the table is asked
    // first, and an entry would bypass the setter.
    switch (id) {
    case P::LineStyleId:
        out = Integer(&P::lineStyle, &P::ApplyLineStyle);
        return true;
    case P::ActiveId:
        out = Flag(&P::active, &P::ApplyActive);
        return true;
    case P::ColorChoiceStrategyId:
        out = Integer(&P::colorChoiceStrategy, &P::ApplyColorChoiceStrategy);
        return true;
    case P::ShowConnectingLinesId:
        out = Flag(&P::showConnectingLines, &P::ApplyConnectingLines);
        return true;
    case P::ConnectingLineStyleId:
        out = Integer(&P::connectingLineStyle, &P::ApplyConnectingLineStyle);
        return true;
    case P::LineThicknessSettingId:
        out = Integer(&P::lineThicknessSetting, &P::ApplyLineThickness);
        return true;
    case P::UseSolidLineId:
        out = Flag(&P::useSolidLine, &P::ApplySolidLine);
        return true;
    case P::ShowDataPointsId:
        out = Flag(&P::showDataPoints, &P::ApplyDataPointsVisibility);
        return true;
    case P::DataPointSizeId:
        out = Integer(&P::dataPointSize, &P::ApplyDataPointSize);
        return true;
    case P::ShowDataSymbolId:
        out = Flag(&P::showDataSymbol, &P::ApplyDataSymbolVisibility);
        return true;
    case P::DataSymbolSizeId:
        out = Integer(&P::dataSymbolSize, &P::ApplyDataSymbolSize);
        return true;
    case P::ApplyMasterOpacityId:
        out = Flag(&P::applyMasterOpacity, &P::ApplyMasterOpacityUse);
        return true;
    case P::AntialiasedDrawingId:
        out = Flag(&P::antialiasedDrawing, &P::ApplyAntialiasing);
        return true;
    case P::ShowSelectedStatisticsId:
        out = Flag(&P::showSelectedStatistics, &P::ApplySelectedStatisticsVisibility);
        return true;
    case P::ShowMinimumStatisticId:
        out = Flag(&P::showMinimumStatistic, &P::ApplyMinimumStatisticVisibility);
        return true;
    case P::ShowMaximumStatisticId:
        out = Flag(&P::showMaximumStatistic, &P::ApplyMaximumStatisticVisibility);
        return true;
    case P::ShowMeanStatisticId:
        out = Flag(&P::showMeanStatistic, &P::ApplyMeanStatisticVisibility);
        return true;
    case P::ShowStandardDeviationStatisticId:
        out = Flag(&P::showStandardDeviationStatistic, &P::ApplyStandardDeviationStatisticVisibility);
        return true;
    case P::ShowStandardDeviationGradientId:
        out = Flag(&P::showStandardDeviationGradient, &P::ApplyStandardDeviationGradientVisibility);
        return true;
    case P::ShowModeStatisticId:
        out = Flag(&P::showModeStatistic, &P::ApplyModeStatisticVisibility);
        return true;
    case P::ShowMedianStatisticId:
        out = Flag(&P::showMedianStatistic, &P::ApplyMedianStatisticVisibility);
        return true;
    case P::ShowNonTimeIndependentStatisticsId:
        out = Flag(&P::showNonTimeIndependentStatistics, &P::ApplyNonTimeIndependentStatisticsVisibility);
        return true;
    case P::SmoothingPointCountId:
        out = Integer(&P::smoothingPointCount, &P::ApplyDataSmoothingSpan);
        return true;
    case P::IndependentOffsetId:
        out = Number(&P::independentOffset, &P::ApplyIndependentOffset);
        return true;
    case P::DependentOffsetId:
        out = Number(&P::dependentOffset, &P::ApplyDependentOffset);
        return true;
    case P::ShowUncertaintyId:
        out = Flag(&P::showUncertainty, &P::ApplyUncertaintyVisibility);
        return true;
    case P::ShowAreaUnderCurveId:
        out = Flag(&P::showAreaUnderCurve, &P::ApplyAreaUnderCurve);
        return true;
    case P::DataPointAppearanceId:
        out = Integer(&P::dataPointAppearance, &P::ApplyDataPointAppearance);
        return true;
    case P::ShowHeadOfDataWhenRecordingId:
        out = Flag(&P::showHeadOfDataWhenRecording, &P::ApplyHeadOfDataWhenRecording);
        return true;
    case P::UseBlackForConnectingLineId:
        out = Flag(&P::useBlackForConnectingLine, &P::ApplyBlackConnectingLine);
        return true;
    case P::FillDescenderOrRectangleId:
        out = Flag(&P::fillDescenderOrRectangle, &P::ApplyFillDescenderOrRectangle);
        return true;
    default:
        return false;
    }
}

// An integer property's value: truncated and kept within int.
int ToInt(double number)
{
    // NaN passes neither range test below, and converting it to int is undefined, so it becomes 0.
    if (std::isnan(number))
        return 0;
    // Converting a double outside the range of int is undefined, so the ends are cut off first:
    // 3e9 gives 2147483647. Values inside the range lose their fraction towards zero, so -2.7
    // gives -2.
    if (number >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (number <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(number);
}

} // namespace

ZRedoUndoBasicPropertyChange::ZRedoUndoBasicPropertyChange(ZDataRenderBasicProperties* target, int propertyId)
    : m_target(target), m_propertyId(propertyId)
{
    // A null target is allowed: the command gets a fixed text, and LiveTarget keeps redo and undo
    // from touching anything.
    setText(target ? target->GetPropertyName(propertyId) : QStringLiteral("ZTDDR_NoneSelected"));
    // The properties class need not derive from QObject, so the cast asks the actual object at run
    // time. It yields null for a target that is not a QObject, which then stays unwatched.
    if (auto* object = dynamic_cast<QObject*>(target)) {
        m_targetObject = object;
        m_watched = true;
    }
}

ZDataRenderBasicProperties* ZRedoUndoBasicPropertyChange::LiveTarget() const
{
    // The QPointer is null both for a target that was never watched and for one that has been
    // destroyed. m_watched tells the two apart: watched and null means gone, while an unwatched
    // target is returned as it is.
    return m_watched && !m_targetObject ? nullptr : m_target;
}

ZRedoUndoBasicPropertyChange::ZRedoUndoBasicPropertyChange(ZDataRenderBasicProperties* target, int propertyId,
                                                           bool value)
    : ZRedoUndoBasicPropertyChange(target, propertyId)
{
    // Flags travel as 1.0 and 0.0; Write turns any number but zero back into true.
    m_newNumber = value ? 1.0 : 0.0;
}

ZRedoUndoBasicPropertyChange::ZRedoUndoBasicPropertyChange(ZDataRenderBasicProperties* target, int propertyId,
                                                           int value)
    : ZRedoUndoBasicPropertyChange(target, propertyId)
{
    // A double holds every 32-bit int exactly, so the value comes back unchanged from ToInt.
    m_newNumber = value;
}

ZRedoUndoBasicPropertyChange::ZRedoUndoBasicPropertyChange(ZDataRenderBasicProperties* target, int propertyId,
                                                           double value)
    : ZRedoUndoBasicPropertyChange(target, propertyId)
{
    m_newNumber = value;
}

ZRedoUndoBasicPropertyChange::ZRedoUndoBasicPropertyChange(ZDataRenderBasicProperties* target, int propertyId,
                                                           const QColor& value)
    : ZRedoUndoBasicPropertyChange(target, propertyId)
{
    // Set by this constructor alone. Write compares it with the property id and refuses a colour
    // for a number property, and a number for the base colour.
    m_colorGiven = true;
    m_newColor = value;
}

void ZRedoUndoBasicPropertyChange::redo()
{
    // The old value must be read before Write replaces it. Reading it here and not in the
    // constructor means that undo returns to the value found just before the latest redo, even if
    // the property changed after the command was built.
    ReadCurrent(m_oldNumber, m_oldColor);
    Write(m_newNumber, m_newColor);
}

void ZRedoUndoBasicPropertyChange::undo()
{
    // Relies on an earlier redo. Until one has run, the saved number is 0.0 and the saved colour
    // is a default QColor.
    Write(m_oldNumber, m_oldColor);
}

void ZRedoUndoBasicPropertyChange::ReadCurrent(double& number, QColor& color) const
{
    // With no target, the caller's number and colour keep the values they had.
    if (!LiveTarget())
        return;
    P& t = *m_target;
    PlainProperty plain{};
    if (FindPlainProperty(m_propertyId, plain)) {
        // Same order of tests as in Write, so a value is read and written through the same field.
        if (plain.flag)
            number = (t.*plain.flag) ? 1.0 : 0.0;
        else if (plain.integer)
            number = t.*plain.integer;
        else
            number = t.*plain.number;
        return;
    }
    // Each case fills either the number or the colour and leaves the other alone. An unknown id
    // changes neither.
    switch (m_propertyId) {
    case P::ShowRendererId:
        number = t.showRenderer;
        break;
    case P::BaseColorId:
        color = t.baseColor;
        break;
    case P::MasterOpacityId:
        number = t.masterOpacity;
        break;
    case P::StatisticsOpacityId:
        number = t.statisticsOpacity;
        break;
    case P::ShowIndependentUncertaintyId:
        number = t.GetShowIndependentUncertainty();
        break;
    case P::ShowDependentUncertaintyId:
        number = t.GetShowDependentUncertainty();
        break;
    case P::LockRendererId:
        number = t.lockRenderer;
        break;
    case P::ShowCurveFitsId:
        number = t.GetShowCurveFits();
        break;
    default:
        break;
    }
}

void ZRedoUndoBasicPropertyChange::Write(double number, const QColor& color)
{
    if (!LiveTarget())
        return;
    // A colour belongs to the base colour only, a number to the others only.
    if (m_colorGiven != (m_propertyId == P::BaseColorId))
        return;
    P& t = *m_target;
    // Any number but zero counts as true. So 0.5 and NaN switch a flag on, although ToInt makes
    // both of them 0 for an integer property.
    const bool flag = number != 0.0;
    PlainProperty plain{};
    if (FindPlainProperty(m_propertyId, plain)) {
        // The number is fitted to the kind of the field: integers are cut to the range of int, and
        // an infinite or NaN double is stored as 0.0. The property's reaction runs once the field
        // is set.
        if (plain.flag)
            t.*plain.flag = flag;
        else if (plain.integer)
            t.*plain.integer = ToInt(number);
        else
            t.*plain.number = std::isfinite(number) ? number : 0.0;
        (t.*plain.apply)();
        return;
    }
    switch (m_propertyId) {
    case P::ShowRendererId:
        t.SetShowRenderer(flag);
        break;
    case P::BaseColorId:
        t.SetBaseColor(color);
        break;
    case P::MasterOpacityId:
        // This field is assigned directly, so the limit is applied here before the reaction runs.
        // The statistics opacity below goes to its setter as given.
        t.masterOpacity = P::ClampMasterOpacity(number);
        t.ApplyMasterOpacity();
        break;
    case P::StatisticsOpacityId:
        t.SetStatisticsOpacity(number);
        break;
    case P::ShowIndependentUncertaintyId:
        t.SetShowIndependentUncertainty(flag);
        break;
    case P::ShowDependentUncertaintyId:
        t.SetShowDependentUncertainty(flag);
        break;
    case P::LockRendererId:
        t.SetLockRenderer(flag);
        break;
    case P::ShowCurveFitsId:
        t.SetShowCurveFits(flag);
        break;
    default:
        break;
    }
}
