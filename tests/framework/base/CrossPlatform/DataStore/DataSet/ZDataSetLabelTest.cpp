/*
 * Checks how a data set label answers for its name and its symbol. A name comes either from the
 * label's own text or, for the calibration-run group, from a pattern shared by the whole process.
 * Because that pattern is static state, the tests that change it run on a fixture that puts it
 * back. The symbol tests go from no symbol, through creation on request, to replacement.
 */
#include "DataStore/DataSet/ZDataSetLabel.h"
#include "DataStore/DataSet/ZDataSetOwnerLink.h"
#include "Foundation/Process/ZDataSymbol.h"
#include "fakes/FakeDataSetContainer.h"

#include <gtest/gtest.h>

namespace {

// Keeps the process-wide calibration-run pattern as it found it.
class DataSetLabelTest : public ::testing::Test
{
protected:
    void TearDown() override { ZDataSetLabel::SetCalibrationRunName(m_pattern); }

    // Read while the fixture is constructed, so before the test body can change the pattern;
    // GoogleTest builds a new fixture for each test.
    const QString m_pattern = ZDataSetLabel::GetCalibrationRunName();
};

struct CalibrationNameCase
{
    const char* pattern;
    const char* name;
};

class LabelCalibrationName : public DataSetLabelTest,
                             public ::testing::WithParamInterface<CalibrationNameCase>
{
};

// Only the first "%1" is the group number: a second one, another
// placeholder or a bare '%' of a translated text stays as written.
TEST_P(LabelCalibrationName, PatternTakesTheGroupNumberOnlyAtItsFirstPlaceholder)
{
    ZDataSetLabel::SetCalibrationRunName(QString::fromUtf8(GetParam().pattern));
    ZDataSetLabel label;
    label.SetOwnName(QStringLiteral("own"));
    // A plain QString::arg would replace both placeholders and turn "%1 of %1" into "7 of 7".
    EXPECT_EQ(label.GetName(ZDataSetLabel::CalibrationRunGroup, 7), QString::fromUtf8(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Patterns, LabelCalibrationName,
                         ::testing::Values(CalibrationNameCase{"Calibration %1", "Calibration 7"},
                                           CalibrationNameCase{"%1 of %1", "7 of %1"},
                                           CalibrationNameCase{"100% %2 %1", "100% %2 7"},
                                           CalibrationNameCase{"No number", "No number"}));

TEST_F(DataSetLabelTest, OwnNameChangesOnlyWhenItDiffersAndServesOtherGroups)
{
    ZDataSetLabel label;
    EXPECT_TRUE(label.SetName(0xFFF, 0, QStringLiteral("Speed")));
    EXPECT_FALSE(label.SetName(0xFFF, 0, QStringLiteral("Speed")));
    EXPECT_EQ(label.GetName(0xFFF, 3), QStringLiteral("Speed"));
    EXPECT_EQ(label.GetOwnName(), QStringLiteral("Speed"));
    ZDataSetLabel::SetCalibrationRunName(QStringLiteral("Cal %1"));
    // The label still owns "Speed", but for this group the pattern wins.
    EXPECT_EQ(label.GetName(ZDataSetLabel::CalibrationRunGroup, 2), QStringLiteral("Cal 2"));
}

TEST_F(DataSetLabelTest, SymbolIsMadeOnceInThePreferredColourAndChangesOnlyWhenDifferent)
{
    FakeDataSetContainer owner;
    owner.usePreferredColor = true;
    owner.preferredColor = 0x00AB12;
    ZDataSetOwnerLink link(&owner);
    ZDataSetLabel label;
    // Must come before GetSymbol, which creates the symbol; peeking leaves it absent.
    EXPECT_EQ(label.PeekSymbol(), nullptr);
    ZDataSymbol* symbol = label.GetSymbol(link);
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->GetColor(), 0x00AB12u);
    EXPECT_EQ(label.GetSymbol(link), symbol);

    ZDataSymbol same = *symbol;
    EXPECT_FALSE(label.SetSymbol(same));
    ZDataSymbol other = *symbol;
    other.SetColor(0x0000FF);
    EXPECT_TRUE(label.SetSymbol(other));
    EXPECT_EQ(label.PeekSymbol()->GetColor(), 0x0000FFu);

    // With no symbol yet, setting one counts as a change and needs no owner link.
    ZDataSetLabel fresh;
    EXPECT_TRUE(fresh.SetSymbol(other));
    ASSERT_NE(fresh.PeekSymbol(), nullptr);
    EXPECT_TRUE(*fresh.PeekSymbol() == other);
}

} // namespace
