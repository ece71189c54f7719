/*
 * Builds a tree of text nodes through the sink's AddNode, whose returned handle serves as the
 * parent of the nodes added below it. Dump writes the bundle, then each input, then follows
 * GetUpstreamAdapter from that input until it gives null. DescribeAdapter turns an adapter's type
 * code into a text and a style, with a plain fallback text where a cast or a lookup fails. Nothing
 * is stored between calls, and the bundles are only read.
 */
#include "DataBundles/ZBundleDump.h"

#include "DataAdapters/ZAdapterOffset.h"
#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "DataAdapters/ZQuickCalcAdapter.h"
#include "DataAdapters/ZSmoothAdapter.h"
#include "DataAdapters/ZUnitConverterAdapter.h"
#include "DataBundles/IBundleDumpSink.h"
#include "DataBundles/ZDataBundle.h"
#include "DataBundles/ZDataInput.h"
#include "DataBundles/ZFrameAdapter.h"
#include "DataSources/Access/ZDataSetAdapter.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/DataSet/ZDataSet.h"
#include "DataStore/Values/ZUnitRegistry.h"

#include <QLocale>

namespace {

// Gives the hexadecimal digits alone; the callers' format strings supply the "0x" in front.
QString Address(const void* pointer)
{
    return QString::number(quintptr(pointer), 16);
}

QString SourceName(const ZData::IDataSource& source)
{
    return source.GetDisplayName(source.GetNamingConvention(), 0);
}

QString UnitTag(ZData::UnitType unit)
{
    return ZUnitRegistry::Lookup(unit).tag;
}

QString OffsetText(double offset)
{
    // The C locale keeps the decimal sign a dot whatever the user's settings are. The shortest
    // form gives just the digits needed to read the same double back, so 0.1 becomes "+0.1".
    if (offset >= 0.0)
        return QStringLiteral("+") + QLocale::c().toString(offset, 'g', QLocale::FloatingPointShortest);
    return QStringLiteral("+") + QLocale::c().toString(offset, 'g', 6);
}

} // namespace

QString ZBundleDump::AlignmentModeName(uint32_t mode)
{
    switch (mode) {
    case 1:
        return QStringLiteral("Index");
    case 2:
        return QStringLiteral("Time_Interleaved");
    case 3:
        return QStringLiteral("Time_Interpolated");
    default:
        return QStringLiteral("Undefined");
    }
}

