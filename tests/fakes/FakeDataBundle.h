#pragma once

#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Contracts/IDataBundleOwner.h"
#include "DataStore/Repository/ZDataBundleFactory.h"

#include <QStringList>
#include <memory>

// A bundle that records what the repository tells it in a shared log.
class FakeDataBundle : public ZData::IDataBundle
{
public:
    FakeDataBundle(const QUuid& euid, std::shared_ptr<QStringList> log) : m_euid(euid), m_log(std::move(log))
    {
    }
    ~FakeDataBundle() override { m_log->append(QStringLiteral("bundle destroyed")); }

    QUuid GetEUID() const override { return m_euid; }
    void Retire() override { m_log->append(QStringLiteral("bundle retired")); }
    void ReplaceSource(const QUuid& oldEuid, const QUuid& newEuid, bool) override
    {
        m_log->append(QStringLiteral("replace ") + oldEuid.toString() + QStringLiteral(" ") +
                      newEuid.toString());
    }
    void SetDetached(bool detached) override { m_detached = detached; }

    QUuid m_euid;
    std::shared_ptr<QStringList> m_log;
    bool m_detached = false;
};

// Registers a creator of FakeDataBundle for one kind while it lives. The
// bundles get the EUIDs listed in `nextEuids` first, then new ones.
class ScopedFakeBundleKind
{
public:
    explicit ScopedFakeBundleKind(ZDataBundleFactory::Kind kind) : m_kind(kind)
    {
        ZDataBundleFactory::Register(kind, [this](ZData::IDataBundleOwner*) {
            const QUuid euid = nextEuids.isEmpty() ? QUuid::createUuid() : nextEuids.takeFirst();
            return std::unique_ptr<ZData::IDataBundle>(std::make_unique<FakeDataBundle>(euid, m_log));
        });
    }
    ~ScopedFakeBundleKind() { ZDataBundleFactory::Unregister(m_kind); }
    ScopedFakeBundleKind(const ScopedFakeBundleKind&) = delete;
    ScopedFakeBundleKind& operator=(const ScopedFakeBundleKind&) = delete;

    // Shared with the bundles, which may outlive this registration.
    std::shared_ptr<QStringList> m_log = std::make_shared<QStringList>();
    QStringList& log = *m_log;
    QList<QUuid> nextEuids;

private:
    ZDataBundleFactory::Kind m_kind;
};

// ---- adapter chains over columns a test writes ----

#include "DataAdapters/ZDataAdapter.h"

#include <QVector>

// The samples of one column as a test writes them: each a value (with its
// flags word as given) and a time stamp. Append raises Appended with the
// range of the new samples, as a data set does.
class FakeSampleColumn
{
public:
    struct Sample
    {
        double time;
        ZDataValue value;
    };

    // Appends a block; an empty block is a change without samples (first
    // index past the end, last index -1).
    void Append(const std::vector<Sample>& block)
    {
        const uint32_t first = static_cast<uint32_t>(samples.size());
        samples.insert(samples.end(), block.begin(), block.end());
        const uint32_t last = block.empty() ? 0xFFFFFFFFu : static_cast<uint32_t>(samples.size() - 1);
        ZData::ZDataChangedEventArgs args(first, last, ZData::DataChangeType::Appended);
        Appended.Raise(*this, args);
    }
    // Raises a change with any range and kind, over the samples there are.
    void RaiseChange(uint32_t first, uint32_t last, ZData::DataChangeType kind)
    {
        ZData::ZDataChangedEventArgs args(first, last, kind);
        Appended.Raise(*this, args);
    }

    std::vector<Sample> samples;
    ZEvent<FakeSampleColumn&, ZData::ZDataChangedEventArgs&> Appended;
};

// The top of a test chain: reads one FakeSampleColumn (dependent values and
// time stamps) and relays its changes down the chain.
class FakeColumnAdapter : public ZDataAdapter
{
public:
    FakeColumnAdapter() : ZDataAdapter(0) {}
    ~FakeColumnAdapter() override { Bind(nullptr); }

