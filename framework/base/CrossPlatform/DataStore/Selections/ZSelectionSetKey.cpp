/*
 * Identifies a selection set by the EUID and data set id of its token and stores the token as
 * base64 text in an XML attribute.
 */
#include "DataStore/Selections/ZSelectionSetKey.h"

#include "Foundation/Bytes/Base64.h"

#include <QDomElement>
#include <QHash>

bool ZSelectionSetKey::operator==(const ZSelectionSetKey& other) const
{
    return m_token.GetEUID() == other.m_token.GetEUID() &&
           m_token.GetDataSetID() == other.m_token.GetDataSetID();
}

uint ZSelectionSetKey::Hash() const
{
    // Built from the same two ids that equality compares; otherwise equal keys could land in
    // different buckets and a look-up would miss.
    return ::qHash(m_token.GetEUID().toString() + m_token.GetDataSetID().toString(), 0);
}

uint qHash(const ZSelectionSetKey& key, uint seed)
{
    return key.Hash() ^ seed;
}

void ZSelectionSetKey::Save(QDomElement& element)
{
    if (!element.isNull())
        element.setAttribute(TokenAttribute(), TokenToText(m_token));
}

void ZSelectionSetKey::Load(const QDomElement& element)
{
    m_token = TextToToken(element.attribute(TokenAttribute()));
}

QString ZSelectionSetKey::TokenToText(const ZDataToken& token)
{
    return QString::fromLatin1(token.ToByteArray().toBase64());
}

ZDataToken ZSelectionSetKey::TextToToken(const QString& text)
{
    const QByteArray latin = text.trimmed().toLatin1();
    QByteArray bytes;
    // Text that does not decode gives a default token, so Load reports no failure.
    if (!Base64Decode(latin.constData(), latin.size(), bytes))
        return ZDataToken();
    return ZDataToken(bytes);
}
