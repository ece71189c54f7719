#pragma once

#include <QString>
#include <QUuid>

class ZDataRepository;
class ZRepositorySourceList;

namespace ZData {
class IDataSource;
}

// The names of the repository's live sources: look-ups by kind of name
// (IRepository::NameKind), the naming conventions, and the qualifiers that
// tell sensor columns apart where their names or symbols would read alike.
// Qualifiers stay as they are while the repository stops. GUI thread.
class ZRepositoryNames
{
public:
    ZRepositoryNames(const ZDataRepository& repository, const ZRepositorySourceList& sources);

    ZData::IDataSource* FindSourceByName(const QString& name, int nameKind) const;
    bool IsNameInUse(const QString& name, int nameKind) const;
    // Whether another source than the given one uses the name, composed with
    // the given source's prefix when it builds its names so; long names of
    // sensor columns count only for another sensor column.
    bool IsNameInUseByOthers(const QString& name, int nameKind, const QUuid& sourceId) const;
    static QString GetNameByConvention(const ZData::IDataSource& source);

    // A sensor column is qualified by its sensor's name where a column of
    // another sensor has its generic type, or another source its long name.
    void UpdateSensorQualifiers();
    // ... and by its symbol where a column of another sensor has its symbol.
    void UpdateSymbolQualifiers();
    // Both, sensor names first.
    void UpdateQualifiers();
    // A source other than a sensor column releases or claims its long name:
    // the sensor columns using it are qualified again.
    void OnSourceNameReleased(ZData::IDataSource& source);
    void OnSourceNameClaimed(ZData::IDataSource& source);
    void OnSourceRenamed(ZData::IDataSource& source, const QString& oldName, const QString& newName);
    // A source leaves (release) or rejoins the live sources: both
    // qualifiers again for a sensor column, its long name for another source.
    void ReleaseNameOf(ZData::IDataSource& source);
    void ClaimNameOf(ZData::IDataSource& source);

private:
    // Sets the sensor-name qualifier of the live sensor columns that use the
    // name: true when forced, else true only when more than one uses it.
    void SetSensorQualifierWhereUsed(const QString& name, bool forceTrue);

    const ZDataRepository& m_repository;
    const ZRepositorySourceList& m_sources;
};
