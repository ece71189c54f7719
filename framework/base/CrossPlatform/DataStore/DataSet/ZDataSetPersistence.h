#pragma once

#include <QString>
#include <QUuid>
#include <cstdint>
#include <memory>
#include <vector>

class QDomElement;
class ZDataSegment;
class ZDataSegmentList;
class ZDataStats;
class ZDataSymbol;

// The saved forms of a data set in a document, apart from its transaction
// records (ZDataSetTransactionList saves those): the attribute form (what
// names the data set, its flags and its symbol), the short form (group number
// and symbol) and the full form (the attribute form and every segment with
// its stores). Element and attribute names are those of existing documents.
class ZDataSetPersistence
{
public:
    using Segments = std::vector<std::unique_ptr<ZDataSegment>>;

    // What the attribute form holds besides the symbol.
    struct Attributes
    {
        QString name;
        int32_t independentVariableType = 0;
        QUuid dataSetId;
        uint32_t dataGroupNumber = 0;
        int32_t dataGroup = 0;
        bool readOnly = true;
        double zeroOffsetValue = 0.0;
        bool dataHasBeenDeleted = false;
    };

    // The attributes and a "DataSymbol" child, empty without a symbol.
    static void SaveAttributes(const Attributes& attributes, ZDataSymbol* symbol, QDomElement& element);
    // Name, variable type, id, group number and group read as 0 or empty when
    // missing or malformed; the read-only flag, the zero offset and the
    // deletion flag keep the values they held unless the element has them.
    // A "DataSymbol" child is loaded into symbol, made when there is none.
    static void LoadAttributes(const QDomElement& element, Attributes& attributes,
                               std::unique_ptr<ZDataSymbol>& symbol);
    static void SaveShort(uint32_t dataGroupNumber, ZDataSymbol* symbol, QDomElement& element);
    static void LoadShort(const QDomElement& element, uint32_t& dataGroupNumber,
                          std::unique_ptr<ZDataSymbol>& symbol);

    // The full form: the attribute form and one "DataSegmentElement" child
    // per segment, in list order.
    static void Save(const Attributes& attributes, ZDataSymbol* symbol, const ZDataSegmentList& segments,
                     QDomElement& element);
    // The segments of the full form, not placed yet. A segment that does not
    // come back whole is left out (with a warning): it would break the pairing
    // of the two columns. Without any, the one segment is spare emptied, or,
    // when spare lacks a store, a new segment of two empty text stores.
    static Segments LoadSegments(const QDomElement& element, std::unique_ptr<ZDataSegment> spare);
    // The "Statistics" child the element carries; null without one.
    static std::unique_ptr<ZDataStats> LoadStatistics(const QDomElement& element);
};
