#pragma once

#include <QString>
#include <cstdint>

class ZDataSet;

// Reads the typed values of a user-entered data set as the user wrote them:
// finds the first value that is no number in the current language (the text
// entry) while noting the most decimals any number shows, and rewrites the
// decimal separator of numbers saved in another language. A search reads
// under one hold of the data set's read lock; any thread that owns the data set.
class ZUserDataTextScan
{
public:
    static constexpr int NoEntry = -1;

    // The decimal separators a document may name.
    static bool IsDecimalSeparator(const QString& text);

    explicit ZUserDataTextScan(const ZDataSet& dataSet) : m_dataSet(dataSet) {}

    // The index of the first text entry among [first, last] (clipped to the
    // data set), or NoEntry. Empty values are skipped.
    int FindTextEntry(uint32_t first, uint32_t last);
    int FindTextEntry() { return FindTextEntry(0, UINT32_MAX); }

    // The most decimals a number read so far showed.
    int GetDecimalsSeen() const { return m_decimals; }
    // Whether any non-empty value was read.
    bool HasReadValues() const { return m_readValues; }
    // Whether a search found the data set holding samples (of any kind).
    bool HasSeenSamples() const { return m_heldSamples; }

    // Rewrites old to current in every value that shows old once, does not
    // show current, and reads as a number once rewritten; other values stay
    // as typed. The decimals of rewritten values count as seen. Answers the
    // number of values rewritten.
    static int ReplaceDecimalSeparator(ZDataSet& dataSet, const QString& oldSeparator,
                                       const QString& newSeparator, int& decimals);

private:
    const ZDataSet& m_dataSet;
    int m_decimals = 0;
    bool m_readValues = false;
    bool m_heldSamples = false;
};
