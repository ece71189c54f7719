/*
 * Keeps one plot axis consistent: its unit range, the pixels-per-unit factor derived from it, the
 * label decimals and the notices to its customers. Range calls, linking, pointer gestures, drawing
 * and persistence are forwarded to helpers that work on the axis object, while the mapping between
 * values and positions, the choice of division counts and the pending undo command are handled
 * here. Mapping goes through the cached factor, so a change of range or axis rectangle has to be
 * followed by UpdateScaleFactor before positions are right. Label decimals feed the label size,
 * which feeds the division count, which in turn can change the decimals. The data bundle and the
 * owner may both be absent.
 */
#include "Plot/ZLinearAxis.h"

#include "Plot/ZLinearAxisDataSelector.h"

#include "DataStore/Values/ZDataToken.h"
#include "DataStore/Values/ZUnitConversion.h"
#include "Foundation/Xml/ZXmlHelpers.h"
#include "Plot/ColorElement.h"
#include "Plot/IAxisDataBundle.h"
#include "Plot/IAxisPlotArea.h"
#include "Plot/IInterdependentSizeObjectContainer.h"
#include "Plot/ILinearAxisOwner.h"
#include "Plot/UndoLinearAxisChange.h"
#include "Plot/ZAxisPointerHandler.h"
#include "Plot/ZAxisTickLayout.h"
#include "Plot/ZLinearAxisPersistence.h"
#include "Plot/ZUndoStack.h"

#include <QCursor>
#include <QDomDocument>
#include <QDomElement>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// True only when neither number is infinite or NaN; used before a division by their difference.
bool BothFinite(double a, double b)
{
    return std::isfinite(a) && std::isfinite(b);
}

// Takes the colour by value, so the axis's stored colour keeps its own alpha.
QColor WithAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

} // namespace

// Order matters here: the count limits and the first range must exist before divisions are chosen,
// and the factor and decimals are derived from the result. The axis rectangle is still empty, so
// AxisLength gives its floor of 5 pixels and the factor is provisional until the first resize.
ZLinearAxis::ZLinearAxis(QGraphicsItem* parent, IInterdependentSizeObjectContainer* sizeContainer,
                         ILinearAxisOwner* owner, bool horizontal, bool showMinorTicks)
    : QGraphicsWidget(parent), m_minorTicksShown(showMinorTicks), m_sizeContainer(sizeContainer),
      m_horizontal(horizontal), m_measurementLabel(std::make_unique<ZLinearAxisDataSelector>(*this))
{
    m_scaleValues.SetOwner(this);
    // Null when the parent is null or is not a plot area.
    m_plotArea = dynamic_cast<IAxisPlotArea*>(parent);
    // A null owner leaves the axis without a bundle; the methods that read the bundle test for
    // that.
    if (owner)
        m_bundle = owner->GetOwnerDataBundle();
    setFocusPolicy(Qt::StrongFocus);
    setAcceptHoverEvents(true);

    // Starting limits, read by ChooseDivisionsForLabels below. Once the axis has a real length,
    // automatic mode replaces the maximum with what fits.
    m_maximumMajorCount = horizontal ? 15.0 : 12.0;
    m_minimumMajorCount = horizontal ? 4.0 : 6.0;
    if (m_scaleValues.SetUnitRange(horizontal ? -1.0 : -10.0, 10.0)) {
        ChooseDivisionsForLabels();
        UpdateScaleFactor();
        UpdateLabelDecimals();
    }
    SetOwner(owner);
    setCursor(horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);

    m_formatter.SetSNLowerExponent(-9);
    m_formatter.SetSNUpperExponent(9);
    m_formatter.SetSNThresholdAllowed(true);
    m_formatter.SetOutputFormatMode(1);
    m_formatter.SetZLThresholdAllowed(true);
    // Both calls write into the formatter (zero limit and fixed decimals), now that its modes are
    // set.
    UpdateScaleFactor();
    UpdateLabelDecimals();

    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
    // Painting is cut off at the item's shape, so ticks and labels near the ends cannot spill over
    // neighbouring items.
    setFlag(QGraphicsItem::ItemClipsToShape);
}

