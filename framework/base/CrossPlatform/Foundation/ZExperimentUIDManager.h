#pragma once

#include "Foundation/ISavable.h"

#include <QUuid>

// The process-wide source of new object identities. It stores nothing in
// documents. Instance() is first called on the GUI thread at start-up;
// CreateUID is safe on any thread afterwards.
class ZExperimentUIDManager : public ISavable
{
public:
    static ZExperimentUIDManager& Instance();

    // A new random identity.
    QUuid CreateUID() const;

    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

private:
    ZExperimentUIDManager() = default;
    ZExperimentUIDManager(const ZExperimentUIDManager&) = delete;
    ZExperimentUIDManager& operator=(const ZExperimentUIDManager&) = delete;
};
