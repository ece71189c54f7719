#pragma once

#include "DataBundles/IDataBundle1D.h"
#include "DataStore/Repository/ZDataBundleFactory.h"

// A one-input bundle whose latest value and source a test sets directly, for
// the displays that watch one column. Counts the reads of the latest value.
class FakeMeterBundle : public ZData::IDataBundle1D
{
public:
    QUuid GetEUID() const override { return m_euid; }
    void Retire() override { retired = true; }
    void ReplaceSource(const QUuid&, const QUuid&, bool) override {}
    void SetDetached(bool) override {}
    void Start() override {}
    void SetRecordingFlag(bool) override {}
    void SetInputToken(int, const ZDataToken& newToken) override { token = newToken; }
    void AddInputAdapter(int, std::unique_ptr<ZDataAdapter>) override {}
    ZData::IDataSource* GetInputDataSource(int) const override { return source; }
    void SetGenericTokenMode(int mode) override { genericTokenMode = mode; }
    void SetInputMode(int mode) override { inputMode = mode; }
    void ResetInputMode(int) override { inputMode = 0; }
    void Hold() override { held = true; }
    void SetInputStatisticsEnabled(int, bool enabled) override { statisticsEnabled = enabled; }
    void RequestInputStatistics(int) override { ++statisticsRequests; }
    uint32_t GetValueCount() const override { return hasValue ? 1 : 0; }
    ZData::DataError ReadValueRange(uint32_t, uint32_t& count, QVector<ZDataValue>&) const override
    {
        count = 0;
        return ZData::DataError::InvalidIndex;
    }
    ZData::DataError ReadLastValue(ZStringValue& value) const override
    {
        ++reads;
        if (!hasValue)
            return ZData::DataError::InvalidIndex;
        value = latest;
        return ZData::DataError::NoError;
    }
    ZData::DataError ReadLastValueAt(ZDataValue&) const override
    {
        return ZData::DataError::InvalidOperation;
    }
    void SetInputOffset(int, double) override {}
    void CompletePendingData() override {}
    void FindNearestPoint(double, double, double, double, bool) override {}
    void StopNearestPointSearch() override {}

    // The latest value as text with its flags word.
    void SetLatest(const QString& text, uint32_t attributes = 0)
    {
        latest = ZStringValue(text);
        latest.SetFlags(latest.GetFlags() | attributes);
        hasValue = true;
    }

    QUuid m_euid = QUuid::createUuid();
    ZStringValue latest;
    // The last token the display gave its input.
    ZDataToken token;
    bool hasValue = false;
    bool retired = false;
    // What the display set up and asked of the bundle.
    int genericTokenMode = 1;
    int inputMode = 3;
    bool held = false;
    bool statisticsEnabled = false;
    int statisticsRequests = 0;
    mutable int reads = 0;
    ZData::IDataSource* source = nullptr;
};

// Makes the repository's one-input bundles FakeMeterBundles while it lives;
// the last one made is `last`.
class ScopedFakeMeterBundles
{
public:
    ScopedFakeMeterBundles()
    {
        ZDataBundleFactory::Register(ZDataBundleFactory::Bundle1D, [this](ZData::IDataBundleOwner*) {
            auto bundle = std::make_unique<FakeMeterBundle>();
            last = bundle.get();
            return std::unique_ptr<ZData::IDataBundle>(std::move(bundle));
        });
    }
    ~ScopedFakeMeterBundles() { ZDataBundleFactory::Unregister(ZDataBundleFactory::Bundle1D); }
    ScopedFakeMeterBundles(const ScopedFakeMeterBundles&) = delete;
    ScopedFakeMeterBundles& operator=(const ScopedFakeMeterBundles&) = delete;

    FakeMeterBundle* last = nullptr;
};