// Defined here because the unique_ptr to ZLinearAxisDataSelector needs the complete type to
// destroy it, and the header only declares that class.
ZLinearAxis::~ZLinearAxis()
{
    // A command that was never pushed still belongs to the axis. A pushed one is no longer held
    // here, as PushPendingChange clears the pointer.
    delete m_pendingChange;
    m_pendingChange = nullptr;
    delete m_dataSelector;
    m_dataSelector = nullptr;
    // Every customer hears of the end, also when the axis goes while it is
    // telling them something: none may keep a pointer to it.
    m_customers.TellDestroyed();
}

void ZLinearAxis::SetOwner(ILinearAxisOwner* owner)
{
    if (owner == m_owner)
        return;
    NotifyAll(OwnerChangedType);
    ReportSizeToContainer();
    update();
    m_owner = owner;
}

void ZLinearAxis::AddCustomer(ZLinearAxisCustomer* customer)
{
    m_customers.Add(customer);
}

void ZLinearAxis::RemoveCustomer(ZLinearAxisCustomer* customer)
{
    m_customers.Remove(customer);
}

bool ZLinearAxis::GetCustomersDataRange(double& minimum, double& maximum)
{
    return m_customers.GetDataRange(minimum, maximum);
}

void ZLinearAxis::NotifyCustomers(int type, bool force)
{
    m_customers.Notify(type, force);
}

void ZLinearAxis::NotifyAll(int type)
{
    m_customers.NotifyAll(type);
}

// --- Range ---------------------------------------------------------------

bool ZLinearAxis::SetUnitRange(double a, double b)
{
    return m_range.Set(a, b);
}

bool ZLinearAxis::SetUnitRangeQuietly(double a, double b)
{
    return m_range.SetQuietly(a, b);
}

bool ZLinearAxis::SetUnitRangeKeepingDivisions(double a, double b, bool rechoose)
{
    return m_range.SetKeepingDivisions(a, b, rechoose);
}

bool ZLinearAxis::AutoScaleToIncludeRange(double low, double high)
{
    return m_range.AutoScaleToInclude(low, high);
}

bool ZLinearAxis::Translate(double units, bool notify)
{
    return m_range.Translate(units, notify, false);
}

bool ZLinearAxis::TranslateKeepingDivisions(double units, bool notify)
{
    return m_range.Translate(units, notify, true);
}

// Converts a pixel distance to units with the current factor: 50 pixels at 20 pixels per unit is a
// shift of 2.5 units. A zero distance returns false without touching the range.
bool ZLinearAxis::TranslateByPixels(double pixels, bool notify)
{
    if (pixels == 0.0 || m_pixelsPerUnit == 0.0)
        return false;
    return Translate(pixels / m_pixelsPerUnit, notify);
}

bool ZLinearAxis::Scale(const QRectF& window, double amount, bool notify)
{
    return m_range.Scale(window, amount, notify);
}

void ZLinearAxis::ZoomAbout(double factor, double value, bool notify)
{
    m_range.ZoomAbout(factor, value, notify);
}

void ZLinearAxis::StartAtZero()
{
    m_range.StartAtZero();
}

void ZLinearAxis::CenterOnZero()
{
    m_range.CenterOnZero();
}

void ZLinearAxis::SetDataExtents(double a, double b)
{
    m_range.SetDataExtents(a, b);
}

void ZLinearAxis::ScaleToDataExtents()
{
    m_range.ScaleToDataExtents();
}

int ZLinearAxis::ClassifyDataExtents() const
{
    return m_range.ClassifyDataExtents();
}

void ZLinearAxis::ApplyDivisionPattern(double count, double minorCount, double firstIndex, int zeroClass)
{
    m_range.ApplyDivisionPattern(count, minorCount, firstIndex, zeroClass);
}

// Widens the given range by 10 pixels' worth of units at each end, without changing the axis. On a
// 400-pixel axis, 0 to 20 is 20 pixels per unit, so the pad is 0.5 and the result is -0.5 to 20.5.
// An empty, reversed or non-finite range gets no pad.
int ZLinearAxis::PadRange(double& minimum, double& maximum) const
{
    const double pad = PixelsToUnitsInRange(10, minimum, maximum);
    minimum -= pad;
    maximum += pad;
    // The class is taken from the padded ends, so padding can change it: a range starting at
    // exactly 0 now reaches below zero. Classes 0 and 1 both return 0, higher ones return one
    // less.
    const int zeroClass = ZLinearScaleValues::ZeroClass(minimum, maximum);
    return zeroClass == 0 ? 0 : zeroClass - 1;
}

