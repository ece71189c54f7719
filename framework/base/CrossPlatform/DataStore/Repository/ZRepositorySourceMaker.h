#pragma once

#include "DataStore/Values/ZDataToken.h"

#include <QString>
#include <QUuid>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

class ZDataValue;
class ZRepositorySourceList;

namespace ZData {
class IDataBundle;
class IDataSource;
class IIndependentMeasurement;
} // namespace ZData

// Makes the sources the repository is asked for, one operation a kind:
// constants, user-entered data, clock timers, configurable, snapshot, video
// analysis and virtual sensor measurements, a bundle's own independent
// columns, and the calculations, model ranges and video sources that their
// owners add themselves. Each is built by the source factory with the
// settings of its kind and named; the ones the repository keeps are handed
// to it through the two adders the maker was made with (a user's new source,
// or one appended with or without the added event). The built-in columns
// come from the repository's source list. GUI thread.
class ZRepositorySourceMaker
{
public:
    struct Adders
    {
        // Adds a new source of the user's as the repository's AddDataSource does.
        std::function<void(std::unique_ptr<ZData::IDataSource>)> addNew;
        // Appends a source to the list, raising the added event when asked.
        std::function<void(std::unique_ptr<ZData::IDataSource>, bool)> append;
    };

    ZRepositorySourceMaker(const ZRepositorySourceList& sources, Adders adders);
    ZRepositorySourceMaker(const ZRepositorySourceMaker&) = delete;
    ZRepositorySourceMaker& operator=(const ZRepositorySourceMaker&) = delete;

    // Every operation that answers a token answers the default token when
    // no source was made.
    ZDataToken CreateExperimentalConstantWithUnit(const QString& name, const ZDataValue& value,
                                                  bool userDefined, const QString& unitName);
    ZDataToken CreateExperimentalConstant(const QString& name, const ZDataValue& value, bool userDefined);
    ZDataToken CreateUserEnteredDataWithId(const QString& name, int dataType, bool flag, const QUuid& euid);
    ZDataToken CreateUserEnteredData(const QString& name, int dataType, int storage, bool flag);
    // Named by the format with "%1" standing for a process-wide count of the
    // clock timers made so far, this one included.
    ZDataToken CreateClockTimer(bool flag1, bool flag2, const QString& nameFormat);
    ZDataToken CreateConfigurableMeasurement(const QString& name, const QVariantList& tenSettings, bool flag);
    ZDataToken CreateSnapshotMeasurement(int kind, const QString& name, const QVariantList& fiveSettings,
                                         bool flag);
    ZDataToken CreateVideoAnalysisMeasurement(int kind, const QString& name, const QVariant& setting,
                                              bool flag, const QVariant& setting1, const QVariant& setting2);
    // A sensor column that reads the hardware of a real one, which lists it
    // as a relation.
    ZDataToken CreateVirtualSensorMeasurement(ZData::IDataSource* realMeasurement, const QString& name);
    // A bundle's own independent column (1 time, 2 date and time, 3 index,
    // 4 wavelength), appended without the added event; null for other kinds.
    ZData::IIndependentMeasurement* CreateIndependentMeasurement(int kind, ZData::IDataBundle* bundle);

    // A single-value source made elsewhere (a predefined constant), named
    // and given its value, appended with the added event.
    ZDataToken AddSingleValueSource(std::unique_ptr<ZData::IDataSource> source, const QString& name,
                                    const ZDataValue& value);

    // Sources their owners add themselves: made and named, not added.
    std::unique_ptr<ZData::IDataSource> CreateCalculation(const QString& name, const QUuid& euid);
    std::unique_ptr<ZData::IDataSource> CreateImmediateCalculation(const QString& name, const QUuid& euid);
    std::unique_ptr<ZData::IDataSource> CreateModelRangeMeasurement(const QString& name, double begin,
                                                                    double end, int steps);
    std::unique_ptr<ZData::IDataSource> CreateVideoSource(const QString& name);

private:
    // A new source, not yet added, with the name set; null when none is built.
    static std::unique_ptr<ZData::IDataSource>
    NewNamedSource(int32_t type, const QString& name, const QUuid& euid, const QVariantList& settings = {});
    ZDataToken FinishNewSource(std::unique_ptr<ZData::IDataSource> source, const QString& name);

    const ZRepositorySourceList& m_sources;
    Adders m_adders;
};
