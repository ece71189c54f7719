/*
 * Supplies the doubles that axis tests plug into a ZLinearAxis (an owner, a size container, a
 * customer and a plot area) and a factory that builds an axis ready for use. The doubles store
 * what they are told, in public lists or in a string log, and the test reads it afterwards. The
 * customer and the plot area take their log by shared pointer, so entries of several objects can
 * land in one list and their relative order can be checked. Replies the axis asks for come mostly
 * from public fields that a test sets beforehand.
 */
#pragma once

#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "DataStore/Values/ZDataToken.h"
#include "Plot/IAxisPlotArea.h"
#include "Plot/IInterdependentSizeObjectContainer.h"
#include "Plot/ILinearAxisOwner.h"
#include "Plot/ZLinearAxis.h"
#include "Plot/ZLinearAxisCustomer.h"

#include <QGraphicsRectItem>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

// One request an axis handed to its owner, with its arguments.
struct OwnerRequest
{
    // Name of the owner method that was called. It tells which of the fields below carry meaning;
    // the others keep their defaults.
    QString operation;
    ZLinearAxis* axis = nullptr;
    ZDataToken first;
    ZDataToken second;
    // Stays -1 for requests other than a unit change.
    int unitType = -1;
    bool flag = false;
    ZDataAdapterDescriptor adapter;
};

// An axis owner whose answers the test sets; it records the label requests
// the axis hands on.
class RecordingAxisOwner : public ILinearAxisOwner
{
public:
    void UserRequestMeasurementChange(ZLinearAxis* axis, const ZDataToken& newToken,
                                      const ZDataToken& current) override
    {
        Record(QStringLiteral("UserRequestMeasurementChange"), axis, newToken, current);
    }
    void UserRequestAddMeasurement(ZLinearAxis* axis, const ZDataToken& token) override
    {
        Record(QStringLiteral("UserRequestAddMeasurement"), axis, token);
    }
    void UserRequestRemoveMeasurement(ZLinearAxis* axis, const ZDataToken& token) override
    {
        Record(QStringLiteral("UserRequestRemoveMeasurement"), axis, token);
    }
    void ReplaceMeasurement(ZLinearAxis* axis, const ZDataToken& newToken, const ZDataToken& current) override
    {
        Record(QStringLiteral("ReplaceMeasurement"), axis, newToken, current);
    }
    void ReplaceAddedMeasurement(ZLinearAxis* axis, const ZDataToken& addToken, const ZDataToken& removeToken,
                                 bool flag) override
    {
        Record(QStringLiteral("ReplaceAddedMeasurement"), axis, addToken, removeToken, -1, flag);
    }
    void UserRequestUnitChange(ZLinearAxis* axis, int unitType) override
    {
        Record(QStringLiteral("UserRequestUnitChange"), axis, ZDataToken(), ZDataToken(), unitType);
    }
    void UserRequestAdapterChange(ZLinearAxis* axis, const ZDataAdapterDescriptor& descriptor) override
    {
        Record(QStringLiteral("UserRequestAdapterChange"), axis, ZDataToken(), ZDataToken(), -1, false,
               descriptor);
    }
    // The replies ignore which axis asks, so a recorder shared by several axes answers them all
    // alike.
    bool IsAutoScalingAllowed(ZLinearAxis*) override { return autoScalingAllowed; }
    int GetOwnerInteractionMode() override { return interactionMode; }
    bool IsDependentAxis(ZLinearAxis*) override { return dependent; }
    IAxisDataBundle* GetOwnerDataBundle() override { return bundle; }
    bool ShouldResetRangeOnMeasurement() override { return false; }
    // A fixed origin, so that results depending on it repeat from run to run.
    double GetClockTimeOrigin() override { return 1.7e9; }
    // Assignments are notifications and not requests: they have records of their own, do not reach
    // onRequest and do not appear in requests.
    void OnAxisTokenAssigned(ZLinearAxis*, const ZDataToken&) override { ++tokensAssigned; }
    void OnAxisUnitTypeChanged(ZLinearAxis*, int unitType) override { unitsAssigned.append(unitType); }

    bool autoScalingAllowed = true;
    int interactionMode = 0;
    bool dependent = false;
    // Null unless a test sets it, and never deleted here, so the test must keep the bundle alive.
    IAxisDataBundle* bundle = nullptr;
    int tokensAssigned = 0;
    QList<int> unitsAssigned;
    QList<OwnerRequest> requests;
    // Runs at each request, before it is recorded.
    std::function<void(const OwnerRequest&)> onRequest;

private:
    // The defaults let an override pass only what it received. To reach a later argument it fills
    // the gap with the same defaults, as the adapter change does with empty tokens, -1 and false.
    void Record(const QString& operation, ZLinearAxis* axis, const ZDataToken& first = ZDataToken(),
                const ZDataToken& second = ZDataToken(), int unitType = -1, bool flag = false,
                const ZDataAdapterDescriptor& adapter = ZDataAdapterDescriptor())
    {
        OwnerRequest request;
        request.operation = operation;
        request.axis = axis;
        request.first = first;
        request.second = second;
        request.unitType = unitType;
        request.flag = flag;
        request.adapter = adapter;
        // The hook runs while the list holds only finished requests. If the hook for request A
        // makes the axis send request B, then B is appended first and the list reads B, A.
        if (onRequest)
            onRequest(request);
        requests.append(request);
    }
};