// Puts back a complete scale state. Divisions are not chosen anew here; only the values derived
// from the range are refreshed, before customers hear of the change, so that they can map with the
// new factor.
void ZLinearAxis::SetScaleState(const ZScaleState& state)
{
    m_scaleValues.SetState(state);
    UpdateScaleFactor();
    UpdateLabelDecimals();
    NotifyCustomers(RangeChangedType, true);
}

// Gives the tick painter its numbers. Hidden ticks and non-finite counts both come out as 0.
void ZLinearAxis::GetTickLayout(int& minorCount, int& majorCount, double& first, double& size,
                                double& zeroTolerance, int& decimals) const
{
    const double minor = m_scaleValues.GetMinorDivisionCount();
    const double major = m_scaleValues.GetMajorDivisionCount();
    // The clamp comes before the cast because converting a double outside the range of int is
    // undefined; it also bounds how many lines are drawn.
    minorCount = m_minorTicksShown && std::isfinite(minor)
                     ? int(std::clamp(minor, 0.0, double(ZLinearScaleValues::kMaxMinorPerMajor)))
                     : 0;
    majorCount = m_majorTicksShown && std::isfinite(major)
                     ? int(std::clamp(major, 0.0, double(ZLinearScaleValues::kMaxTickLines)))
                     : 0;
    first = m_scaleValues.GetFirstMajorDivisionValue();
    size = m_scaleValues.GetMajorDivisionSize();
    zeroTolerance = m_zeroTolerance;
    decimals = m_labelDecimals;
}

// --- Scale factor, labels and divisions ---------------------------------

double ZLinearAxis::AxisLength() const
{
    return std::max(5.0, m_horizontal ? m_axisRect.width() : m_axisRect.height());
}

// Must run after each change of range or axis length, since every mapping method reads the cached
// factor. With 400 pixels and a range of 20 units the factor is 20 and the zero tolerance 3 / 20 =
// 0.15 units.
void ZLinearAxis::UpdateScaleFactor()
{
    const double ppu = AxisLength() / m_scaleValues.GetUnitRange();
    // An empty range divides to infinity and a reversed one to a negative number; both fall back
    // to 0.1, so later divisions by the factor stay defined.
    m_pixelsPerUnit = ppu > 0.0 && std::isfinite(ppu) ? ppu : 0.1;
    // Needs the new factor, so it has to follow the line above. The formatter receives the same
    // tolerance as its zero limit.
    m_zeroTolerance = PixelsToUnits(3);
    m_formatter.SetZeroLimit(m_zeroTolerance);
}

// Integer labels force 0 decimals; otherwise the scale's own figure is held between 0 and 15,
// about as many significant digits as a double carries.
void ZLinearAxis::UpdateLabelDecimals()
{
    const double decimals = m_integerLabels ? 0.0 : m_scaleValues.GetLabelDecimals();
    m_labelDecimals = int(std::clamp(decimals, 0.0, 15.0));
    m_formatter.SetFixedDecimals(m_labelDecimals);
}

bool ZLinearAxis::IsClockTimeChannel() const
{
    return m_bundle && m_bundle->IsClockTimeInput(GetChannel());
}

// Formats one tick value. The first label may get a different date format from the rest, which is
// why the caller has to say which one it is.
QString ZLinearAxis::LabelText(double value, bool firstLabel)
{
    if (m_owner && IsClockTimeChannel()) {
        // Works on a copy, so the date mode does not stick to the formatter used for ordinary
        // numbers.
        ZNumberFormatter dated(m_formatter);
        dated.SetOutputFormatMode(4);
        dated.SetDateTimeFormatIndex(m_scaleValues.GetDateTimeLabelFormat(firstLabel));
        // Clock times lose their fraction, rounding down also for negative values.
        return dated.FormatValue(std::floor(value));
    }
    return m_formatter.GetText(value);
}

