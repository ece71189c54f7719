// The debug dump of a bundle: its node, and each input's adapter chain one
// level deeper per adapter.
#include "DataBundles/ZBundleDump.h"
#include "BundleFixture.h"
#include "DataAdapters/ZDataAdapterDescriptor.h"
#include "DataBundles/IBundleDumpSink.h"
#include "DataBundles/ZDataBundlenD.h"

#include <gtest/gtest.h>

namespace {

// Keeps each node as "depth style parent: text" (the text's line breaks as '|').
class DumpLines : public IBundleDumpSink
{
public:
    // The returned index is the node's position in lines, so the parent number in a later entry
    // points straight at its parent's entry; -1 marks a root.
    int AddNode(int depth, int style, const QString& text, int parent) override
    {
        QString flat = text;
        flat.replace(QLatin1Char('\n'), QLatin1Char('|'));
        lines << QStringLiteral("%1 %2 %3: %4").arg(depth).arg(style).arg(parent).arg(flat);
        return lines.size() - 1;
    }
    QStringList lines;
};

QString Hex(const void* pointer)
{
    return QString::number(quintptr(pointer), 16);
}

TEST_F(BundleTest, TheDumpWalksEachInputsChainUpstreamOneLevelPerAdapter)
{
    TestMeasurementKind* sensor = AddMeasurement();
    const QUuid run = AddRun(sensor, 3, 10);
    ZDataBundlenD bundle(nullptr);
    ASSERT_EQ(bundle.AddInput(repository->MakeToken(sensor->GetEUID(), run)), 0);
    // An empty token still takes an input slot and gets the next index, which gives the dump an
    // input without a chain.
    ASSERT_EQ(bundle.AddInput(ZDataToken()), 1);
    ZDataAdapterDescriptor quick;
    quick.action = ZDataAdapterDescriptor::AddWhenMissing;
    quick.type = 1006;
    quick.rank = 75;
    quick.parameter1 = 7;
    ASSERT_TRUE(bundle.ApplyAdapterDescriptor(0, quick));
    // Applied after the quick calculation yet expected nearer the input, since the chain is
    // ordered by rank (300 before 75) and not by order of application.
    ASSERT_TRUE(bundle.ApplyAdapterDescriptor(0, ZDataAdapterDescriptor::MakeOffsetAdapterDescriptor(-2.5)));
    bundle.FlushAlignment();

    DumpLines sink;
    EXPECT_EQ(bundle.Dump(sink, -1, 0), 0);
    // Seven nodes: the bundle, two inputs and the four chain nodes of input 0. The assertion must
    // stop the test here, as the indexing below relies on it.
    ASSERT_EQ(sink.lines.size(), 7) << sink.lines.join(QLatin1Char('\n')).toStdString();
    // The cast takes the address of the ZDataBundle base, which need not equal that of the derived
    // object.
    EXPECT_EQ(sink.lines[0], QStringLiteral("0 1 -1: Bundle(0x%1)|Aligned:Index|last index=%2")
                                 .arg(Hex(static_cast<const ZDataBundle*>(&bundle)))
                                 .arg(bundle.GetLastAlignedIndex()));
    EXPECT_TRUE(
        sink.lines[1].startsWith(QStringLiteral("1 0 0: Input 0(0x%1)|").arg(Hex(bundle.GetDataInput(0)))));
    EXPECT_TRUE(sink.lines[1].endsWith(sensor->GetEUID().toString().left(10)));
    // The chain from the input up: offset (rank 300), quick calculation (75),
    // unit converter (50), data set.
    EXPECT_EQ(sink.lines[2], QStringLiteral("2 3 1: +-2.5"));
    EXPECT_EQ(sink.lines[3], QStringLiteral("3 4 2: ln(q)"));
    EXPECT_TRUE(sink.lines[4].startsWith(QStringLiteral("4 6 3: "))) << sink.lines[4].toStdString();
    EXPECT_TRUE(sink.lines[5].startsWith(QStringLiteral("5 2 4: ")));
    // Ten characters of a QUuid string are the opening brace, eight hex digits and a hyphen. The 3
    // and 10 are the values given to AddRun.
    EXPECT_TRUE(sink.lines[5].endsWith(QStringLiteral("|%1/1:3|10").arg(run.toString().left(10))))
        << sink.lines[5].toStdString();
    // Depth 1 and parent 0 show the walk returning to the bundle after input 0's chain.
    EXPECT_EQ(sink.lines[6], QStringLiteral("1 0 0: Input 1(0x%1)").arg(Hex(bundle.GetDataInput(1))));

    DumpLines set;
    // The set and the named entry add two levels, so the bundle's own node moves from depth 0 to
    // 2, with entry 1 as parent.
    ZBundleDump::DumpBundleSet({{QStringLiteral("graph"), &bundle}}, set, -1, 0);
    ASSERT_GE(set.lines.size(), 3);
    EXPECT_EQ(set.lines[0], QStringLiteral("0 1 -1: BundleSet"));
    EXPECT_EQ(set.lines[1], QStringLiteral("1 0 0: graph"));
    EXPECT_TRUE(set.lines[2].startsWith(QStringLiteral("2 1 1: Bundle(0x")));
}

} // namespace
