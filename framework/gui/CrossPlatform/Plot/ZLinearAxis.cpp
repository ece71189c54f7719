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
#include <QPointer>
#include <algorithm>
#include <cmath>

namespace {

bool BothFinite(double a, double b)
{
    return std::isfinite(a) && std::isfinite(b);
}

QColor WithAlpha(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

} // namespace

ZLinearAxis::ZLinearAxis(QGraphicsItem* parent, IInterdependentSizeObjectContainer* sizeContainer,
                         ILinearAxisOwner* owner, bool horizontal, bool showMinorTicks)
    : QGraphicsWidget(parent), m_minorTicksShown(showMinorTicks), m_sizeContainer(sizeContainer),
      m_horizontal(horizontal), m_measurementLabel(std::make_unique<ZLinearAxisDataSelector>(*this))
{
    m_scaleValues.SetOwner(this);
    m_plotArea = dynamic_cast<IAxisPlotArea*>(parent);
    if (owner)
        m_bundle = owner->GetOwnerDataBundle();
    setFocusPolicy(Qt::StrongFocus);
    setAcceptHoverEvents(true);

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
    UpdateScaleFactor();
    UpdateLabelDecimals();

    setAutoFillBackground(false);
    setAttribute(Qt::WA_NoSystemBackground);
    setFlag(QGraphicsItem::ItemClipsToShape);
}

ZLinearAxis::~ZLinearAxis()
{
    delete m_pendingChange;
    m_pendingChange = nullptr;
    delete m_dataSelector;
    m_dataSelector = nullptr;
    // Every customer hears of the end, also when the axis goes while it is
    // telling them something: none may keep a pointer to it.
    const QList<ZLinearAxisCustomer*> customers = m_customers;
    m_customers.clear();
    for (ZLinearAxisCustomer* customer : customers)
        customer->AxisDestroyed(this);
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
    if (customer && !m_customers.contains(customer))
        m_customers.append(customer);
}

void ZLinearAxis::RemoveCustomer(ZLinearAxisCustomer* customer)
{
    m_customers.removeAll(customer);
}

bool ZLinearAxis::GetCustomersDataRange(double& minimum, double& maximum)
{
    bool any = false;
    for (ZLinearAxisCustomer* customer : QList<ZLinearAxisCustomer*>(m_customers)) {
        double low = 0.0;
        double high = 0.0;
        if (!customer->GetDataRange(this, low, high))
            continue;
        minimum = any ? std::min(minimum, low) : low;
        maximum = any ? std::max(maximum, high) : high;
        any = true;
    }
    return any;
}

void ZLinearAxis::TellCustomer(ZLinearAxisCustomer* customer, int type)
{
    switch (type) {
    case DivisionsChangedType:
        customer->DivisionsChanged(this);
        break;
    case RangeChangedType:
        customer->RangeChanged(this);
        break;
    case GeometryChangedType:
        customer->GeometryChanged(this);
        break;
    case TranslatedType:
        customer->Translated(this);
        break;
    case RemovedFromPlotType:
        customer->RemovedFromPlot(this);
        break;
    case AddedToPlotType:
        customer->AddedToPlot(this);
        break;
    case AxisDestroyedType:
        customer->AxisDestroyed(this);
        break;
    case OwnerChangedType:
        customer->OwnerChanged(this);
        break;
    case MeasurementChangingType:
        if (m_bundle)
            customer->MeasurementChanging(this, m_bundle->GetInputToken(GetChannel()));
        break;
    case MeasurementChangedType:
        if (m_bundle)
            customer->MeasurementChanged(this, m_bundle->GetInputToken(GetChannel()));
        break;
    case UnitChangedType:
        customer->UnitChanged(this, m_unitType, GetUnitType());
        break;
    case FocusChangedType:
        customer->FocusChanged(this, hasFocus());
        break;
    case HoverChangedType:
        customer->HoverChanged(this, m_hovered);
        break;
    default:
        break;
    }
}

void ZLinearAxis::NotifyCustomers(int type, bool force)
{
    if (m_notifying || m_notificationsSuppressed)
        return;
    m_notifying = true;
    QPointer<ZLinearAxis> self(this);
    for (ZLinearAxisCustomer* customer : QList<ZLinearAxisCustomer*>(m_customers)) {
        // A customer that left (or was taken out) while others were told is
        // not told any more.
        if (!m_customers.contains(customer))
            continue;
        const bool peer = dynamic_cast<ZLinearAxis*>(customer) || dynamic_cast<IAxisPlotArea*>(customer);
        if (force || m_horizontal || !peer)
            TellCustomer(customer, type);
        if (!self)
            return;
    }
    if (type != AxisDestroyedType) {
        if (type != HoverChangedType)
            ReportSizeToContainer();
        update();
    }
    m_notifying = false;
}

void ZLinearAxis::NotifyAll(int type)
{
    if (m_notifying || m_notificationsSuppressed)
        return;
    m_notifying = true;
    QPointer<ZLinearAxis> self(this);
    for (ZLinearAxisCustomer* customer : QList<ZLinearAxisCustomer*>(m_customers)) {
        if (!m_customers.contains(customer))
            continue;
        TellCustomer(customer, type);
        if (!self)
            return;
    }
    if (type != HoverChangedType)
        ReportSizeToContainer();
    update();
    m_notifying = false;
}

// --- Range ---------------------------------------------------------------

bool ZLinearAxis::ApplyAllowableLimits(double& minimum, double& maximum) const
{
    bool changed = false;
    if (m_enforceMinimum && minimum < m_minimumAllowable) {
        minimum = m_minimumAllowable;
        changed = true;
    }
    if (m_enforceMaximum && maximum > m_maximumAllowable) {
        maximum = m_maximumAllowable;
        changed = true;
    }
    return changed;
}

bool ZLinearAxis::MinimumCheckFails(double candidate) const
{
    return m_enforceMinimum && !(GetMinimum() > m_maximumAllowable) && candidate < m_minimumAllowable;
}

bool ZLinearAxis::MaximumCheckFails(double candidate) const
{
    return m_enforceMaximum && GetMaximum() >= m_maximumAllowable && candidate > m_maximumAllowable;
}

bool ZLinearAxis::AcceptRange(double minimum, double maximum)
{
    if (!BothFinite(minimum, maximum))
        return false;
    ApplyAllowableLimits(minimum, maximum);
    return m_scaleValues.SetUnitRange(minimum, maximum);
}

bool ZLinearAxis::SetUnitRange(double a, double b)
{
    if (!AcceptRange(a, b))
        return false;
    ChooseDivisionsForLabels();
    UpdateScaleFactor();
    UpdateLabelDecimals();
    NotifyCustomers(RangeChangedType, true);
    return true;
}

bool ZLinearAxis::SetUnitRangeQuietly(double a, double b)
{
    if (!AcceptRange(a, b))
        return false;
    // Quiet means quiet: not even the new divisions are told.
    const bool suppressed = m_notificationsSuppressed;
    m_notificationsSuppressed = true;
    ChooseDivisionsForLabels();
    m_notificationsSuppressed = suppressed;
    UpdateScaleFactor();
    UpdateLabelDecimals();
    if (m_plotArea)
        m_plotArea->FollowAxis(this);
    return true;
}

bool ZLinearAxis::SetUnitRangeKeepingDivisions(double a, double b, bool rechoose)
{
    if (!BothFinite(a, b) || !m_scaleValues.SetUnitRange(a, b))
        return false;
    if (rechoose)
        ChooseDivisionsForLabels();
    UpdateScaleFactor();
    UpdateLabelDecimals();
    return true;
}

void ZLinearAxis::RefreshDragState()
{
    m_drag.state = GetScaleState();
    if (m_pendingChange)
        m_pendingChange->SetBeforeState(GetScaleState());
}

bool ZLinearAxis::AutoScaleToIncludeRange(double low, double high)
{
    if (!m_owner || m_mechanism == NoAutomaticScaling || !m_owner->IsAutoScalingAllowed(this))
        return false;
    if (!BothFinite(low, high) || (low >= GetMinimum() && high <= GetMaximum()))
        return false;
    const int mechanism = m_scalingLocked ? PageOrSlide : m_mechanism;
    const double range = m_scaleValues.GetUnitRange();
    double minimum = GetMinimum();
    double maximum = GetMaximum();
    const bool page = mechanism == PageOrSlide && m_horizontal;
    if (low < GetMinimum()) {
        switch (mechanism) {
        case ExtendWithMargin:
            minimum = low - range / 7.0;
            break;
        case ExtendWithPixelMargin:
            minimum = low - PixelsToUnits(5);
            break;
        case ExtendExactly:
            minimum = low;
            break;
        default:
            minimum = page ? low - range : low;
            maximum = page ? low : low + range;
            break;
        }
    }
    if (high > GetMaximum()) {
        switch (mechanism) {
        case ExtendWithMargin:
            maximum = high + range / 7.0;
            break;
        case ExtendWithPixelMargin:
            maximum = high + PixelsToUnits(5);
            break;
        case ExtendExactly:
            maximum = high;
            break;
        default:
            minimum = page ? high : high - range;
            maximum = page ? high + range : high;
            break;
        }
    }
    ApplyAllowableLimits(minimum, maximum);
    // A loaded minor count of 0 must not make the threshold infinite.
    const double minor = std::max(1.0, m_scaleValues.GetMinorDivisionCount());
    const double threshold = m_scaleValues.GetMajorDivisionSize() / minor / 10.0;
    if (!(GetMinimum() - minimum > threshold) && !(maximum - GetMaximum() > threshold))
        return false;
    if (!m_scaleValues.SetUnitRange(minimum, maximum))
        return false;
    UpdateScaleFactor();
    ChooseDivisionsForLabels();
    NotifyCustomers(RangeChangedType, true);
    RefreshDragState();
    return true;
}

bool ZLinearAxis::Translate(double units, bool notify)
{
    return TranslateRange(units, notify, false);
}

bool ZLinearAxis::TranslateKeepingDivisions(double units, bool notify)
{
    return TranslateRange(units, notify, true);
}

bool ZLinearAxis::TranslateRange(double units, bool notify, bool keepDivisions)
{
    if (m_translationLocked || !std::isfinite(units))
        return false;
    const double shift = m_horizontal ? units : -units;
    double minimum = GetMinimum() - shift;
    double maximum = GetMaximum() - shift;
    if (!keepDivisions && m_stopAtZero &&
        ((GetMinimum() >= -m_zeroTolerance && shift < 0) || (GetMaximum() <= m_zeroTolerance && shift > 0)))
        return false;
    if (MinimumCheckFails(minimum) || MaximumCheckFails(maximum))
        return false;
    if (m_snapToZero && m_pixelsPerUnit > 0.0) {
        // An end that sits on zero stays there until a move goes further
        // than the snap distance in one step.
        const double distance = m_snapDistance / m_pixelsPerUnit;
        const double range = m_scaleValues.GetUnitRange();
        bool maximumSnapped = false;
        bool minimumSnapped = false;
        if (distance > std::fabs(maximum)) {
            minimum = -range;
            maximum = 0.0;
            maximumSnapped = true;
        }
        if (distance > std::fabs(minimum)) {
            minimum = 0.0;
            maximum = range;
            minimumSnapped = true;
        }
        if (keepDivisions) {
            if ((maximumSnapped || minimumSnapped) && (GetMinimum() == 0.0 || GetMaximum() == 0.0))
                return false;
        } else if ((minimumSnapped && GetMinimum() == 0.0) || (maximumSnapped && GetMaximum() == 0.0)) {
            return false;
        }
    }
    ApplyAllowableLimits(minimum, maximum);
    if (!m_scaleValues.SetUnitRange(minimum, maximum))
        return false;
    if (!keepDivisions)
        ChooseDivisionsForLabels();
    UpdateScaleFactor();
    UpdateLabelDecimals();
    if (notify)
        NotifyCustomers(TranslatedType, true);
    return true;
}

bool ZLinearAxis::TranslateByPixels(double pixels, bool notify)
{
    if (pixels == 0.0 || m_pixelsPerUnit == 0.0)
        return false;
    return Translate(pixels / m_pixelsPerUnit, notify);
}

bool ZLinearAxis::StepDivisionsByPixels(double pixels)
{
    const double units = (m_horizontal ? pixels : -pixels) / m_pixelsPerUnit;
    const double size = m_scaleValues.GetMajorDivisionSize();
    bool stepped = false;
    if (units >= 0.3 * size) {
        m_scaleValues.SelectSmallerDivision();
        stepped = true;
    } else if (units <= -0.3 * size) {
        m_scaleValues.SelectLargerDivision();
        stepped = true;
    }
    if (stepped) {
        UpdateScaleFactor();
        UpdateLabelDecimals();
    }
    return stepped;
}

bool ZLinearAxis::ScaleCore(double lo, double hi, double amount)
{
    Q_UNUSED(amount);
    const QRectF r = m_axisRect;
    const double z = ValueToPosition(0.0);
    m_drag.zeroPosition = z;
    const double t = m_horizontal ? r.right() - z : z - r.top();
    const double d = m_horizontal ? r.left() - z : z - r.bottom();
    int mode = m_drag.anchorMode;
    if (!m_horizontal && mode != 1 && mode != 2)
        mode = std::fabs(hi) > std::fabs(lo) ? 3 : 4;
    double minimum = GetMinimum();
    double maximum = GetMaximum();
    switch (mode) {
    case 1:
        maximum = hi;
        break;
    case 2:
        minimum = lo;
        break;
    case 3: {
        double s = t / hi;
        minimum = d / s;
        maximum = t / s;
        if (d / s > lo) {
            s = d / lo;
            minimum = d / s;
            maximum = t / s;
        }
        break;
    }
    case 4: {
        double s = d / lo;
        minimum = d / s;
        maximum = t / s;
        if (hi > t / s) {
            s = t / hi;
            minimum = d / s;
            maximum = t / s;
        }
        break;
    }
    default:
        break;
    }
    // Division by an edge on zero gives no usable range: keep the old one.
    if (!BothFinite(minimum, maximum))
        return false;
    if (!MinimumCheckFails(minimum) || !MaximumCheckFails(maximum)) {
        ApplyAllowableLimits(minimum, maximum);
        m_scaleValues.SetUnitRange(minimum, maximum);
    }
    return true;
}

bool ZLinearAxis::Scale(const QRectF& window, double amount, bool notify)
{
    if (m_scalingLocked || amount == 0.0)
        return false;
    if (m_scaleValues.GetManualScaleControl())
        return StepDivisionsByPixels(amount);
    const double lo = m_horizontal ? window.left() : window.top();
    const double hi = m_horizontal ? window.right() : window.bottom();
    if (!ScaleCore(lo, hi, amount))
        return false;
    ChooseDivisionsForLabels();
    UpdateScaleFactor();
    UpdateLabelDecimals();
    if (notify)
        NotifyCustomers(RangeChangedType, true);
    return true;
}

void ZLinearAxis::ZoomAbout(double factor, double value, bool notify)
{
    if (m_scalingLocked || m_translationLocked)
        return;
    if (!std::isnan(GetMaximum())) {
        double minimum = value - (value - GetMinimum()) * factor;
        double maximum = minimum + m_scaleValues.GetUnitRange() * factor;
        if (AcceptRange(minimum, maximum)) {
            ChooseDivisionsForLabels();
            UpdateScaleFactor();
            UpdateLabelDecimals();
        }
    }
    NotifyCustomers(RangeChangedType, notify);
}

void ZLinearAxis::StartAtZero()
{
    if (m_scalingLocked || GetMinimum() == 0.0)
        return;
    if (!AcceptRange(0.0, m_scaleValues.GetUnitRange()))
        return;
    UpdateScaleFactor();
    UpdateLabelDecimals();
    NotifyCustomers(TranslatedType, true);
}

void ZLinearAxis::CenterOnZero()
{
    if (m_scalingLocked)
        return;
    const double half = m_scaleValues.GetUnitRange() / 2.0;
    if (!AcceptRange(-half, half))
        return;
    ChooseDivisionsForLabels();
    UpdateScaleFactor();
    UpdateLabelDecimals();
    NotifyCustomers(RangeChangedType, true);
}

void ZLinearAxis::SetDataExtents(double a, double b)
{
    if (a == b)
        return;
    m_scaleValues.SetLastCommandedRange(std::min(a, b), std::max(a, b));
}

void ZLinearAxis::ScaleToDataExtents()
{
    const ZScaleState& state = GetScaleState();
    if (!AcceptRange(state.lastCommandedMinimum, state.lastCommandedMaximum))
        return;
    ChooseDivisionsForLabels();
    UpdateScaleFactor();
    UpdateLabelDecimals();
    NotifyCustomers(RangeChangedType, false);
}

int ZLinearAxis::ClassifyDataExtents() const
{
    const ZScaleState& state = GetScaleState();
    return ZLinearScaleValues::ViewClass(state.lastCommandedMinimum, state.lastCommandedMaximum, GetMinimum(),
                                         GetMaximum());
}

void ZLinearAxis::ApplyDivisionPattern(double count, double minorCount, double firstIndex, int zeroClass)
{
    m_scaleValues.AlignToDivisionPattern(count, minorCount, firstIndex, zeroClass);
    const double span = m_majorTicksShown ? count * m_scaleValues.GetMajorDivisionSize() : 0.0;
    const double first = m_scaleValues.GetFirstMajorDivisionValue();
    const double end = first + span;
    const bool beyond =
        (m_enforceMaximum && end > m_maximumAllowable) || (m_enforceMinimum && first < m_minimumAllowable);
    if (!beyond && span > 0.0 && BothFinite(first, end)) {
        m_scaleValues.SetRangeDirectly(first, end);
        UpdateLabelDecimals();
    }
    UpdateScaleFactor();
    ReportSizeToContainer();
}

int ZLinearAxis::PadRange(double& minimum, double& maximum) const
{
    const double pad = PixelsToUnitsInRange(10, minimum, maximum);
    minimum -= pad;
    maximum += pad;
    const int zeroClass = ZLinearScaleValues::ZeroClass(minimum, maximum);
    return zeroClass == 0 ? 0 : zeroClass - 1;
}

void ZLinearAxis::SetScaleState(const ZScaleState& state)
{
    m_scaleValues.SetState(state);
    UpdateScaleFactor();
    UpdateLabelDecimals();
    NotifyCustomers(RangeChangedType, true);
}

void ZLinearAxis::GetTickLayout(int& minorCount, int& majorCount, double& first, double& size,
                                double& zeroTolerance, int& decimals) const
{
    const double minor = m_scaleValues.GetMinorDivisionCount();
    const double major = m_scaleValues.GetMajorDivisionCount();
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

void ZLinearAxis::UpdateScaleFactor()
{
    const double ppu = AxisLength() / m_scaleValues.GetUnitRange();
    m_pixelsPerUnit = ppu > 0.0 && std::isfinite(ppu) ? ppu : 0.1;
    m_zeroTolerance = PixelsToUnits(3);
    m_formatter.SetZeroLimit(m_zeroTolerance);
}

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

QString ZLinearAxis::LabelText(double value, bool firstLabel)
{
    if (m_owner && IsClockTimeChannel()) {
        ZNumberFormatter dated(m_formatter);
        dated.SetOutputFormatMode(4);
        dated.SetDateTimeFormatIndex(m_scaleValues.GetDateTimeLabelFormat(firstLabel));
        return dated.FormatValue(std::floor(value));
    }
    return m_formatter.GetText(value);
}

QSizeF ZLinearAxis::LabelSize()
{
    const QFontMetricsF metrics(m_font);
    const QRectF high = metrics.boundingRect(LabelText(GetMaximum(), false));
    const QRectF low = metrics.boundingRect(LabelText(GetMinimum(), false));
    return QSizeF(std::max(high.width(), low.width()), high.height());
}

void ZLinearAxis::ChooseDivisionsForLabels()
{
    double count = 0.0;
    if (!m_automaticCount) {
        count = std::trunc(m_maximumMajorCount > 0 ? GetMaximumNumberOfMajorDivisions() : 5.0);
    } else {
        UpdateLabelDecimals();
        const double length = std::trunc(AxisLength());
        const QSizeF label = LabelSize();
        const double h = label.height() > 0.0 ? label.height() : 16.0;
        const double w = std::max(32.0, label.width());
        const double along = m_horizontal ? m_axisRect.width() : m_axisRect.height();
        if (along > 0.0) {
            const double cap = IsClockTimeChannel() ? 10.0 : 20.0;
            const double fit = m_horizontal ? m_axisRect.width() / (w + 5.0) : m_axisRect.height() / h * 2.0;
            m_maximumMajorCount = std::min(cap, std::trunc(fit));
        }
        count = m_horizontal ? std::trunc(length * 0.3 / w) : std::trunc(length * 0.25 / h);
        count = std::max(count, std::trunc(m_minimumMajorCount));
        count = std::min(count, std::trunc(GetMaximumMajorDivisionCount()));
    }
    if (m_scaleValues.ChooseMajorDivisionSize(count)) {
        UpdateLabelDecimals();
        NotifyCustomers(DivisionsChangedType, true);
    }
}

// --- Mapping -------------------------------------------------------------

void ZLinearAxis::MoveZeroTo(int pixel)
{
    const double zero = ValueToPosition(0.0);
    if (!std::isfinite(zero))
        return;
    TranslateByPixels(pixel - int(std::clamp(zero, -2.0e9, 2.0e9)), false);
}

double ZLinearAxis::ValueToPosition(double value) const
{
    const double offset = (value - GetMinimum()) * m_pixelsPerUnit;
    const double position = m_horizontal ? m_axisRect.left() + offset : m_axisRect.bottom() - offset;
    return std::clamp(position, m_positionLimitLow, m_positionLimitHigh);
}

double ZLinearAxis::PositionToValue(double position) const
{
    if (m_horizontal)
        return (position - m_axisRect.left()) / m_pixelsPerUnit + GetMinimum();
    return (m_axisRect.bottom() - position) / m_pixelsPerUnit + GetMinimum();
}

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
        m_scaleValues.SetMinorDivisionIndex(choices > 3 ? 3 : choices);
        ChooseDivisionsForLabels();
    }
    if (m_dataSelector)
        m_dataSelector->setFont(m_font);
    update();
}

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
    if (m_master) {
        m_master->RemoveCustomer(this);
        RemoveCustomer(m_master);
        m_master = nullptr;
    }
    m_master = master;
    m_linkMode = mode;
    if (master) {
        master->AddCustomer(this);
        AddCustomer(master);
        SyncWithAxis(RangeChangedType, master);
    }
}