// Estimates the room a label needs from the two ends of the range: the wider of the two texts,
// with the height of the maximum's text. The result depends on the decimals currently set in the
// formatter.
QSizeF ZLinearAxis::LabelSize()
{
    const QFontMetricsF metrics(m_font);
    const QRectF high = metrics.boundingRect(LabelText(GetMaximum(), false));
    const QRectF low = metrics.boundingRect(LabelText(GetMinimum(), false));
    return QSizeF(std::max(high.width(), low.width()), high.height());
}

// Picks how many major divisions to ask the scale for, then lets it choose a matching size. In
// automatic mode the count follows from axis length and label size; otherwise it comes from the
// configured maximum, or is 5 when the maximum count is not positive.
void ZLinearAxis::ChooseDivisionsForLabels()
{
    double count = 0.0;
    if (!m_automaticCount) {
        count = std::trunc(m_maximumMajorCount > 0 ? GetMaximumNumberOfMajorDivisions() : 5.0);
    } else {
        // The labels measured below must already have the decimals of the current range, or their
        // width would be wrong.
        UpdateLabelDecimals();
        const double length = std::trunc(AxisLength());
        const QSizeF label = LabelSize();
        // Fallbacks keep the divisions below defined: 16 pixels for a label without height, and at
        // least 32 for the width.
        const double h = label.height() > 0.0 ? label.height() : 16.0;
        const double w = std::max(32.0, label.width());
        const double along = m_horizontal ? m_axisRect.width() : m_axisRect.height();
        // Only a laid-out axis may replace the maximum; before that the limit set earlier stays.
        if (along > 0.0) {
            const double cap = IsClockTimeChannel() ? 10.0 : 20.0;
            // Horizontally, each label takes its width plus a 5-pixel gap: 600 pixels with
            // 40-pixel labels gives 600 / 45, so 13. Vertically, two divisions are allowed per
            // label height: 300 pixels at 16 gives 37, which the cap reduces to 20.
            const double fit = m_horizontal ? m_axisRect.width() / (w + 5.0) : m_axisRect.height() / h * 2.0;
            m_maximumMajorCount = std::min(cap, std::trunc(fit));
        }
        // Labels should fill about 30% of a horizontal axis or 25% of a vertical one: 600 pixels
        // with 40-pixel labels gives 600 * 0.3 / 40 = 4.5, so 4.
        count = m_horizontal ? std::trunc(length * 0.3 / w) : std::trunc(length * 0.25 / h);
        // The minimum is applied first and the maximum second, so the maximum wins on a short
        // axis. At 100 pixels with 40-pixel labels the wish is 0, the minimum of 4 raises it, and
        // the fitting maximum of 2 brings it down to 2.
        count = std::max(count, std::trunc(m_minimumMajorCount));
        count = std::min(count, std::trunc(GetMaximumMajorDivisionCount()));
    }
    if (m_scaleValues.ChooseMajorDivisionSize(count)) {
        // A new division size may need other decimals, so they are refreshed before customers are
        // told.
        UpdateLabelDecimals();
        NotifyCustomers(DivisionsChangedType, true);
    }
}

// --- Mapping -------------------------------------------------------------

void ZLinearAxis::MoveZeroTo(int pixel)
{
    // Zero may lie far outside the visible range. A NaN position is dropped, and the clamp below
    // keeps the value within what an int can hold.
    const double zero = ValueToPosition(0.0);
    if (!std::isfinite(zero))
        return;
    TranslateByPixels(pixel - int(std::clamp(zero, -2.0e9, 2.0e9)), false);
}

// Horizontal positions grow rightwards from the left edge; vertical ones are measured up from the
// bottom, because scene y grows downwards. With bottom 300, minimum -10 and 15 pixels per unit,
// value 0 lands at 300 - 150 = 150.
double ZLinearAxis::ValueToPosition(double value) const
{
    const double offset = (value - GetMinimum()) * m_pixelsPerUnit;
    const double position = m_horizontal ? m_axisRect.left() + offset : m_axisRect.bottom() - offset;
    // Far-off values stop at the position limits, so an infinite offset becomes a finite
    // coordinate. Such a position no longer maps back to its value.
    return std::clamp(position, m_positionLimitLow, m_positionLimitHigh);
}

// Inverse of ValueToPosition as long as that did not hit its limits. Positions outside the axis
// rectangle are extrapolated, not clamped.
double ZLinearAxis::PositionToValue(double position) const
{
    if (m_horizontal)
        return (position - m_axisRect.left()) / m_pixelsPerUnit + GetMinimum();
    return (m_axisRect.bottom() - position) / m_pixelsPerUnit + GetMinimum();
}

