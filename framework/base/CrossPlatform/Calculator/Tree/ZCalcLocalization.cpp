/*
 * Keeps the language id and a map of translated function names that is laid over the built-in
 * function table. ReadFromStrings fills both from the loaded strings; the display name queries
 * then look in the map first and fall back to the table.
 */
#include "Calculator/Tree/ZCalcLocalization.h"

#include "Calculator/Tree/ZCalcFunctionTable.h"
#include "Foundation/Settings/ZResourceManager.h"
#include "Foundation/Settings/ZStringTableFile.h"

namespace {

// A text the string manager hands out for an id it does not hold.
bool IsMissing(const QString& text)
{
    // Without the second test the marker text itself would be stored as a function name.
    return text.isEmpty() || text == QLatin1String(ZResourceManager::kBadResourceId);
}

} // namespace

void ZCalcLocalization::SetFunctionToken(qint32 functionId, const QString& text)
{
    if (text.isEmpty())
        m_names.remove(functionId);
    else
        m_names.insert(functionId, text.toUtf8());
}

QByteArray ZCalcLocalization::GetDisplayName(qint32 functionId) const
{
    const QByteArray localised = GetLocalisedName(functionId);
    if (!localised.isEmpty())
        return localised;
    const char* name = ZCalcFunctionTable::Name(functionId);
    return name ? QByteArray(name) : QByteArray();
}

QByteArray ZCalcLocalization::GetRegisteredName(int index) const
{
    const CalcFunctionRecord* record = ZCalcFunctionTable::RecordAt(index);
    return record ? GetDisplayName(record->id) : QByteArray();
}

void ZCalcLocalization::ReadFromStrings(const ZResourceManager& strings)
{
    const QString primary = strings.GetString(kPrimaryLanguageString);
    const QString sub = strings.GetString(kSubLanguageString);
    if (!IsMissing(primary) && !IsMissing(sub)) {
        // Primary language 9 and sub-language 1 give 9 + 1024 * 1 = 1033. If either string is
        // missing, the earlier id stays.
        m_languageId = quint16(ZStringTableFile::ParseHexadecimal(primary) +
                               1024 * ZStringTableFile::ParseHexadecimal(sub));
    }
    const struct
    {
        qint32 functionId;
        int stringId;
    } names[] = {{21, kAbsString}, {39, kSumString}, {47, kLimitString}};
    for (const auto& entry : names) {
        const QString text = strings.GetString(entry.stringId);
        // A missing string leaves an earlier name of that function in place.
        if (!IsMissing(text))
            SetFunctionToken(entry.functionId, text);
    }
}
