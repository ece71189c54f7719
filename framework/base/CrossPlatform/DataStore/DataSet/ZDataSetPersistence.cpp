/*
 * Translates a data set's attributes, symbol, segments and statistics to and from XML elements.
 * The attribute form and the short form share the symbol helpers and the group number parser, so a
 * change to what is written needs the matching change in what is read. Save writes the attribute
 * form and then the segments, while loading is split: LoadAttributes, LoadSegments and
 * LoadStatistics each look up their own parts of the element and do not depend on each other. No
 * state is kept between calls.
 */
#include "DataStore/DataSet/ZDataSetPersistence.h"

#include "DataStore/DataSet/ZDataSegment.h"
#include "DataStore/DataSet/ZDataSegmentList.h"
#include "DataStore/DataSet/ZDataStats.h"
#include "DataStore/Storage/IDataStorage.h"
#include "DataStore/Storage/ZDataStorageFactory.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "Foundation/Xml/ZXmlHelpers.h"

#include <QDebug>
#include <QDomElement>

namespace {

const QString kSegmentElement = QStringLiteral("DataSegmentElement");
const QString kSymbolElement = QStringLiteral("DataSymbol");

QString BoolText(bool value)
{
    return value ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

bool TextIsTrue(const QString& text)
{
    // The match is case-sensitive: "true" and an empty text both read as false. "1" is accepted
    // although BoolText writes only the two words.
    return text == QLatin1String("TRUE") || text == QLatin1String("1");
}

// A flag the element may lack: it keeps its value then.
void ReadFlag(const QDomElement& element, const QString& name, bool& value)
{
    // Only absence keeps the old value. An attribute that is present with any other text, even an
    // empty one, sets the flag to false.
    if (element.hasAttribute(name))
        value = TextIsTrue(element.attribute(name));
}

void SaveSymbol(ZDataSymbol* symbol, QDomElement& element)
{
    QDomElement child = CreateChildElement(element, kSymbolElement);
    if (symbol)
        symbol->Save(child);
}

void LoadSymbol(const QDomElement& element, std::unique_ptr<ZDataSymbol>& symbol)
{
    const QDomElement child = element.firstChildElement(kSymbolElement);
    // A data set without a symbol is saved with an empty element: read back,
    // it stays without one instead of taking the palette's next colour.
    if (child.isNull() || (!child.hasAttributes() && !child.hasChildNodes()))
        return;
    // A symbol passed in is loaded in place, so pointers to it stay valid; the early return above
    // leaves it untouched.
    if (!symbol)
        symbol = std::make_unique<ZDataSymbol>();
    symbol->Load(child);
}

uint32_t ReadGroupNumber(const QDomElement& element)
{
    bool ok = false;
    // Parsed as unsigned, so 3000000000 survives here while ReadInt would give 0. "-1" and
    // 4294967296 do not fit and become 0.
    const uint32_t number = element.attribute(QStringLiteral("DataGroupNumber")).toUInt(&ok, 10);
    return ok ? number : 0;
}

int32_t ReadInt(const QDomElement& element, const QString& name)
{
    bool ok = false;
    // A missing attribute yields an empty string, which fails to convert like malformed text, so
    // callers cannot tell either from a stored 0.
    const int32_t value = element.attribute(name).toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

void ZDataSetPersistence::SaveAttributes(const Attributes& attributes, ZDataSymbol* symbol,
                                         QDomElement& element)
{
    element.setAttribute(QStringLiteral("Name"), attributes.name);
    element.setAttribute(QStringLiteral("DataSetIndVarType"),
                         QString::number(attributes.independentVariableType));
    element.setAttribute(QStringLiteral("DataSetID"), attributes.dataSetId.toString());
    element.setAttribute(QStringLiteral("DataGroupNumber"), QString::number(attributes.dataGroupNumber));
    element.setAttribute(QStringLiteral("DataGroup"), QString::number(attributes.dataGroup));
    element.setAttribute(QStringLiteral("DataSetReadOnly"), BoolText(attributes.readOnly));
    WriteDoubleAttribute(element, QStringLiteral("ZeroOffsetValue"), attributes.zeroOffsetValue);
    element.setAttribute(QStringLiteral("DataHasBeenDeleted"), BoolText(attributes.dataHasBeenDeleted));
    SaveSymbol(symbol, element);
}

void ZDataSetPersistence::LoadAttributes(const QDomElement& element, Attributes& attributes,
                                         std::unique_ptr<ZDataSymbol>& symbol)
{
    attributes.name = element.attribute(QStringLiteral("Name"));
    attributes.independentVariableType = ReadInt(element, QStringLiteral("DataSetIndVarType"));
    // Text that is not a UUID gives a null QUuid and no error; LoadAttributes has no return value
    // to report it.
    attributes.dataSetId = QUuid(element.attribute(QStringLiteral("DataSetID")));
    attributes.dataGroupNumber = ReadGroupNumber(element);
    attributes.dataGroup = ReadInt(element, QStringLiteral("DataGroup"));
    ReadFlag(element, QStringLiteral("DataSetReadOnly"), attributes.readOnly);
    // The test keeps the held offset for an element without the attribute, whatever
    // ReadDoubleAttribute does with a missing one.
    if (element.hasAttribute(QStringLiteral("ZeroOffsetValue")))
        ReadDoubleAttribute(element, QStringLiteral("ZeroOffsetValue"), attributes.zeroOffsetValue);
    ReadFlag(element, QStringLiteral("DataHasBeenDeleted"), attributes.dataHasBeenDeleted);
    LoadSymbol(element, symbol);
}

void ZDataSetPersistence::SaveShort(uint32_t dataGroupNumber, ZDataSymbol* symbol, QDomElement& element)
{
    // Same attribute and child names as in the attribute form, so LoadShort can read an element
    // written by SaveAttributes too.
    element.setAttribute(QStringLiteral("DataGroupNumber"), QString::number(dataGroupNumber));
    SaveSymbol(symbol, element);
}

void ZDataSetPersistence::LoadShort(const QDomElement& element, uint32_t& dataGroupNumber,
                                    std::unique_ptr<ZDataSymbol>& symbol)
{
    dataGroupNumber = ReadGroupNumber(element);
    LoadSymbol(element, symbol);
}

void ZDataSetPersistence::Save(const Attributes& attributes, ZDataSymbol* symbol,
                               const ZDataSegmentList& segments, QDomElement& element)
{
    SaveAttributes(attributes, symbol, element);
    for (const auto& segment : segments) {
        QDomElement child = CreateChildElement(element, kSegmentElement);
        segment->Save(child);
    }
}

ZDataSetPersistence::Segments ZDataSetPersistence::LoadSegments(const QDomElement& element,
                                                                std::unique_ptr<ZDataSegment> spare)
{
    Segments segments;
    // Stepping by element name passes over the symbol and other children between segments.
    for (QDomElement child = element.firstChildElement(kSegmentElement); !child.isNull();
         child = child.nextSiblingElement(kSegmentElement)) {
        auto segment = std::make_unique<ZDataSegment>();
        // The stores are checked even after a successful load, because callers rely on both
        // columns being there. With three saved segments and a bad second one, the first and third
        // are returned in that order.
        if (!segment->LoadStores(child) || !segment->GetDependentStorage() ||
            !segment->GetIndependentStorage()) {
            qWarning().noquote() << QStringLiteral(
                "ZDataSet: a saved segment could not be loaded and is left out");
            continue;
        }
        segments.push_back(std::move(segment));
    }
    // spare was handed over by the caller, so it is destroyed when this returns without using it.
    if (!segments.empty())
        return segments;
    // Reached both when no segment was saved and when every saved one was left out; either way the
    // result holds exactly one segment.
    if (spare && spare->GetDependentStorage() && spare->GetIndependentStorage()) {
        // Emptied before it is handed back, so samples from before the load do not pass for loaded
        // ones.
        spare->ClearStorage();
        segments.push_back(std::move(spare));
    } else {
        segments.push_back(std::make_unique<ZDataSegment>(
            ZDataStorageFactory::CreateDataCache(ZDataStorageFactory::StringKind, 10, 1e-9, false, false),
            ZDataStorageFactory::CreateDataCache(ZDataStorageFactory::StringKind, 10, 1e-9, false, false)));
    }
    return segments;
}

std::unique_ptr<ZDataStats> ZDataSetPersistence::LoadStatistics(const QDomElement& element)
{
    // Null tells the caller that no statistics were saved; a child that is present but empty still
    // gives an object.
    const QDomElement statistics = element.firstChildElement(QStringLiteral("Statistics"));
    if (statistics.isNull())
        return nullptr;
    auto loaded = std::make_unique<ZDataStats>();
    loaded->Load(statistics);
    return loaded;
}
