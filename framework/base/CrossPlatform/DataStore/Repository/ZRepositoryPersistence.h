#pragma once

class QDomElement;
class ZDataRepository;
class ZPredefinedConstants;
class ZRepositorySourceList;

// Saves the repository into its "DataRepository" element and loads it back:
// the selections, the built-in columns under their own element names, every
// persistent live source as a "DataSource" element, and the run parameters.
// A document's predefined constants take the place of the experiment's.
// GUI thread.
class ZRepositoryPersistence
{
public:
    ZRepositoryPersistence(ZDataRepository& repository, const ZRepositorySourceList& sources,
                           ZPredefinedConstants& constants);
    ZRepositoryPersistence(const ZRepositoryPersistence&) = delete;
    ZRepositoryPersistence& operator=(const ZRepositoryPersistence&) = delete;

    void Save(QDomElement& element) const;
    void Load(const QDomElement& element);

private:
    void SaveDataSources(QDomElement& element) const;
    void OpenDataSources(const QDomElement& element);
    // Whether the "DataSource" element names the EUID of a live column (logged).
    bool IsRepeated(const QDomElement& child) const;
    // Begins (begin) or ends loading on the independent built-in columns.
    void LoadIndependents(bool begin) const;

    ZDataRepository& m_repository;
    const ZRepositorySourceList& m_sources;
    ZPredefinedConstants& m_constants;
};