    void Bind(std::shared_ptr<FakeSampleColumn> column)
    {
        if (m_column)
            m_column->Appended.RemoveHandler(MakeDelegate(this, &FakeColumnAdapter::OnAppended));
        m_column = std::move(column);
        if (m_column)
            m_column->Appended.AddHandler(MakeDelegate(this, &FakeColumnAdapter::OnAppended));
    }

    ZDataAdapter* Clone() const override { return nullptr; }
    int GetAdapterType() const override { return 1000; }
    void GetDescriptor(ZDataAdapterDescriptor&) const override {}
    bool IsRemovable() const override { return false; }
    // Nothing is placed above the source.
    void AddUpstreamAdapter(ZDataAdapter*) override {}

    uint32_t GetDataCount() const override
    {
        return m_column ? static_cast<uint32_t>(m_column->samples.size()) : 0;
    }
    ZData::DataError GetDataAtIndex(uint32_t index, ZDataValue& value) const override
    {
        if (index >= GetDataCount())
            return ZData::DataError::InvalidIndex;
        value = m_column->samples[index].value;
        return ZData::DataError::NoError;
    }
    ZData::DataError GetLastData(ZDataValue& value) const override
    {
        const uint32_t count = GetDataCount();
        return count == 0 ? ZData::DataError::InvalidIndex : GetDataAtIndex(count - 1, value);
    }
    ZData::DataError GetDataAtIndices(uint32_t first, uint32_t& count,
                                      QVector<ZDataValue>& values) const override
    {
        ++blockReads;
        const uint32_t total = GetDataCount();
        if (first >= total) {
            values.clear();
            return ZData::DataError::InvalidIndex;
        }
        count = std::min(count, total - first);
        values.resize(static_cast<int>(count));
        ZDataValue* out = values.data();
        const FakeSampleColumn::Sample* in = m_column->samples.data() + first;
        for (uint32_t i = 0; i < count; ++i)
            out[i] = in[i].value;
        return ZData::DataError::NoError;
    }
    ZData::DataError GetIndependentAtIndex(uint32_t index, ZDataValue& value) const override
    {
        if (index >= GetDataCount())
            return ZData::DataError::InvalidIndex;
        value = ZDataValue(m_column->samples[index].time);
        return ZData::DataError::NoError;
    }
    // The first time at or above x (roundUp), else the last at or below it;
    // 0xFFFFFFFF for none.
    uint32_t FindIndependentIndex(const ZDataValue& x, bool roundUp, bool) const override
    {
        const double key = x.ToDouble();
        const uint32_t total = GetDataCount();
        if (roundUp) {
            for (uint32_t i = 0; i < total; ++i) {
                if (m_column->samples[i].time >= key - 1e-9)
                    return i;
            }
            return 0xFFFFFFFFu;
        }
        for (uint32_t i = total; i-- > 0;) {
            if (m_column->samples[i].time <= key + 1e-9)
                return i;
        }
        return 0xFFFFFFFFu;
    }

    mutable int blockReads = 0;

private:
    void OnAppended(FakeSampleColumn&, ZData::ZDataChangedEventArgs& args) { RaiseDataChanged(*this, args); }

    std::shared_ptr<FakeSampleColumn> m_column;
};

// The bottom of a test chain: counts the changes that reach it.
class FakeBundleInput : public ZDataAdapter
{
public:
    // The bundle input sits at the bottom of every chain.
    static constexpr uint32_t InputRank = 2147483647u;

    FakeBundleInput() : ZDataAdapter(InputRank) {}
    ZDataAdapter* Clone() const override { return nullptr; }
    int GetAdapterType() const override { return 1004; }
    void GetDescriptor(ZDataAdapterDescriptor&) const override {}
    bool IsRemovable() const override { return false; }
    void AddDownstreamAdapter(ZDataAdapter*) override {}
    void RaiseDataChanged(ZData::IDataRead& sender, ZData::ZDataChangedEventArgs& args) override
    {
        changesSeen.append(qMakePair(args.GetFirstIndex(), args.GetLastIndex()));
        ZDataAdapter::RaiseDataChanged(sender, args);
    }

    QList<QPair<uint32_t, uint32_t>> changesSeen;
};