// Answers for a range the axis does not have yet, so it works out a factor of its own instead of
// using the cached one. Equal or reversed ends give 0.
double ZLinearAxis::PixelsToUnitsInRange(int pixels, double minimum, double maximum) const
{
    if (!BothFinite(minimum, maximum))
        return 0.0;
    const double s = AxisLength() / (maximum - minimum);
    return std::isfinite(s) && s > 0.0 ? pixels / s : 0.0;
}

double ZLinearAxis::PixelsToUnits(int pixels) const
{
    return m_pixelsPerUnit == 0.0 ? 0.0 : pixels / m_pixelsPerUnit;
}

double ZLinearAxis::UnitsToPixels(double units) const
{
    return units * m_pixelsPerUnit;
}

// --- Behaviour and appearance ------------------------------------------

void ZLinearAxis::BehaviorChanged()
{
    if (m_enforceMinimum || m_enforceMaximum) {
        double minimum = GetMinimum();
        double maximum = GetMaximum();
        if (m_enforceMinimum)
            minimum = std::max(minimum, m_minimumAllowable);
        if (m_enforceMaximum)
            maximum = std::min(maximum, m_maximumAllowable);
        m_scaleValues.SetUnitRange(minimum, maximum);
    }
    update();
}

void ZLinearAxis::AppearanceChanged()
{
    if (!m_automaticCount) {
        m_scaleValues.SetManuallyControlMinorDivisionCount(true);
        const int choices = int(m_scaleValues.GetMinorDivisionChoices().size());
        // Index 3 is used when there are more than three choices, otherwise the number of choices
        // itself.
        m_scaleValues.SetMinorDivisionIndex(choices > 3 ? 3 : choices);
        ChooseDivisionsForLabels();
    }
    if (m_dataSelector)
        m_dataSelector->setFont(m_font);
    update();
}

// The minor division count goes under manual control together with the scale.
void ZLinearAxis::SetManualScaleControl(bool manual)
{
    m_manualScaleControl = manual;
    m_scaleValues.SetManualScaleControl(manual);
    m_scaleValues.SetManuallyControlMinorDivisionCount(manual);
}

bool ZLinearAxis::GetManualScaleControl() const
{
    return m_scaleValues.GetManualScaleControl();
}

// --- Linking -------------------------------------------------------------

void ZLinearAxis::LinkToAxis(ZLinearAxis* master, int mode)
{
    m_link.LinkTo(master, mode);
}

// The last argument is the only difference from SyncWithAxisCopyingScale, which passes true.
void ZLinearAxis::SyncWithAxis(int type, ZLinearAxis* master)
{
    m_link.SyncWith(type, master, false);
}

void ZLinearAxis::SyncWithAxisCopyingScale(int type, ZLinearAxis* master)
{
    m_link.SyncWith(type, master, true);
}

void ZLinearAxis::DivisionsChanged(ZLinearAxis* axis)
{
    m_link.MasterDivisionsChanged(axis);
}

// A linked axis follows its master's range, geometry and translation alike.
void ZLinearAxis::RangeChanged(ZLinearAxis* axis)
{
    m_link.MasterMoved(RangeChangedType, axis);
}

void ZLinearAxis::GeometryChanged(ZLinearAxis* axis)
{
    m_link.MasterMoved(GeometryChangedType, axis);
}

void ZLinearAxis::Translated(ZLinearAxis* axis)
{
    m_link.MasterMoved(TranslatedType, axis);
}

void ZLinearAxis::AxisDestroyed(ZLinearAxis* axis)
{
    m_link.AxisDestroyed(axis);
}

void ZLinearAxis::MeasurementChanged(ZLinearAxis* axis, const ZDataToken& token)
{
    m_link.MasterMeasurementChanged(axis, token);
}

void ZLinearAxis::UnitChanged(ZLinearAxis* axis, int oldUnit, int newUnit)
{
    Q_UNUSED(oldUnit);
    m_link.MasterUnitChanged(axis, newUnit);
}

// --- Data channel --------------------------------------------------------

