/*
 * Checks which source flags, check flags and status a set of columns yields, from the parsed text
 * down to the summary. A text is parsed against five fake columns, a semantic check walks the tree
 * and collects its column references and bound transforms, and the column analysis reduces those
 * two lists to one summary.
 */
#include "Calculator/Checks/CalcColumnAnalysis.h"

#include "Calculator/Checks/CalcSemanticCheck.h"
#include "framework/base/CrossPlatform/Calculator/CalcParserFixture.h"

#include <gtest/gtest.h>

using namespace calctest;

// Columns of every kind; two with several runs, one that follows the current run.
class ColumnAnalysisFixture : public ParserFixture
{
public:
    ColumnAnalysisFixture()
    {
        scopes.AddSource("[Position]", CalcSymbolKind::SensorColumn);
        scopes.AddSource("[Time]", CalcSymbolKind::TimeColumn);
        FakeCalcNameScopes::Source table;
        table.runCount = 2;
        scopes.AddSource("[Table]", CalcSymbolKind::UserEnteredColumn, table);
        table.runCount = 3;
        scopes.AddSource("[Other]", CalcSymbolKind::OtherColumn, table);
        FakeCalcNameScopes::Source model;
        model.seriesFlags = 3;
        scopes.AddSource("[Model]", CalcSymbolKind::ModelRangeColumn, model);
    }
    // The summary of the columns the check of the text collected.
    CalcColumnSummary Analyse(const QByteArray& text)
    {
        auto* root = const_cast<CalcNode*>(ParseText(text));
        // A fatal assertion cannot be used in a function that returns a value, so a null root is
        // only reported here and the run goes on.
        EXPECT_NE(root, nullptr) << text.constData();
        CalcSemanticCheck check(&scopes);
        check.Check(root);
        return CalcColumnAnalysis(&scopes).Analyse(check.GetMeasurements(), check.GetBoundTransforms());
    }
};

TEST(CalcColumnAnalysis, EachKindOfColumnLeavesItsSourceFlags)
{
    // Each kind of column adds its own bits, and 0x10 joins them once two different sources are
    // read: [Position] + [Time] gives 0x03 | 0x05 | 0x10 = 0x17, while [Table] + [Table] stays at
    // 0x81. [Other] with its three runs conflicts with [Table] and with [Position], but [Table]
    // and [Position] go together.
    const struct
    {
        const char* text;
        quint32 sourceFlags; // the low byte
        quint32 flags;       // all of them set
        qint32 status;
    } cases[] = {
        {"2 * 3", 0x00, 0, 0},
        {"[Position] * 2", 0x03, CalcCheckFlags::CurrentRun, 0},
        {"[Position] + [Time]", 0x03 | 0x05 | 0x10, CalcCheckFlags::CurrentRun, 0},
        {"[Table] + [Table]", 0x81, 0, 0},
        {"[Model] * 2", 0x09, CalcCheckFlags::ContinuousRange | CalcCheckFlags::UnboundedRange, 0},
        {"[Table] + [Other]", 0x81 | 0x01 | 0x10, 0, CalcStatus::SeveralRunColumnsMixed},
        {"[Position] + [Other]", 0x03 | 0x01 | 0x10, CalcCheckFlags::CurrentRun,
         CalcStatus::SeveralRunColumnsMixed},
        {"[Position] + [Table]", 0x03 | 0x81 | 0x10, CalcCheckFlags::CurrentRun, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ColumnAnalysisFixture fixture;
        const CalcColumnSummary summary = fixture.Analyse(c.text);
        EXPECT_EQ(summary.sourceFlags & 0xFFu, c.sourceFlags);
        // Only the listed flags are required; a row with 0 here accepts whatever flags come back.
        EXPECT_EQ(summary.flags & c.flags, c.flags);
        EXPECT_EQ(summary.status, c.status);
    }
}

TEST(CalcColumnAnalysis, NothingReadMeansNothingSaid)
{
    const CalcColumnSummary summary =
        CalcColumnAnalysis(nullptr).Analyse(CalcPointerList<CalcNode>(), CalcPointerList<CalcNode>());
    EXPECT_EQ(summary.sourceFlags, 0u);
    EXPECT_EQ(summary.flags, 0u) << "no reference: not every data group selected";
    EXPECT_EQ(summary.status, 0);
}
