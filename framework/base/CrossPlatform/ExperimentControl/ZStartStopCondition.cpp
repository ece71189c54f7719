/*
 * Watches one column and fires once at the first sample that passes. Arm works out the level,
 * builds the tester and hangs an adapter on a repository bundle; the adapter refers back to this
 * condition, whose Test and FindFirstPassing use the tester. Fire, Disarm and a change of source
 * take tester and bundle down again. The repository is looked up anew at each use, and remembered
 * pointers to it are compared with the current one before they are used.
 */
#include "ExperimentControl/ZStartStopCondition.h"

#include "DataBundles/IDataBundle1D.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Repository/IRepository.h"
#include "DataStore/Values/ZUnitConversion.h"
#include "ExperimentControl/ConditionSourceAccess.h"
#include "ExperimentControl/ConditionTester.h"
#include "ExperimentControl/ConditionTesterAdapter.h"
#include "ExperimentControl/ExperimentControlCodes.h"

#include <QDebug>

namespace Error = ExperimentControls::Error;

ZStartStopCondition::ZStartStopCondition()
{
    // Set through the base, since this class's own SetOneShot refuses every call.
    ZCondition::SetOneShot(true);
    FollowReplacements(true);
}

ZStartStopCondition::~ZStartStopCondition()
{
    // The handler and the adapter both point at this object, so both must be gone before it is.
    FollowReplacements(false);
    ReleaseWatchBundle();
}

QString ZStartStopCondition::GetOwnerDescription() const
{
    return QStringLiteral("Start/Stop condition.");
}

int ZStartStopCondition::SetOneShot(bool)
{
    return Error::NotSupported;
}

bool ZStartStopCondition::Test(const ZDataValue& value)
{
    return m_tester && m_tester->Test(value);
}

int ZStartStopCondition::FindFirstPassing(const ZDataValue* values, int count)
{
    return m_tester ? m_tester->FindFirst(values, count) : -1;
}

void ZStartStopCondition::Fire(double value)
{
    // Disarming comes before the event, so handlers see an inactive condition, and one that
    // activates and arms it again does not have its work undone here.
    Disarm();
    ZCondition::Fire(value);
}

void ZStartStopCondition::OnUnitChanged(const ZData::IDataSource& source)
{
    const ZData::UnitType newUnit = ConditionSourceAccess::DefaultUnit(source);
    const ZData::UnitType oldUnit = GetThresholdUnit();
    ZPhysicalQuantity threshold = GetThreshold();
    ZUnitConversion conversion;
    // The number changes only if both units can be used for conversion: 1.5 m becomes 150 cm.
    // Otherwise 1.5 stays 1.5 and just takes the new unit.
    if (oldUnit != newUnit && conversion.SetSourceUnit(oldUnit) == ZUnitConversion::Ready &&
        conversion.SetTargetUnit(newUnit) == ZUnitConversion::Ready)
        conversion.Convert(threshold);
    threshold.SetUnit(newUnit);
    SetThresholdValue(threshold);
    ZCondition::SetThresholdUnit(newUnit);
}