void ZLinearAxis::SetMeasurement(const ZDataToken& token)
{
    if (m_horizontal && m_owner && m_owner->ShouldResetRangeOnMeasurement())
        SetUnitRange(0.0, 10.0);
    if (!m_bundle)
        return;
    m_bundle->SetInputToken(GetChannel(), token);
    // Asked only after the token is stored, so that the answer is about the new measurement.
    m_scaleValues.SetDateTimeMode(m_bundle->IsClockTimeInput(GetChannel()));
    if (m_bundle->IsClockTimeInput(0)) {
        const double origin = m_owner ? m_owner->GetClockTimeOrigin() : 0.0;
        SetUnitRange(origin, origin + 10.0);
    }
    // Sent last, when bundle, date mode and range have all been brought up to date.
    NotifyAll(MeasurementChangedType);
}

// Without a bundle the unit type reads as 0.
int ZLinearAxis::GetUnitType() const
{
    return m_bundle ? m_bundle->GetInputUnitType(GetChannel()) : 0;
}

ZDataToken ZLinearAxis::GetMeasurementToken() const
{
    return m_bundle ? m_bundle->GetInputToken(GetChannel()) : ZDataToken::DefaultToken();
}

// Re-expresses the visible range in another unit, so that the same data stays in view, then
// switches the channel's unit in the bundle. Without a bundle the range is still converted, from
// unit type 0, and no unit notice is sent.
void ZLinearAxis::SetUnitType(int unitType)
{
    // Has to be read before the bundle is switched below, since it is the source of the
    // conversion.
    m_unitType = GetUnitType();
    ZUnitConversion conversion;
    conversion.SetSourceUnit(m_unitType);
    conversion.SetTargetUnit(unitType);
    const double minimum = conversion.Convert(GetMinimum());
    const double maximum = conversion.Convert(GetMaximum());
    // Choosing divisions sends its own notice, so the customers are set quiet meanwhile. The
    // earlier setting is restored rather than cleared, because the axis may already have been
    // quiet.
    const bool quiet = m_customers.IsQuiet();
    m_customers.SetQuiet(true);
    // A conversion without a real result leaves the range as it was.
    if (m_range.Accept(minimum, maximum)) {
        ChooseDivisionsForLabels();
        UpdateScaleFactor();
        UpdateLabelDecimals();
    }
    m_customers.SetQuiet(quiet);
    if (m_bundle) {
        m_bundle->SetInputUnitType(GetChannel(), unitType);
        NotifyAll(UnitChangedType);
    }
}

// --- Pending change ------------------------------------------------------

void ZLinearAxis::EnsurePendingChange()
{
    if (!m_pendingChange)
        m_pendingChange = new UndoLinearAxisChange(this, true, false);
}

// Does nothing unless EnsurePendingChange ran first and the command still has its axis. The ends
// are compared exactly, and a change of divisions alone records no after state.
void ZLinearAxis::UpdatePendingAfterState()
{
    if (!m_pendingChange || !m_pendingChange->GetAxis())
        return;
    const ZScaleState& before = m_pendingChange->GetBeforeState();
    if (GetMinimum() != before.minimum || GetMaximum() != before.maximum)
        m_pendingChange->SetAfterState(GetScaleState());
}

// Ends a gesture by handing the command to the undo stack; with nothing pending it does nothing.
void ZLinearAxis::PushPendingChange()
{
    UndoLinearAxisChange* change = m_pendingChange;
    // Cleared before the push, so that code run by the push finds no pending command and the axis
    // cannot delete one it has given away.
    m_pendingChange = nullptr;
    if (change)
        ZUndoStack::Instance()->Push(change);
}

void ZLinearAxis::DiscardPendingChange()
{
    delete m_pendingChange;
    m_pendingChange = nullptr;
}

// --- Drawing, layout and input ----------------------------------------------

void ZLinearAxis::ComputeTickLines(QList<QLineF>& major, QList<QLineF>& minor) const
{
    ZAxisTickLayout::ComputeTickLines(*this, major, minor);
}

double ZLinearAxis::GetThickness()
{
    return m_thickness;
}

