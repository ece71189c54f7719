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
