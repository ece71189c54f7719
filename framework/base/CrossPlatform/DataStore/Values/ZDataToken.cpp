#include "DataStore/Values/ZDataToken.h"

#include "DataStore/Values/ZUnitRegistry.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDataStream>
#include <QDomElement>
#include <QMimeData>

namespace {

// Byte forms stay readable across Qt releases: the stream version is pinned.
constexpr int kStreamVersion = QDataStream::Qt_5_9;

int32_t ReadCode(const QDomElement& element, const QString& name)
{
    qint32 value = 0;
    ReadIntAttribute(element, name, value);
    return value;
}

// Accepts any unsigned 32-bit decimal, stored as the same bits.
int32_t ReadUnsignedCode(const QDomElement& element, const QString& name)
{
    bool ok = false;
    const uint value = element.attribute(name).trimmed().toUInt(&ok);
    return ok ? static_cast<int32_t>(value) : 0;
}

// Checks that a clipboard payload holds a qint32, two strings whose stated
// lengths fit in the bytes there, and a qint32, before the stream reads it: a
// cut or forged length must not make the reader allocate for bytes that are
// not there.
bool IsCompleteMimePayload(const QByteArray& bytes)
{
    const auto readU32 = [&bytes](qint64 at) {
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + at;
        return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    };
    qint64 at = 4;
    for (int i = 0; i < 2; ++i) {
        if (bytes.size() - at < 4)
            return false;
        const quint32 length = readU32(at);
        at += 4;
        if (length == 0xFFFFFFFFu)
            continue;
        if (length % 2 != 0 || length > quint64(bytes.size() - at))
            return false;
        at += length;
    }
    return bytes.size() - at >= 4;
}

// The byte forms of a token: source type, the two ids and the unit type, the
// ids as Id (QUuid in the plain form, text on the clipboard).
template <typename Id>
QByteArray WriteTokenBytes(int32_t sourceType, const Id& euid, const Id& dataSetId, ZData::UnitType unitType)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(kStreamVersion);
    stream << qint32(sourceType) << euid << dataSetId << qint32(unitType);
    return bytes;
}

// Replaces the token only when the whole form reads.
template <typename Id> bool ReadTokenBytes(const QByteArray& bytes, ZDataToken& token)
{
    QDataStream stream(bytes);
    stream.setVersion(kStreamVersion);
    qint32 sourceType = 0;
    qint32 unitType = -1;
    Id euid;
    Id dataSetId;
    stream >> sourceType >> euid >> dataSetId >> unitType;
    if (stream.status() != QDataStream::Ok)
        return false;
    token = ZDataToken(QUuid(euid), QUuid(dataSetId), sourceType, unitType);
    return true;
}

} // namespace

ZDataToken::ZDataToken(const QUuid& euid, const QUuid& dataSetId, int32_t sourceType,
                       ZData::UnitType unitType)
    : m_euid(euid), m_dataSetId(dataSetId), m_sourceType(sourceType), m_unitType(unitType)
{
}

ZDataToken::ZDataToken(const QByteArray& bytes)
{
    ReadTokenBytes<QUuid>(bytes, *this);
}

const ZDataToken& ZDataToken::DefaultToken()
{
    static const ZDataToken token;
    return token;
}

bool ZDataToken::operator!=(const ZDataToken& other) const
{
    return m_euid != other.m_euid || m_dataSetId != other.m_dataSetId || m_unitType != other.m_unitType;
}

ZDataToken ZDataToken::SourceOnly() const
{
    return ZDataToken(m_euid, QUuid(), m_sourceType, m_unitType);
}

bool ZDataToken::SetUnit(ZData::UnitType code)
{
    if (code == m_unitType)
        return true;
    if (!ZUnitRegistry::AreConvertible(m_unitType, code))
        return false;
    m_unitType = code;
    return true;
}

QByteArray ZDataToken::ToByteArray() const
{
    return WriteTokenBytes(m_sourceType, m_euid, m_dataSetId, m_unitType);
}

QByteArray ZDataToken::ToMimeBytes() const
{
    return WriteTokenBytes(m_sourceType, m_euid.toString(), m_dataSetId.toString(), m_unitType);
}

void ZDataToken::WriteToMimeData(QMimeData& mime) const
{
    mime.setData(MimeFormat(), ToMimeBytes());
}

bool ZDataToken::ReadFromMimeData(const QMimeData* mime)
{
    if (mime == nullptr)
        return false;
    const QByteArray bytes = mime->data(MimeFormat());
    return IsCompleteMimePayload(bytes) && ReadTokenBytes<QString>(bytes, *this);
}

void ZDataToken::Save(QDomElement& element)
{
    element.setAttribute(QStringLiteral("EUID"), m_euid.toString());
    element.setAttribute(QStringLiteral("TokenDataSetID"), m_dataSetId.toString());
    WriteIntAttribute(element, QStringLiteral("TokenDataSourceType"), static_cast<uint32_t>(m_sourceType));
    WriteIntAttribute(element, QStringLiteral("TokenUnitType"), m_unitType);
}

void ZDataToken::Load(const QDomElement& element)
{
    m_euid = QUuid(element.attribute(QStringLiteral("EUID")));
    m_dataSetId = QUuid(element.attribute(QStringLiteral("TokenDataSetID")));
    m_sourceType = ReadUnsignedCode(element, QStringLiteral("TokenDataSourceType"));
    m_unitType = ReadCode(element, QStringLiteral("TokenUnitType"));
}