// Stores the thickness in every case but bothers the container only when it matters: for any
// growth, or for shrinking by more than 10 pixels. With an extent of 30, a thickness of 31 is
// reported, 22 is not, and 19 is. The slack avoids relaying out the plot for each small change in
// label width.
void ZLinearAxis::ReportSizeToContainer()
{
    const double thickness = ZAxisTickLayout::Thickness(*this);
    const double extent = m_horizontal ? size().height() : size().width();
    const bool changed = thickness > extent || std::fabs(thickness - extent) > 10.0;
    m_thickness = thickness;
    if (!m_sizeContainer || !changed)
        return;
    if (m_horizontal)
        m_sizeContainer->OnHorizontalObjectSizeChanged(this, 1.0);
    else
        m_sizeContainer->OnVerticalObjectSizeChanged(this, 1.0);
}

// An axis without an owner counts as interactive; with one, only owner mode 0 does.
bool ZLinearAxis::IsInteractive() const
{
    return !m_owner || m_owner->GetOwnerInteractionMode() == 0;
}

void ZLinearAxis::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    Q_UNUSED(option);
    Q_UNUSED(widget);
    painter->save();
    painter->setBrush(Qt::NoBrush);
    const QRectF frame = rect().adjusted(3, 3, -3, -3);
    int alpha = 255;
    // A fading axis is strongest with focus, weaker under the pointer and faintest otherwise;
    // focus outranks hovering.
    if (m_fadeWhenInactive)
        alpha = hasFocus() ? 220 : (m_hovered ? 128 : 64);
    painter->setFont(m_font);
    ZAxisTickLayout::Paint(*this, *painter, WithAlpha(m_majorGridColor, alpha),
                           WithAlpha(m_minorGridColor, alpha), WithAlpha(m_scaleValueColor, alpha));
    const int mode = m_owner ? m_owner->GetOwnerInteractionMode() : 0;
    // A non-zero mode implies an owner, so the pointer needs no further test. In such a mode a
    // dependent axis never shows the focus frame; only a hovered vertical one in mode 1 is
    // highlighted.
    if (mode != 0 && m_owner->IsDependentAxis(this)) {
        if (!m_horizontal && mode == 1 && m_hovered) {
            QColor fill(QStringLiteral("lightYellow"));
            fill.setAlpha(128);
            QColor outline(QStringLiteral("darkRed"));
            outline.setAlpha(128);
            painter->fillRect(frame, fill);
            painter->setPen(QPen(outline, 3, Qt::DotLine));
            painter->drawRect(frame);
        }
    } else if (hasFocus()) {
        painter->setPen(QPen(QColor(188, 202, 255, 180), 2, Qt::SolidLine));
        painter->drawRect(rect().adjusted(2, 2, -2, -2));
    }
    // Pairs with the save at the top, so pen, brush and font do not leak into whatever the painter
    // draws next.
    painter->restore();
}

void ZLinearAxis::BeginDrag(const QPointF& position)
{
    ZAxisPointerHandler::BeginDrag(*this, position);
}

bool ZLinearAxis::DragScale(const QPointF& position, bool notify)
{
    return ZAxisPointerHandler::DragScale(*this, position, notify);
}

bool ZLinearAxis::DragTranslate(const QPointF& position, bool notify)
{
    return ZAxisPointerHandler::DragTranslate(*this, position, notify);
}

void ZLinearAxis::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    ZAxisPointerHandler::Press(*this, event);
}

void ZLinearAxis::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    ZAxisPointerHandler::Move(*this, event);
}

void ZLinearAxis::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    ZAxisPointerHandler::Release(*this, event);
}

// Accepted without action. Qt's default handler would call mousePressEvent and so start a second
// press.
void ZLinearAxis::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
}

void ZLinearAxis::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    Q_UNUSED(event);
    m_hovered = true;
    NotifyAll(HoverChangedType);
    update();
}

void ZLinearAxis::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    Q_UNUSED(event);
    m_hovered = false;
    NotifyAll(HoverChangedType);
    update();
}

void ZLinearAxis::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    ZAxisPointerHandler::HoverMove(*this, event);
}

void ZLinearAxis::focusInEvent(QFocusEvent* event)
{
    QGraphicsWidget::focusInEvent(event);
    NotifyAll(FocusChangedType);
}

