#pragma once

// The calculator's language: the language id under which function names are
// registered, and the localised names that replace table names for some
// function ids (for French, "somme" for sum). Held by the calculation manager;
// the localised names take effect at the next registration of the built-in
// names (ZCalcParser::RegisterBuiltInFunctions).

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtGlobal>

class ZResourceManager;

class ZCalcLocalization
{
public:
    // String ids of the language header and of the function names a language may
    // translate: abs (id 21), sum (39) and limit (47).
    static constexpr int kPrimaryLanguageString = 5000;
    static constexpr int kSubLanguageString = 5001;
    static constexpr int kAbsString = 9011;
    static constexpr int kSumString = 9019;
    static constexpr int kLimitString = 9036;

    // Primary language plus 1024 times the sub-language (1033 for English).
    quint16 GetLanguageId() const { return m_languageId; }
    void SetLanguageId(quint16 languageId) { m_languageId = languageId; }

    // Stores the text as the localised name of the function id, replacing an
    // earlier one; an empty text removes it.
    void SetFunctionToken(qint32 functionId, const QString& text);
    // The localised name of the id; empty when none is set.
    QByteArray GetLocalisedName(qint32 functionId) const { return m_names.value(functionId); }
    // The localised name when one is set, else the table name; empty when the id
    // is not a built-in function.
    QByteArray GetDisplayName(qint32 functionId) const;
    // The name registered for the table index (0-63); empty outside the table.
    QByteArray GetRegisteredName(int index) const;

    // Takes the language id (strings 5000 and 5001, hexadecimal) and the names of
    // abs, sum and limit from the loaded string table.
    void ReadFromStrings(const ZResourceManager& strings);

private:
    quint16 m_languageId = 0;
    QHash<qint32, QByteArray> m_names;
};