void ZLinearAxis::SyncWithAxis(int type, ZLinearAxis* master)
{
    SyncWithAxis(type, master, false);
}

void ZLinearAxis::SyncWithAxisCopyingScale(int type, ZLinearAxis* master)
{
    SyncWithAxis(type, master, true);
}

void ZLinearAxis::SyncWithAxis(int type, ZLinearAxis* master, bool copyScale)
{
    if (!master || master == this)
        return;
    int mode = m_linkMode;
    if (copyScale && mode == ZeroLineLink)
        mode = CopyLink;
    if (mode == CopyLink) {
        master->ComputeTickLines(m_majorTickLines, m_minorTickLines);
        m_scaleValues.SetState(master->GetScaleState());
        m_formatter.CopyFormat(master->m_formatter);
        if (m_horizontal)
            m_axisRect.setSize(master->m_axisRect.size());
        UpdateScaleFactor();
        NotifyCustomers(type, false);
    } else if (mode == ZeroLineLink) {
        MoveZeroTo(int(std::clamp(master->ValueToPosition(0.0), -2.0e9, 2.0e9)));
        NotifyCustomers(type, false);
    } else if (mode == AlignedGridLink) {
        if (type == DivisionsChangedType)
            return;
        const double m = master->ValueToPosition(0.0);
        if (type == TranslatedType) {
            master->ComputeTickLines(m_majorTickLines, m_minorTickLines);
            MoveZeroTo(int(std::clamp(m, -2.0e9, 2.0e9)));
            NotifyCustomers(type, false);
            return;
        }
        if (m_horizontal)
            m_axisRect.setWidth(master->m_axisRect.width());
        else
            m_axisRect.setHeight(master->m_axisRect.height());
        master->ComputeTickLines(m_majorTickLines, m_minorTickLines);
        const double masterSize = master->m_scaleValues.GetMajorDivisionSize();
        const double masterMinor =
            master->m_minorTicksShown ? master->m_scaleValues.GetMinorDivisionCount() : 0.0;
        const int zeroClass = ZLinearScaleValues::ZeroClass(master->GetMinimum(), master->GetMaximum());
        m_scaleValues.AlignToDivisionPattern(m_majorTickLines.size(), masterMinor,
                                             master->m_scaleValues.GetFirstMajorDivisionValue() / masterSize,
                                             zeroClass);
        const int lines = int(m_majorTickLines.size());
        if (lines >= 2) {
            const QLineF& firstLine = m_majorTickLines.first();
            const QLineF& lastLine = m_majorTickLines.last();
            const double span =
                m_horizontal ? lastLine.x1() - firstLine.x1() : firstLine.y1() - lastLine.y1();
            double ppu = std::fabs(span / ((lines - 1) * m_scaleValues.GetMajorDivisionSize()));
            if (!(std::isfinite(ppu) && ppu > 0.0))
                ppu = 1.0;
            const QRectF r = m_axisRect;
            const double low = m_horizontal ? (r.left() - m) / ppu : (m - r.bottom()) / ppu;
            const double high = m_horizontal ? (r.right() - m) / ppu : (m - r.top()) / ppu;
            const bool beyond = (m_enforceMinimum && low < m_minimumAllowable) ||
                                (m_enforceMaximum && high > m_maximumAllowable);
            if (!beyond && BothFinite(low, high) && low != high) {
                m_scaleValues.SetRangeDirectly(low, high);
                m_pixelsPerUnit = ppu;
                UpdateLabelDecimals();
            }
            if (std::floor(ValueToPosition(0.0)) != std::floor(m))
                MoveZeroTo(int(std::clamp(m, -2.0e9, 2.0e9)));
        }
        NotifyCustomers(type, false);
    }
}