// A gesture cut short by losing focus leaves no undo entry: its command is deleted before
// customers hear of the change.
void ZLinearAxis::focusOutEvent(QFocusEvent* event)
{
    QGraphicsWidget::focusOutEvent(event);
    DiscardPendingChange();
    NotifyAll(FocusChangedType);
}

void ZLinearAxis::keyPressEvent(QKeyEvent* event)
{
    ZAxisPointerHandler::Key(*this, event);
}

void ZLinearAxis::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    ZAxisPointerHandler::Wheel(*this, event);
}

// A move leaves the axis length alone. The factor is refreshed only with an owner in mode 0, yet
// customers are told in every case, because their geometry depends on where the axis lies.
void ZLinearAxis::moveEvent(QGraphicsSceneMoveEvent* event)
{
    QGraphicsWidget::moveEvent(event);
    PlaceDataSelector();
    if (m_owner && m_owner->GetOwnerInteractionMode() == 0)
        UpdateScaleFactor();
    NotifyCustomers(GeometryChangedType, true);
}

void ZLinearAxis::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    // Comes first, since AxisLength, the selector's placement and the factor all build on this
    // rectangle.
    m_axisRect = rect();
    // A twentieth of the length: 20 pixels on a 400-pixel axis, and never under 0.25 because of
    // the 5-pixel floor.
    m_snapDistance = AxisLength() / 20.0;
    PlaceDataSelector();
    UpdateScaleFactor();
    NotifyCustomers(GeometryChangedType, true);
}

void ZLinearAxis::Save(QDomNode& node)
{
    ZLinearAxisPersistence::Save(*this, node);
}

void ZLinearAxis::Load(const QDomNode& node)
{
    ZLinearAxisPersistence::Load(*this, node);
}

void ZLinearAxis::InitializeDataSelector()
{
    m_measurementLabel->InitializeDataSelector();
}

ZData::IDataBundle* ZLinearAxis::GetSelectorBundle() const
{
    return m_measurementLabel->GetSelectorBundle();
}

void ZLinearAxis::PlaceDataSelector()
{
    m_measurementLabel->PlaceDataSelector();
}

// This slot and the ones below drop the sender argument and pass the rest on to the measurement
// label's helper. Tokens travel as non-const references, so the helper receives the caller's own
// objects, not copies.
void ZLinearAxis::SlotMeasurementSelectorSizeChanged(ZDataSelectorGraphicsItem*, QSizeF)
{
    m_measurementLabel->SlotMeasurementSelectorSizeChanged();
}

void ZLinearAxis::ApplyAdapterDescriptor(const ZDataAdapterDescriptor& descriptor)
{
    m_measurementLabel->ApplyAdapterDescriptor(descriptor);
}

bool ZLinearAxis::AnnounceMeasurementChange()
{
    return m_measurementLabel->AnnounceMeasurementChange();
}

void ZLinearAxis::SlotUserRequestMeasurementChange(IDataSelector*, ZDataToken& token)
{
    m_measurementLabel->SlotUserRequestMeasurementChange(token);
}

void ZLinearAxis::SlotUserRequestAddMeasurement(IDataSelector*, ZDataToken& token)
{
    m_measurementLabel->SlotUserRequestAddMeasurement(token);
}

void ZLinearAxis::SlotUserRequestRemoveMeasurement(IDataSelector*, ZDataToken& token)
{
    m_measurementLabel->SlotUserRequestRemoveMeasurement(token);
}

void ZLinearAxis::SlotUserRequestUnitChange(IDataSelector*, int unitType)
{
    m_measurementLabel->SlotUserRequestUnitChange(unitType);
}

void ZLinearAxis::SlotUserRequestAdapterChange(IDataSelector*, const ZDataAdapterDescriptor& descriptor)
{
    m_measurementLabel->SlotUserRequestAdapterChange(descriptor);
}

void ZLinearAxis::SlotReplaceMeasurement(IDataSelector*, ZDataToken& newToken, ZDataToken& oldToken,
                                         bool isReversal)
{
    m_measurementLabel->SlotReplaceMeasurement(newToken, oldToken, isReversal);
}

void ZLinearAxis::SlotReplaceAddedMeasurement(IDataSelector*, ZDataToken& newToken, ZDataToken& oldToken,
                                              bool isReversal)
{
    m_measurementLabel->SlotReplaceAddedMeasurement(newToken, oldToken, isReversal);
}
