/*
 * Answers a data set's metadata queries from four public fields and a set of constants. A test
 * writes the fields directly and the matching getters read them on each call, so a change shows at
 * the next query, with no event raised. The setters are empty: a name, start time or symbol handed
 * in is dropped.
 */
#pragma once

#include "DataStore/DataSet/IDataInfo.h"

#include <atomic>

// A data set's description with settable live states and data group; every
// other query gives a neutral answer.
class FakeDataInfo : public ZData::IDataInfo
{
public:
    // Atomic, so a test can flip the two states while another thread polls them. The group and id
    // below are plain fields; set them before a second thread reads the object.
    std::atomic<bool> live{false};
    std::atomic<bool> growing{false};
    int32_t group = 1;
    // A fresh id per instance keeps two fakes distinct without any set-up; overwrite it when a
    // test needs a known one.
    QUuid id = QUuid::createUuid();

    QUuid GetDataSetID() const override { return id; }
    QString GetName() const override { return QString(); }
    void SetName(const QString&) override {}
    void SetStartTime(const QDateTime&) override {}
    QDateTime GetStartTime() const override { return QDateTime(); }
    QDateTime GetStopTime() const override { return QDateTime(); }
    bool IsReadOnly() const override { return false; }
    bool IsRunDataSet() const override { return true; }
    // Null even though HasData answers true, so code under test must not reach for samples through
    // this object.
    ZData::IDataRead* GetDataRead() override { return nullptr; }
    quint32 GetSymbolColor() override { return 0; }
    void SetSymbol(const ZDataSymbol&) override {}
    ZDataSymbol* GetSymbol() override { return nullptr; }
    int32_t GetIndependentVariableType() const override { return 1; }
    bool HasUniformIndependentSpacing() const override { return false; }
    bool IsEditable() const override { return false; }
    double GetIndependentSpacing() const override { return 0.0; }
    bool IsDependentStrictlyIncreasing() const override { return false; }
    bool HasUniformDependentSpacing() const override { return false; }
    double GetDependentSpacing() const override { return 0.0; }
    bool IsLive() const override { return live.load(); }
    bool IsGrowing() const override { return growing.load(); }
    bool IsReplayActive() const override { return false; }
    int32_t GetDataGroup() const override { return group; }
    uint32_t GetDataGroupNumber() const override { return 1; }
    uint64_t GetCollectionCounter() const override { return 0; }
    bool HasData() const override { return true; }
    bool HasExcludedData() const override { return false; }
    bool HasExcludedDataIn(uint32_t, uint32_t) const override { return false; }
    // True for whatever range is passed, even a reversed one, as the bounds are not looked at.
    bool HasIncludedDataIn(uint32_t, uint32_t) const override { return true; }
    int32_t GetSamplingMode() const override { return 0; }
    bool IndependentHasOffset() const override { return false; }
    bool DependentHasOffset() const override { return false; }
    double GetIndependentOffset() const override { return 0.0; }
    double GetDependentOffset() const override { return 0.0; }
};