void ZLinearAxis::DivisionsChanged(ZLinearAxis* axis)
{
    if (axis == m_master)
        update();
}

// A linked axis follows its master's range, geometry and translation alike.
void ZLinearAxis::FollowMaster(int type, ZLinearAxis* axis)
{
    if (axis != m_master || m_notifying)
        return;
    if (m_horizontal)
        SyncWithAxis(type, axis);
    update();
}

void ZLinearAxis::RangeChanged(ZLinearAxis* axis)
{
    FollowMaster(RangeChangedType, axis);
}
void ZLinearAxis::GeometryChanged(ZLinearAxis* axis)
{
    FollowMaster(GeometryChangedType, axis);
}
void ZLinearAxis::Translated(ZLinearAxis* axis)
{
    FollowMaster(TranslatedType, axis);
}

void ZLinearAxis::AxisDestroyed(ZLinearAxis* axis)
{
    RemoveCustomer(axis);
    if (axis == m_master)
        m_master = nullptr;
}

void ZLinearAxis::MeasurementChanged(ZLinearAxis* axis, const ZDataToken& token)
{
    if (axis != m_master)
        return;
    NotifyAll(MeasurementChangingType);
    if (m_owner)
        m_owner->OnAxisTokenAssigned(this, token);
    else
        SetMeasurement(token);
}

