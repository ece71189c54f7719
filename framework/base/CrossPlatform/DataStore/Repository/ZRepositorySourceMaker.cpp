/*
 * Builds each kind of data source through ZDataSourceFactory with a settings list whose order is
 * fixed by its type, then names it. Sources the repository keeps leave through one of two
 * callbacks: FinishNewSource uses addNew, while single values and independent columns use append.
 * Calculations, model ranges and video sources go back to the caller, who owns them. Tokens and
 * EUIDs needed later are copied before the source is moved into a callback. The clock timer
 * counter is process-wide and has no lock of its own, so calls must stay on the GUI thread.
 */
#include "DataStore/Repository/ZRepositorySourceMaker.h"

#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/IIndependentMeasurement.h"
#include "DataStore/Contracts/IRepositorySource.h"
#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/Contracts/ISingleValueDataSource.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Repository/ZDataSourceKinds.h"
#include "DataStore/Repository/ZRepositorySourceList.h"
#include "DataStore/Values/ZDataCodes.h"

#include <utility>

using ZData::DataSourceType;
using ZData::IDataSource;
using ZData::ToCode;

namespace {

// Clock timers are counted for their names across repositories.
int g_clockTimersMade = 0;

} // namespace

ZRepositorySourceMaker::ZRepositorySourceMaker(const ZRepositorySourceList& sources, Adders adders)
    : m_sources(sources), m_adders(std::move(adders))
{
}

std::unique_ptr<IDataSource> ZRepositorySourceMaker::NewNamedSource(int32_t type, const QString& name,
                                                                    const QUuid& euid,
                                                                    const QVariantList& settings)
{
    std::unique_ptr<IDataSource> source = ZDataSourceFactory::CreateSource(type, euid, settings);
    // A null from the factory is passed on unchanged, so callers of the Create operations that
    // return a source must check for it.
    if (source)
        source->SetLongName(name);
    return source;
}

ZDataToken ZRepositorySourceMaker::FinishNewSource(std::unique_ptr<IDataSource> source, const QString& name)
{
    if (!source)
        return ZDataToken::DefaultToken();
    // The token is copied while this function still owns the source; after the move below the
    // pointer is null and cannot be asked for it.
    ZDataToken token = source->GetDataToken();
    source->SetLongName(name);
    m_adders.addNew(std::move(source));
    return token;
}

ZDataToken ZRepositorySourceMaker::AddSingleValueSource(std::unique_ptr<IDataSource> source,
                                                        const QString& name, const ZDataValue& value)
{
    // A source without a single-value side is refused here and destroyed on return, because this
    // function took ownership of it.
    ZData::ISingleValueDataSource* single = ZDataSourceKinds::SingleValue(source.get());
    if (!single)
        return ZDataToken::DefaultToken();
    ZDataToken token = source->GetDataToken();
    source->SetLongName(name);
    source->SetShortName(name);
    // Names and value are set before the append, since passing true raises the added event and its
    // listeners should find the constant complete.
    single->SetValue(value);
    m_adders.append(std::move(source), true);
    return token;
}

ZDataToken ZRepositorySourceMaker::CreateExperimentalConstantWithUnit(const QString& name,
                                                                      const ZDataValue& value,
                                                                      bool userDefined,
                                                                      const QString& unitName)
{
    std::unique_ptr<IDataSource> source = ZDataSourceFactory::CreateSource(
        ToCode(DataSourceType::ExperimentalConstant), QUuid(), {userDefined});
    // The unit has to be set before AddSingleValueSource takes the source away. Without a
    // repository side the unit is skipped, and the constant is still created.
    if (ZData::IRepositorySource* side = ZDataSourceKinds::RepositorySide(source.get()))
        side->SetCustomUnit(unitName, false, 0);
    return AddSingleValueSource(std::move(source), name, value);
}

