/*
 * Reads typed texts sample by sample and judges them as numbers. A search visits a range, stops at
 * the first text that does not parse in the current language, and leaves its findings (most
 * decimals, samples held, values read) in the object, where they add up over searches. The
 * separator rewrite keeps no state and writes to the data set it is given.
 */
#include "DataSources/UserColumns/ZUserDataTextScan.h"

#include "DataStore/DataSet/ZDataSet.h"
#include "Foundation/Numbers/ZNumberText.h"

#include <algorithm>

namespace {

// Empty texts and empty values are not entries.
bool ReadText(const ZDataSet& dataSet, uint32_t index, QString& text)
{
    ZStringValue value;
    if (dataSet.GetStringAtIndex(index, value) != ZData::DataError::NoError)
        return false;
    if (value.GetState() == ZDataValue::Empty)
        return false;
    text = value.Text().trimmed();
    return !text.isEmpty();
}

} // namespace

bool ZUserDataTextScan::IsDecimalSeparator(const QString& text)
{
    return text == QLatin1String(".") || text == QLatin1String(",") || text == QString(QChar(0x066B));
}

int ZUserDataTextScan::FindTextEntry(uint32_t first, uint32_t last)
{
    if (first > last)
        return NoEntry;
    int entry = NoEntry;
    const uint32_t count =
        m_dataSet.VisitStringsAtIndices(first, last, [&](uint32_t index, const ZStringValue& value) {
            if (value.GetState() == ZDataValue::Empty)
                return true;
            const QString text = value.Text().trimmed();
            if (text.isEmpty())
                return true;
            // Set before parsing, so a text entry counts as a read value too.
            m_readValues = true;
            const ParsedNumber number = ParseNumberInCurrentLanguage(text);
            if (number.error) {
                entry = int(index);
                return false;
            }
            m_decimals = std::max(m_decimals, number.fractionDigitCount);
            return true;
        });
    m_heldSamples = m_heldSamples || count != 0;
    return entry;
}

int ZUserDataTextScan::ReplaceDecimalSeparator(ZDataSet& dataSet, const QString& oldSeparator,
                                               const QString& newSeparator, int& decimals)
{
    if (oldSeparator.isEmpty() || newSeparator.isEmpty() || oldSeparator == newSeparator)
        return 0;
    int rewritten = 0;
    const uint32_t count = dataSet.GetDataCount();
    QString text;
    for (uint32_t index = 0; index < count; ++index) {
        // From "," to ".": "1,5" goes on, while "1,234,567" (two separators) and "1.234,5"
        // (already shows the new one) stay as typed.
        if (!ReadText(dataSet, index, text) || text.count(oldSeparator) != 1 || text.contains(newSeparator))
            continue;
        QString replaced = text;
        replaced.replace(oldSeparator, newSeparator);
        // Parsed before anything is stored: "a,b" becomes "a.b", fails here and keeps its comma.
        const ParsedNumber number = ParseNumber(replaced, newSeparator);
        if (number.error)
            continue;
        // The setter takes both halves of a sample, so the independent value is read and written
        // back unchanged.
        ZDataValue independent;
        if (dataSet.GetIndependentAtIndex(index, independent) != ZData::DataError::NoError)
            continue;
        if (dataSet.SetDataAtIndex(index, independent, ZStringValue(replaced)) != ZData::DataError::NoError)
            continue;
        ++rewritten;
        decimals = std::max(decimals, number.fractionDigitCount);
    }
    return rewritten;
}