void ZLinearAxis::UnitChanged(ZLinearAxis* axis, int oldUnit, int newUnit)
{
    Q_UNUSED(oldUnit);
    if (axis != m_master)
        return;
    if (m_owner)
        m_owner->OnAxisUnitTypeChanged(this, newUnit);
    else
        SetUnitType(newUnit);
}

// --- Data channel --------------------------------------------------------

void ZLinearAxis::SetMeasurement(const ZDataToken& token)
{
    if (m_horizontal && m_owner && m_owner->ShouldResetRangeOnMeasurement())
        SetUnitRange(0.0, 10.0);
    if (!m_bundle)
        return;
    m_bundle->SetInputToken(GetChannel(), token);
    m_scaleValues.SetDateTimeMode(m_bundle->IsClockTimeInput(GetChannel()));
    if (m_bundle->IsClockTimeInput(0)) {
        const double origin = m_owner ? m_owner->GetClockTimeOrigin() : 0.0;
        SetUnitRange(origin, origin + 10.0);
    }
    NotifyAll(MeasurementChangedType);
}

int ZLinearAxis::GetUnitType() const
{
    return m_bundle ? m_bundle->GetInputUnitType(GetChannel()) : 0;
}

ZDataToken ZLinearAxis::GetMeasurementToken() const
{
    return m_bundle ? m_bundle->GetInputToken(GetChannel()) : ZDataToken::DefaultToken();
}

