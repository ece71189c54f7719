/*
 * Builds the wavelength column and connects it to the data-source factory and to the repository's
 * column calls. The factory creates either a bundle's child, linked to the parent named in the
 * settings, or a column that stands alone. Both get the same stored names, unit and format from
 * one constructor. After that the repository adds and removes whole sources as associations, and
 * the destructor tears down, announces and detaches in that order.
 */
#include "DataSources/Independent/ZWavelengthMeasurement.h"

#include "DataSources/Bases/ZDataAssociation.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Repository/ZDataSourceFactory.h"
#include "DataStore/Values/ZDataToken.h"
#include "Datasheets/ZHWResourceInfo.h"

ZWavelengthMeasurement::ZWavelengthMeasurement(const QUuid& euid, ZWavelengthMeasurement* parent,
                                               void* bundle)
    : Joined(euid, WavelengthKind, true, parent, bundle)
{
    SetDataGroup(1);
    StoreGenericType(91);
    // Without a resource instance the tags themselves serve as names. A child stores these too,
    // rather than copies of its parent's values as the time column does.
    ZHWResourceInfo* info = ZHWResourceInfo::Instance();
    const QString name =
        info ? info->GetMeasurementString(QStringLiteral("Wavelength")) : QStringLiteral("Wavelength");
    SetMeasurementName(name);
    StoreLongName(name);
    StoreShortName(name);
    StoreSymbolName(info ? info->GetSymbolString(QStringLiteral("wavelen")) : QStringLiteral("wavelen"));
    StoreBaseUnit(1288);
    StoreDefaultUnit(1288);
    ZNumberFormatter formatter = ZDataSource::GetNumberFormatter();
    formatter.SetOutputFormatMode(1);
    formatter.SetFixedDecimals(3);
    StoreNumberFormatter(formatter);
    // A child never keeps a parent that is gone: the mirroring getters would
    // reach a destroyed column.
    WatchParentDeletion();
}

// Detaching comes last, so the parent link is still there during the teardown and the
// announcement.
ZWavelengthMeasurement::~ZWavelengthMeasurement()
{
    Teardown();
    AnnounceDestruction();
    DetachFromParent();
}

void ZWavelengthMeasurement::Register()
{
    ZDataSourceFactory::Register(
        1012, [](const ZDataSourceFactory::Args& args) -> std::unique_ptr<ZData::IDataSource> {
            // Setting 0 is the bundle and 1 the parent's id. If the id finds nothing, or a source
            // of another class, the parent is null and the column keeps just its bundle.
            if (args.settings.size() >= 2) {
                void* bundle = args.settings.at(0).value<void*>();
                ZDataRepository* repository = ZDataRepository::Instance();
                auto* parent = repository ? dynamic_cast<ZWavelengthMeasurement*>(
                                                repository->FindDataSource(args.settings.at(1).toUuid()))
                                          : nullptr;
                return std::make_unique<ZWavelengthMeasurement>(args.euid, parent, bundle);
            }
            auto source = std::make_unique<ZWavelengthMeasurement>(args.euid, nullptr, nullptr);
            // The repository's own column: inactive and hidden, never holding data sets.
            if (!args.forLoading) {
                // Skipped when a document is being loaded, so a loaded column keeps the state its
                // constructor gave it.
                source->SetInactive(true);
                source->ZDataSource::SetHidden(true);
            }
            return source;
        });
}

void ZWavelengthMeasurement::RegisterColumn(const ZDataToken& token)
{
    AddAssociation(token.SourceOnly());
}

void ZWavelengthMeasurement::UnregisterColumn(const ZDataToken& token)
{
    // Walking from the end means a removal shifts only entries already visited, so two
    // neighbouring matches are both found. The accuracy is recomputed once, after the last
    // removal.
    for (int i = GetAssociationCount() - 1; i >= 0; --i) {
        ZDataAssociation* association = GetAssociationAt(i);
        if (association->GetSource() && association->GetSource()->GetEUID() == token.GetEUID())
            RemoveAssociationAt(i, false);
    }
    RecomputeDefaultAccuracy();
}