ZDataToken ZRepositorySourceMaker::CreateExperimentalConstant(const QString& name, const ZDataValue& value,
                                                              bool userDefined)
{
    return AddSingleValueSource(ZDataSourceFactory::CreateSource(ToCode(DataSourceType::ExperimentalConstant),
                                                                 QUuid(), {userDefined}),
                                name, value);
}

ZDataToken ZRepositorySourceMaker::CreateUserEnteredDataWithId(const QString& name, int dataType, bool flag,
                                                               const QUuid& euid)
{
    // The second setting is the storage, fixed at 2 here; CreateUserEnteredData passes the
    // caller's storage in that place and adds a fourth entry.
    return FinishNewSource(
        ZDataSourceFactory::CreateSource(ToCode(DataSourceType::UserEntered), euid, {dataType, 2, flag}),
        name);
}

ZDataToken ZRepositorySourceMaker::CreateUserEnteredData(const QString& name, int dataType, int storage,
                                                         bool flag)
{
    return FinishNewSource(ZDataSourceFactory::CreateSource(ToCode(DataSourceType::UserEntered), QUuid(),
                                                            {dataType, storage, flag, 1}),
                           name);
}

ZDataToken ZRepositorySourceMaker::CreateClockTimer(bool flag1, bool flag2, const QString& nameFormat)
{
    std::unique_ptr<IDataSource> source =
        ZDataSourceFactory::CreateSource(ToCode(DataSourceType::ClockTimer), QUuid(), {flag1, flag2});
    // Checked before counting, so a failed build uses up no number: if the count stands at 2 and a
    // build fails, the next timer made is still 3.
    if (!source)
        return ZDataToken::DefaultToken();
    ++g_clockTimersMade;
    // The format is copied because replace changes the string in place. With a count of 3, "Timer
    // %1" becomes "Timer 3"; a format without "%1" is used as it is, so such timers share a name.
    return FinishNewSource(
        std::move(source),
        QString(nameFormat).replace(QStringLiteral("%1"), QString::number(g_clockTimersMade)));
}

ZDataToken ZRepositorySourceMaker::CreateConfigurableMeasurement(const QString& name,
                                                                 const QVariantList& tenSettings, bool flag)
{
    // The caller's list is const, so a copy is extended. The flag must come last: after ten
    // settings it lands at index 10.
    QVariantList settings = tenSettings;
    settings.append(flag);
    return FinishNewSource(
        ZDataSourceFactory::CreateSource(ToCode(DataSourceType::Configurable), QUuid(), settings), name);
}

ZDataToken ZRepositorySourceMaker::CreateSnapshotMeasurement(int kind, const QString& name,
                                                             const QVariantList& fiveSettings, bool flag)
{
    QVariantList settings{kind};
    // Appending a list to a list adds its elements one by one rather than nesting it, so five
    // settings give seven entries in all: kind, the five, then the flag.
    settings.append(fiveSettings);
    settings.append(flag);
    return FinishNewSource(
        ZDataSourceFactory::CreateSource(ToCode(DataSourceType::Snapshot), QUuid(), settings), name);
}

ZDataToken ZRepositorySourceMaker::CreateVideoAnalysisMeasurement(int kind, const QString& name,
                                                                  const QVariant& setting, bool flag,
                                                                  const QVariant& setting1,
                                                                  const QVariant& setting2)
{
    // The settings order differs from the parameter order: the plain setting goes last, after
    // setting1 and setting2.
    return FinishNewSource(ZDataSourceFactory::CreateSource(ToCode(DataSourceType::VideoAnalysis), QUuid(),
                                                            {kind, flag, setting1, setting2, setting}),
                           name);
}