void ZLinearAxis::SetUnitType(int unitType)
{
    m_unitType = GetUnitType();
    ZUnitConversion conversion;
    conversion.SetSourceUnit(m_unitType);
    conversion.SetTargetUnit(unitType);
    const double minimum = conversion.Convert(GetMinimum());
    const double maximum = conversion.Convert(GetMaximum());
    const bool suppressed = m_notificationsSuppressed;
    m_notificationsSuppressed = true;
    // A conversion without a real result leaves the range as it was.
    if (AcceptRange(minimum, maximum)) {
        ChooseDivisionsForLabels();
        UpdateScaleFactor();
        UpdateLabelDecimals();
    }
    m_notificationsSuppressed = suppressed;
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

void ZLinearAxis::UpdatePendingAfterState()
{
    if (!m_pendingChange || !m_pendingChange->GetAxis())
        return;
    const ZScaleState& before = m_pendingChange->GetBeforeState();
    if (GetMinimum() != before.minimum || GetMaximum() != before.maximum)
        m_pendingChange->SetAfterState(GetScaleState());
}

void ZLinearAxis::PushPendingChange()
{
    UndoLinearAxisChange* change = m_pendingChange;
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
    if (m_fadeWhenInactive)
        alpha = hasFocus() ? 220 : (m_hovered ? 128 : 64);
    painter->setFont(m_font);
    ZAxisTickLayout::Paint(*this, *painter, WithAlpha(m_majorGridColor, alpha),
                           WithAlpha(m_minorGridColor, alpha), WithAlpha(m_scaleValueColor, alpha));
    const int mode = m_owner ? m_owner->GetOwnerInteractionMode() : 0;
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
    m_axisRect = rect();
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