void ZStartStopCondition::Arm()
{
    if (!IsActive())
        return;
    // The offset is taken off in the display unit, before conversion to the stored one: a
    // threshold of 250 cm with an offset of 50 gives 200 cm, tested as 2 in a column stored in
    // metres.
    ZDataValue level = GetThreshold();
    level -= GetOffset();

    ZData::IRepository* repository = ConditionSourceAccess::Repository();
    const QUuid sourceId = GetDataSource();
    const ZDataToken token = repository ? repository->MakeToken(sourceId, QUuid()) : ZDataToken();
    if (ZData::IDataSource* source = ConditionSourceAccess::FindSource(sourceId)) {
        // The test runs on the values as the column stores them.
        ZUnitConversion conversion;
        const ZData::UnitType shown = ConditionSourceAccess::DefaultUnit(*source);
        const ZData::UnitType stored = ConditionSourceAccess::BaseUnit(*source);
        if (shown != stored && conversion.SetSourceUnit(shown) == ZUnitConversion::Ready &&
            conversion.SetTargetUnit(stored) == ZUnitConversion::Ready)
            conversion.Convert(level);
    }

    // A level that is no number cannot be crossed: only None tests without one.
    if (GetBehavior() != Conditions::ConditionBehavior::None && !level.IsRealNumber())
        m_tester.reset();
    else
        m_tester = ConditionTester::Create(GetBehavior(), level);
    if (!m_tester)
        qDebug().noquote() << QStringLiteral(
                                  "ZStartStopCondition::Arm: behavior %1 with level %2 never fires")
                                  .arg(GetBehavior())
                                  .arg(level.ToDouble());

    // Arming again renews only the tester. The bundle in place goes on serving, as its adapter
    // reaches the tester through this condition.
    if (m_watchBundle || !repository)
        return;
    ZData::IDataBundle* bundle = repository->CreateDataBundle1D(this);
    auto* watch = dynamic_cast<ZData::IDataBundle1D*>(bundle);
    if (!watch) {
        repository->DeleteDataBundle(bundle);
        qDebug().noquote() << QStringLiteral("ZStartStopCondition::Arm: no bundle to watch %1 with")
                                  .arg(sourceId.toString());
        return;
    }
    m_watchBundle = watch;
    m_bundleRepository = repository;
    watch->Start();
    watch->SetRecordingFlag(false);
    watch->SetInputToken(0, token);
    // The bundle takes ownership of the adapter, which holds a reference to this condition; the
    // bundle must therefore be released before the condition dies.
    watch->AddInputAdapter(0, std::make_unique<ConditionTesterAdapter>(*this));
}

void ZStartStopCondition::Disarm()
{
    if (!IsActive())
        return;
    // Once inactive, the condition ignores Arm until it is set active again.
    SetActive(false);
    m_tester.reset();
    ReleaseWatchBundle();
}

void ZStartStopCondition::OnDataSourceChanged()
{
    // The condition stays active but no longer watches anything; Arm has to be called again to
    // follow the new column.
    m_tester.reset();
    ReleaseWatchBundle();
}

void ZStartStopCondition::ReleaseWatchBundle()
{
    ZData::IDataBundle1D* bundle = m_watchBundle;
    ZData::IRepository* repository = m_bundleRepository;
    // Both fields are cleared before the deletion, so a call that comes back here meanwhile finds
    // nothing to delete twice.
    m_watchBundle = nullptr;
    m_bundleRepository = nullptr;
    // A repository that is gone deleted its bundles itself.
    if (bundle && repository && repository == ConditionSourceAccess::Repository())
        repository->DeleteDataBundle(bundle);
}

void ZStartStopCondition::FollowReplacements(bool follow)
{
    ZData::IRepository* current = ConditionSourceAccess::Repository();
    // An earlier subscription is dropped first, so following twice does not add the handler twice.
    // If the repository is no longer the current one, its pointer is only compared, not used.
    if (m_replacementRepository && m_replacementRepository == current)
        current->DataSourceReplaced.RemoveHandler(MakeDelegate(this, &ZStartStopCondition::OnSourceReplaced));
    m_replacementRepository = nullptr;
    if (!follow || !current)
        return;
    current->DataSourceReplaced.AddHandler(MakeDelegate(this, &ZStartStopCondition::OnSourceReplaced));
    m_replacementRepository = current;
}

void ZStartStopCondition::OnSourceReplaced(ZData::IRepository&, ZData::ZDataSourceReplacedEventArgs& args)
{
    // A condition without a source is skipped, so a replacement event with a null old id cannot
    // give it one.
    if (!GetDataSource().isNull() && args.GetOldEUID() == GetDataSource())
        SetDataSource(args.GetNewEUID());
}
