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

// ---- bundles with adapter chains ----

#include "DataAdapters/ZDataAdapter.h"
#include "DataBundles/IBundleDetail.h"
#include "DataBundles/IDataBundle1D.h"

#include <QVector>
#include <functional>
#include <map>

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

// The columns of the tests' bundles, by source EUID.
class FakeSampleColumns
{
public:
    std::shared_ptr<FakeSampleColumn> Get(const QUuid& euid)
    {
        std::shared_ptr<FakeSampleColumn>& column = m_columns[euid];
        if (!column)
            column = std::make_shared<FakeSampleColumn>();
        return column;
    }
    // Appends a block of (time, value) samples to a column; flags 0 make real values.
    void Push(const QUuid& euid, const std::vector<std::pair<double, double>>& block, uint32_t flags = 0)
    {
        std::vector<FakeSampleColumn::Sample> samples;
        for (const auto& sample : block) {
            ZDataValue value(sample.second);
            if (flags != 0)
                value.SetFlags(flags);
            samples.push_back({sample.first, value});
        }
        Get(euid)->Append(samples);
    }

private:
    std::map<QUuid, std::shared_ptr<FakeSampleColumn>> m_columns;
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

// A bundle of any number of inputs, each a chain from a FakeColumnAdapter to
// a FakeBundleInput, bound by token to the column of the token's source: the
// trigger bundle the frame control follows. What the repository and its owners tell it is
// written to the shared log; the adapters given to it are its own.
class FakeChainBundle : public ZData::IDataBundle1D, public IBundleDetail
{
public:
    FakeChainBundle(const QUuid& euid, std::shared_ptr<QStringList> log, FakeSampleColumns& columns,
                    int inputs, std::function<ZData::IDataSource*(const QUuid&)> lookup)
        : m_euid(euid), m_log(std::move(log)), m_columns(columns), m_lookup(std::move(lookup))
    {
        for (int i = 0; i < inputs; ++i) {
            m_chains.push_back(std::make_unique<Chain>());
            m_chains.back()->input.SetUpstreamAdapter(&m_chains.back()->source);
        }
    }
    ~FakeChainBundle() override
    {
        // Followers take their adapters out while the chains stand.
        IBundleDetail::Deleted.Raise(*this);
        for (auto& chain : m_chains) {
            for (auto& adapter : chain->adapters)
                adapter->RemoveFromChain();
        }
        m_log->append(QStringLiteral("bundle destroyed"));
    }

    // IDataBundle
    QUuid GetEUID() const override { return m_euid; }
    void Retire() override
    {
        retired = true;
        m_log->append(QStringLiteral("bundle retired"));
    }
    void ReplaceSource(const QUuid& oldEuid, const QUuid& newEuid, bool) override
    {
        m_log->append(QStringLiteral("replace ") + oldEuid.toString() + QStringLiteral(" ") +
                      newEuid.toString());
    }
    void SetDetached(bool) override {}

    // IDataBundle1D
    void Start() override { m_log->append(QStringLiteral("bundle started")); }
    void SetRecordingFlag(bool on) override { m_log->append(QStringLiteral("recording flag %1").arg(on)); }
    void SetInputToken(int input, const ZDataToken& token) override
    {
        if (input < 0 || input >= static_cast<int>(m_chains.size()))
            return;
        m_chains[input]->euid = token.GetEUID();
        m_chains[input]->source.Bind(m_columns.Get(token.GetEUID()));
        m_log->append(QStringLiteral("input %1 token %2").arg(input).arg(token.GetEUID().toString()));
    }
    void AddInputAdapter(int input, std::unique_ptr<ZDataAdapter> adapter) override
    {
        if (input < 0 || input >= static_cast<int>(m_chains.size()) || !adapter)
            return;
        m_chains[input]->input.AddUpstreamAdapter(adapter.get());
        m_chains[input]->adapters.push_back(std::move(adapter));
    }
    ZData::IDataSource* GetInputDataSource(int input) const override
    {
        if (input < 0 || input >= static_cast<int>(m_chains.size()) || !m_lookup)
            return nullptr;
        return m_lookup(m_chains[input]->euid);
    }
    uint32_t GetValueCount() const override
    {
        return m_chains.empty() ? 0 : m_chains[0]->input.GetDataCount();
    }
    ZData::DataError ReadValueRange(uint32_t start, uint32_t& count,
                                    QVector<ZDataValue>& values) const override
    {
        return m_chains.empty() ? ZData::DataError::NoDataConnection
                                : m_chains[0]->input.GetDataAtIndices(start, count, values);
    }
    ZData::DataError ReadLastValue(ZStringValue&) const override
    {
        return ZData::DataError::InvalidOperation;
    }
    ZData::DataError ReadLastValueAt(ZDataValue& value) const override
    {
        const uint32_t count = GetValueCount();
        return count == 0 ? ZData::DataError::NoDataConnection
                          : m_chains[0]->input.GetDataAtIndex(count - 1, value);
    }
    void SetInputOffset(int, double) override { m_log->append(QStringLiteral("offset set")); }

    // IBundleDetail
    QUuid GetBundleId() const override { return m_euid; }
    int GetInputCount() const override { return static_cast<int>(m_chains.size()); }
    ZDataAdapter* GetInput(int index) const override
    {
        return index >= 0 && index < static_cast<int>(m_chains.size()) ? &m_chains[index]->input : nullptr;
    }
    double GetReferenceSamplePeriod() override { return samplePeriod; }
    void SetBurstMode(int mode) override
    {
        burstMode = mode;
        m_log->append(QStringLiteral("burst mode %1").arg(mode));
    }

    FakeBundleInput& Input(int index) { return m_chains[index]->input; }
    FakeColumnAdapter& Source(int index) { return m_chains[index]->source; }
    // The source EUID an input is bound to.
    QUuid BoundTo(int index) const { return m_chains[index]->euid; }
    // The chain of an input from the top, as adapter type codes.
    QList<int> ChainTypes(int index) const
    {
        QList<int> types;
        for (ZDataAdapter* a = m_chains[index]->input.FindChainEnd(true); a; a = a->GetDownstreamAdapter())
            types.append(a->GetAdapterType());
        return types;
    }
    void ResetAlignment(double period)
    {
        samplePeriod = period;
        ZAlignmentResetEventArgs args(period);
        AlignmentReset.Raise(*this, args);
    }

    double samplePeriod = 1.0;
    int burstMode = 0;
    bool retired = false;

private:
    struct Chain
    {
        FakeColumnAdapter source;
        FakeBundleInput input;
        QUuid euid;
        std::vector<std::unique_ptr<ZDataAdapter>> adapters;
    };

    QUuid m_euid;
    std::shared_ptr<QStringList> m_log;
    FakeSampleColumns& m_columns;
    std::function<ZData::IDataSource*(const QUuid&)> m_lookup;
    std::vector<std::unique_ptr<Chain>> m_chains;
};