QString ZBundleDump::DescribeAdapter(const ZDataAdapter& adapter, const ZDataInput& input, int& style)
{
    const int type = adapter.GetAdapterType();
    // Style 7 holds for a type that no case below handles; the default case returns an empty text
    // along with it.
    style = 7;
    switch (type) {
    case 1000: {
        style = 2;
        const auto* dataSetAdapter = dynamic_cast<const ZDataSetAdapter*>(&adapter);
        const ZDataSet* dataSet = dataSetAdapter ? dataSetAdapter->GetDataSet() : nullptr;
        if (!dataSet)
            return QStringLiteral("DS%1").arg(input.GetInputIndex());
        // The measurement may also be a data source, which only the cast can tell. A null
        // measurement makes the cast null as well, and the data set's own name is used then.
        const ZData::IDataSource* source = dynamic_cast<const ZData::IDataSource*>(dataSet->GetMeasurement());
        if (!source)
            return dataSet->GetName();
        // Name and address go in through a single two-argument arg call, so a name that itself
        // contains "%2" is not filled in by mistake. The further lines give the start of the id
        // with the group and its number, then the adapter's count.
        return QStringLiteral("%1 (0x%2)").arg(SourceName(*source), Address(dataSet)) +
               QStringLiteral("\n%1/%2:%3")
                   .arg(dataSet->GetDataSetID().toString().left(10))
                   .arg(dataSet->GetDataGroup())
                   .arg(dataSet->GetDataGroupNumber()) +
               QStringLiteral("\n%1").arg(adapter.GetDataCount());
    }
    case 1001:
        style = 1;
        return QStringLiteral("Const%1").arg(input.GetInputIndex());
    case 1002:
        style = 3;
        return QStringLiteral("sel");
    case 1003: {
        style = 6;
        const auto* converter = dynamic_cast<const ZUnitConverterAdapter*>(&adapter);
        const QString from = converter ? UnitTag(converter->GetBaseUnit()) : QString();
        const QString to = converter ? UnitTag(converter->GetConverterUnit()) : QString();
        // A failed cast leaves both tags empty, so it ends here too, as does a unit without a tag.
        if (from.isEmpty() || to.isEmpty())
            return QStringLiteral("uc");
        return from + QStringLiteral("->") + to;
    }
    case 1006: {
        style = 4;
        // The order is that of the kinds 1 to 7. The strings are read back with fromUtf8, so the
        // narrow literals have to be compiled as UTF-8.
        static const char* const kinds[] = {"q\u00b2",   "q\u00b3", "\u221a q", "1/q",
                                            "1/q\u00b2", "-q",      "ln(q)"};
        const auto* quick = dynamic_cast<const ZQuickCalcAdapter*>(&adapter);
        const int kind = quick ? quick->GetKind() : 0;
        // The range test protects the array: kind 3 reads entry 2, the root, while kind 0, also
        // used for a failed cast, gives "QC?".
        return kind >= 1 && kind <= 7 ? QString::fromUtf8(kinds[kind - 1]) : QStringLiteral("QC?");
    }
    case 1007:
    case 1012: {
        // Both types show their offset in the same way and differ in style alone. A failed cast
        // counts as offset 0 and reads "+0".
        style = type == 1007 ? 3 : 5;
        const auto* offset = dynamic_cast<const ZAdapterOffset*>(&adapter);
        return OffsetText(offset ? offset->GetOffset() : 0.0);
    }
    case 1008:
        style = 3;
        return QStringLiteral("Start Stop Condition");
    case 1009:
        style = 3;
        return QStringLiteral("Soft Triger");
    case 1010: {
        style = 5;
        // The parameter comes from the filled descriptor, so this case needs no cast to the
        // adapter's own class.
        ZDataAdapterDescriptor descriptor;
        adapter.GetDescriptor(descriptor);
        return QStringLiteral("smooth(%1)").arg(descriptor.parameter1.toInt());
    }
    case 1011: {
        style = 1;
        const auto* frame = dynamic_cast<const ZFrameAdapter*>(&adapter);
        return frame && frame->IsRelative() ? QStringLiteral("Frame*") : QStringLiteral("Frame.");
    }
    default:
        return QString();
    }
}

int ZBundleDump::Dump(const ZDataBundle& bundle, IBundleDumpSink& sink, int parent, int depth)
{
    const QString text = QStringLiteral("Bundle(0x%1)\nAligned:%2")
                             .arg(Address(&bundle), AlignmentModeName(bundle.GetEffectiveAlignmentMode())) +
                         QStringLiteral("\nlast index=%1").arg(bundle.GetLastAlignedIndex());
    // The handle becomes the parent of every input node and is also what the caller gets back.
    const int node = sink.AddNode(depth, 1, text, parent);
    for (int i = 0; i < bundle.GetInputCount(); ++i) {
        const ZDataInput* input = bundle.GetDataInput(i);
        QString inputText = QStringLiteral("Input %1(0x%2)").arg(input->GetInputIndex()).arg(Address(input));
        if (const ZData::IDataSource* source = input->GetDataSource())
            inputText +=
                QStringLiteral("\n%1\n").arg(SourceName(*source)) + source->GetEUID().toString().left(10);
        // Level and parent move on together for each adapter. With depth 0 the input is at level
        // 1, its first adapter at level 2 under it, and the next at level 3 under that adapter.
        int level = depth + 1;
        int below = sink.AddNode(level, 0, inputText, node);
        for (const ZDataAdapter* adapter = input->GetUpstreamAdapter(); adapter;
             adapter = adapter->GetUpstreamAdapter()) {
            int style = 7;
            const QString adapterText = DescribeAdapter(*adapter, *input, style);
            below = sink.AddNode(++level, style, adapterText, below);
        }
    }
    return node;
}

int ZBundleDump::DumpBundleSet(const std::vector<std::pair<QString, const ZDataBundle*>>& bundles,
                               IBundleDumpSink& sink, int parent, int depth)
{
    const int set = sink.AddNode(depth, 1, QStringLiteral("BundleSet"), parent);
    for (const auto& [label, bundle] : bundles) {
        // The label node is added even for a null bundle, so the entry still shows, without
        // children. With depth 0 the labels are at level 1 and the bundles at level 2.
        const int named = sink.AddNode(depth + 1, 0, label, set);
        if (bundle)
            Dump(*bundle, sink, named, depth + 2);
    }
    return set;
}
