#pragma once

#include "Foundation/Xml/ISavable.h"

#include <QUuid>

#include <functional>

// The process-wide source of new object identities. It stores nothing in
// documents. Instance() is first called on the GUI thread at start-up;
// CreateUID is safe on any thread afterwards.
class ZExperimentUIDManager : public ISavable
{
public:
    static ZExperimentUIDManager& Instance();

    // A new random identity, or the next one of the installed source.
    QUuid CreateUID() const;
    // A source of identities in place of random ones (a build tool that must
    // write the same document every time); an empty function restores the
    // random ones. Set before anything else uses the manager.
    void SetSource(std::function<QUuid()> source);

    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

private:
    ZExperimentUIDManager() = default;
    ZExperimentUIDManager(const ZExperimentUIDManager&) = delete;
    ZExperimentUIDManager& operator=(const ZExperimentUIDManager&) = delete;

    std::function<QUuid()> m_source;
};