// Records the size reports of the axes it contains.
class RecordingSizeContainer : public IInterdependentSizeObjectContainer
{
public:
    // Keeps the weights in order of arrival, so a test can check both how often a size was
    // reported and its last value. The item that reported is not kept.
    void OnHorizontalObjectSizeChanged(QGraphicsItem*, double weight) override { horizontal.append(weight); }
    void OnVerticalObjectSizeChanged(QGraphicsItem*, double weight) override { vertical.append(weight); }
    QList<double> horizontal;
    QList<double> vertical;
};

// Logs every notification it receives as "<name>:<kind>"; an optional action
// runs on RangeChanged.
class RecordingCustomer : public ZLinearAxisCustomer
{
public:
    // The log is shared, not copied, and Add uses it without a check, so it must not be null.
    RecordingCustomer(QString name, std::shared_ptr<QStringList> log)
        : m_name(std::move(name)), m_log(std::move(log))
    {
    }
    void DivisionsChanged(ZLinearAxis*) override { Add(QStringLiteral("divisions")); }
    void RangeChanged(ZLinearAxis* axis) override
    {
        // Logged before the action runs, so entries the action provokes come after this one.
        Add(QStringLiteral("range"));
        if (onRange)
            onRange(axis);
    }
    void GeometryChanged(ZLinearAxis*) override { Add(QStringLiteral("geometry")); }
    void Translated(ZLinearAxis*) override { Add(QStringLiteral("translated")); }
    void AxisDestroyed(ZLinearAxis*) override { Add(QStringLiteral("destroyed")); }
    void UnitChanged(ZLinearAxis*, int oldUnit, int newUnit) override
    {
        // For a customer named a, a change from unit 2 to unit 5 is logged as "a:unit 2->5".
        Add(QStringLiteral("unit %1->%2").arg(oldUnit).arg(newUnit));
    }
    void FocusChanged(ZLinearAxis*, bool focus) override
    {
        Add(focus ? QStringLiteral("focus in") : QStringLiteral("focus out"));
    }

    std::function<void(ZLinearAxis*)> onRange;

private:
    void Add(const QString& kind) { m_log->append(m_name + QLatin1Char(':') + kind); }
    QString m_name;
    std::shared_ptr<QStringList> m_log;
};

// A plot area stand-in: a scene item that parents axes and is told by them;
// also a customer, which a vertical axis tells only forced notifications.
class FakePlotArea : public QGraphicsRectItem, public IAxisPlotArea, public ZLinearAxisCustomer
{
public:
    FakePlotArea(std::shared_ptr<QStringList> log) : m_log(std::move(log)) {}
    void FollowAxis(ZLinearAxis*) override { m_log->append(QStringLiteral("plot:follow")); }
    bool GetScalesLockedForMultiAxis() const override { return scalesLocked; }
    // Stores the flag as well as logging it, so GetScalesLockedForMultiAxis gives the new value
    // from then on.
    void SetScalesLockedForMultiAxis(bool locked) override
    {
        scalesLocked = locked;
        // The flag is formatted as a number: locking logs "plot:scales locked 1", unlocking ends
        // in 0.
        m_log->append(QStringLiteral("plot:scales locked %1").arg(locked));
    }
    bool AnyDependentAxisScalingLocked() const override { return anyScalingLocked; }
    // Only logged; unlike the scales lock, no state is kept that could be asked for later.
    void SetOriginLockedForMultiAxis(bool locked) override
    {
        m_log->append(QStringLiteral("plot:origin locked %1").arg(locked));
    }
    // Only these two customer notifications are overridden, so any other kind leaves no entry from
    // the plot area.
    void RangeChanged(ZLinearAxis*) override { m_log->append(QStringLiteral("plot:range")); }
    void AxisDestroyed(ZLinearAxis*) override { m_log->append(QStringLiteral("plot:destroyed")); }

    bool scalesLocked = false;
    // The test's answer for AnyDependentAxisScalingLocked; nothing in this class changes it.
    bool anyScalingLocked = false;

private:
    std::shared_ptr<QStringList> m_log;
};

// An axis of a given size, told from the start (its label initialised).
inline std::unique_ptr<ZLinearAxis> MakeAxis(bool horizontal, double length,
                                             ILinearAxisOwner* owner = nullptr,
                                             IInterdependentSizeObjectContainer* container = nullptr,
                                             QGraphicsItem* parent = nullptr)
{
    // A scene item deletes its children, so an axis made with a parent has to be destroyed before
    // that parent.
    auto axis = std::make_unique<ZLinearAxis>(parent, container, owner, horizontal, true);
    // A named font at a fixed size keeps measurements that depend on text from following the
    // platform's default font.
    axis->SetFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    // The length runs along the axis and the other side is fixed: a length of 300 gives 300 by 40
    // when horizontal and 60 by 300 when vertical.
    axis->resize(horizontal ? QSizeF(length, 40) : QSizeF(60, length));
    // Comes last, when font and size are already in place.
    axis->InitializeDataSelector();
    return axis;
}
