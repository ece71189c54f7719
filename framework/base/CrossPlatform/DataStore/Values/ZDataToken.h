#pragma once

#include "DataStore/Values/ZUnitType.h"
#include "Foundation/Xml/ISavable.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <cstdint>

class QMimeData;

// Names one column of data (the source's EUID) in one run (the data set id,
// null for the column without a run), with the source type and the unit the
// column is shown in. Saved as XML attributes, as a 40-byte byte form and as
// the clipboard format "ZDataToken".
class ZDataToken : public ISavable
{
public:
    ZDataToken() = default;
    ZDataToken(const QUuid& euid, const QUuid& dataSetId, int32_t sourceType, ZData::UnitType unitType);
    // Reads the byte form; an empty or truncated array gives the default token.
    explicit ZDataToken(const QByteArray& bytes);
    ZDataToken(const ZDataToken&) = default;
    ZDataToken& operator=(const ZDataToken&) = default;
    ~ZDataToken() override = default;

    // The process-wide token holding the default values {null, null, 0, -1}.
    static const ZDataToken& DefaultToken();
    static QString MimeFormat() { return QStringLiteral("ZDataToken"); }

    const QUuid& GetEUID() const { return m_euid; }
    const QUuid& GetDataSetID() const { return m_dataSetId; }
    int32_t GetSourceType() const { return m_sourceType; }
    ZData::UnitType GetUnitType() const { return m_unitType; }
    void SetEUID(const QUuid& euid) { m_euid = euid; }
    void SetDataSetID(const QUuid& id) { m_dataSetId = id; }
    void SetSourceType(int32_t type) { m_sourceType = type; }

    // Different when the EUIDs, data set ids or unit types differ; the source
    // type takes no part.
    bool operator!=(const ZDataToken& other) const;
    bool operator==(const ZDataToken& other) const { return !(*this != other); }

    // This token's column without a run (null data set id).
    ZDataToken SourceOnly() const;
    // Changes the unit when the new one converts from the current one.
    bool SetUnit(ZData::UnitType code);

    // Source type, EUID, data set id and unit type in a data stream: 40 bytes.
    QByteArray ToByteArray() const;
    // The clipboard payload: source type, the two ids as braced texts, unit type.
    QByteArray ToMimeBytes() const;
    void WriteToMimeData(QMimeData& mime) const;
    // False, leaving the token unchanged, when the mime data holds no complete
    // token in the format "ZDataToken".
    bool ReadFromMimeData(const QMimeData* mime);

    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

private:
    QUuid m_euid;
    QUuid m_dataSetId;
    int32_t m_sourceType = 0;
    ZData::UnitType m_unitType = -1;
};
