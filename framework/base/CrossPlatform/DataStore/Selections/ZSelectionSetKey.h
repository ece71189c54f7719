#pragma once

#include "DataStore/Values/ZDataToken.h"
#include "Foundation/Xml/ISavable.h"

#include <QString>

#include <cstddef>

// The identity of a selection set: the column's token, of which only the
// source EUID and the data-set id count (two tokens that differ only in source
// type or unit address the same set). Saved as the attribute
// "SelectionDataToken" of the set's element.
class ZSelectionSetKey : public ISavable
{
public:
    ZSelectionSetKey() = default;
    explicit ZSelectionSetKey(const ZDataToken& token) : m_token(token) {}
    ZSelectionSetKey(const ZSelectionSetKey&) = default;
    ZSelectionSetKey& operator=(const ZSelectionSetKey&) = default;
    ~ZSelectionSetKey() override = default;

    const ZDataToken& GetToken() const { return m_token; }

    bool operator==(const ZSelectionSetKey& other) const;
    bool operator!=(const ZSelectionSetKey& other) const { return !(*this == other); }
    // Qt's string hash (seed 0) of the braced EUID followed by the braced
    // data-set id.
    uint Hash() const;

    void Save(QDomElement& element) override;
    void Load(const QDomElement& element) override;

    // The Base64 text of a token's byte form, and back; a text that is not
    // valid Base64 or too short gives the default token.
    static QString TokenToText(const ZDataToken& token);
    static ZDataToken TextToToken(const QString& text);
    // The XML attribute that holds a selection's token in its saved form.
    static QString TokenAttribute() { return QStringLiteral("SelectionDataToken"); }

private:
    ZDataToken m_token;
};

uint qHash(const ZSelectionSetKey& key, uint seed = 0);

// For standard containers.
struct ZSelectionSetKeyHash
{
    std::size_t operator()(const ZSelectionSetKey& key) const { return key.Hash(); }
};