ZData::IIndependentMeasurement*
ZRepositorySourceMaker::CreateIndependentMeasurement(int kind, ZData::IDataBundle* bundle)
{
    // The bundle travels as an untyped pointer without ownership. Whoever reads it must cast it
    // back to IDataBundle*, the exact type it was stored from.
    const QVariant owner = QVariant::fromValue(static_cast<void*>(bundle));
    // Gives the EUID of the built-in column that the new one is tied to, or a null EUID when that
    // column is not set.
    const auto followed = [this](ZRepositorySourceList::BuiltIn which) {
        IDataSource* source = m_sources.GetBuiltIn(which);
        return source ? source->GetEUID() : QUuid();
    };
    std::unique_ptr<IDataSource> source;
    switch (kind) {
    case 1:
        source = ZDataSourceFactory::CreateSource(
            ToCode(DataSourceType::Time), QUuid(),
            {false, false, owner, followed(ZRepositorySourceList::MasterTime)});
        break;
    // Shares the Time type with kind 1; only the first setting and the built-in column it follows
    // differ.
    case 2:
        source = ZDataSourceFactory::CreateSource(
            ToCode(DataSourceType::Time), QUuid(),
            {true, false, owner, followed(ZRepositorySourceList::MasterDateTime)});
        break;
    case 3:
        source = ZDataSourceFactory::CreateSource(ToCode(DataSourceType::Index), QUuid());
        break;
    case 4:
        source = ZDataSourceFactory::CreateSource(ToCode(DataSourceType::Wavelength), QUuid(),
                                                  {owner, followed(ZRepositorySourceList::Wavelength)});
        break;
    default:
        return nullptr;
    }
    // This is a second view of the same object, not an owner. Moving the unique_ptr leaves the
    // object where it is, so the pointer can still be returned after the append, and stays valid
    // as long as the source lives.
    auto* independent = dynamic_cast<ZData::IIndependentMeasurement*>(source.get());
    if (!independent)
        return nullptr;
    // Index and wavelength columns are reset before they join the list; the two time kinds are
    // handed over as built.
    if (kind == 3 || kind == 4)
        independent->ResetIndependent();
    m_adders.append(std::move(source), false);
    return independent;
}

ZDataToken ZRepositorySourceMaker::CreateVirtualSensorMeasurement(IDataSource* realMeasurement,
                                                                  const QString& name)
{
    ZData::ISensorMeasurement* real = ZDataSourceKinds::Sensor(realMeasurement);
    if (!real)
        return ZDataToken::DefaultToken();
    std::unique_ptr<IDataSource> source = ZDataSourceFactory::CreateSource(
        ToCode(DataSourceType::SensorMeasurement), QUuid(), {realMeasurement->GetEUID()});
    ZData::ISensorMeasurement* created = ZDataSourceKinds::Sensor(source.get());
    if (!created)
        return ZDataToken::DefaultToken();
    // The hardware is attached before the source is added, so the repository never receives a
    // virtual sensor without it.
    created->AttachHardwareOf(*real);
    const QUuid euid = source->GetEUID();
    ZDataToken token = FinishNewSource(std::move(source), name);
    // The relation is recorded on the real sensor only after the new source has been handed over,
    // using the EUID copied before the move.
    if (ZData::IRepositorySource* side = ZDataSourceKinds::RepositorySide(realMeasurement))
        side->AddRelationship(0, 2, euid);
    return token;
}

std::unique_ptr<IDataSource> ZRepositorySourceMaker::CreateCalculation(const QString& name, const QUuid& euid)
{
    // The caller chooses the EUID and must add the result itself; neither callback runs.
    return NewNamedSource(ToCode(DataSourceType::Calculation), name, euid);
}

std::unique_ptr<IDataSource> ZRepositorySourceMaker::CreateImmediateCalculation(const QString& name,
                                                                                const QUuid& euid)
{
    return NewNamedSource(ToCode(DataSourceType::ImmediateCalculation), name, euid);
}

std::unique_ptr<IDataSource>
ZRepositorySourceMaker::CreateModelRangeMeasurement(const QString& name, double begin, double end, int steps)
{
    return NewNamedSource(ToCode(DataSourceType::ModelRange), name, QUuid(), {begin, end, steps});
}

std::unique_ptr<IDataSource> ZRepositorySourceMaker::CreateVideoSource(const QString& name)
{
    return NewNamedSource(ToCode(DataSourceType::Video), name, QUuid());
}
