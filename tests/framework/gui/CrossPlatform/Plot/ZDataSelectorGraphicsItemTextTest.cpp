/*
 * Calls ZDataSelectorGraphicsItemText directly to check how a label's text is chosen, renamed and
 * shortened. The object is built on the fixture's label and goes by the label's present settings
 * and binding at each call, so the tests change the label afterwards and simply ask again. The
 * source is passed in as an argument and may be null.
 */
#include "ZDataSelectorTestSupport.h"

#include "Plot/ZDataSelectorGraphicsItemText.h"

namespace {

struct ConventionCase
{
    int convention;
    const char* expected;
};

// Joins the label fixture with a convention, so that each convention runs as a test of its own on
// a fresh fixture.
class SelectorTextConventionTest : public SelectorFixture,
                                   public ::testing::WithParamInterface<ConventionCase>
{
};

} // namespace

TEST_P(SelectorTextConventionTest, EachConventionNamesTheSourceItsOwnWay)
{
    FakeRunMeasurement* column = AddColumn(QStringLiteral("Position"), QStringLiteral("m"));
    column->SetSymbolName(QStringLiteral("x"));
    // The custom text belongs to the label and not to the column, unlike the other names checked
    // here.
    m_label->SetCustomText(QStringLiteral("mine"));
    ZDataSelectorGraphicsItemText text(*m_label);
    EXPECT_EQ(text.NameByConvention(column, GetParam().convention), QString::fromUtf8(GetParam().expected));
    // Without a source the name is empty under every listed convention, even for the custom text,
    // which does not come from the source.
    EXPECT_EQ(text.NameByConvention(nullptr, GetParam().convention), QString());
}

INSTANTIATE_TEST_SUITE_P(Conventions, SelectorTextConventionTest,
                         ::testing::Values(ConventionCase{IDataSelector::ShortName, "Position short"},
                                           ConventionCase{IDataSelector::LongName, "Position"},
                                           ConventionCase{IDataSelector::SymbolName, "x"},
                                           ConventionCase{IDataSelector::MeasurementName, "Position"},
                                           ConventionCase{IDataSelector::CustomText, "mine"}));

using SelectorTextTest = SelectorFixture;

TEST_F(SelectorTextTest, RenamingFollowsTheLabelsConventionAndLeavesGenericNames)
{
    FakeRunMeasurement* column = AddColumn(QStringLiteral("Position"), QStringLiteral("m"));
    ZDataSelectorGraphicsItemText text(*m_label);
    m_label->SetNamingConvention(IDataSelector::ShortName);
    // Rename writes the name that the label's convention shows: the short name changes and the
    // long name stays.
    text.Rename(column, QStringLiteral("Pos"));
    EXPECT_EQ(column->GetShortName(), QStringLiteral("Pos"));
    EXPECT_EQ(column->GetLongName(), QStringLiteral("Position"));
    // A generic name belongs to no single field, so a rename under this convention must leave the
    // column as it was.
    m_label->SetNamingConvention(IDataSelector::GenericName);
    text.Rename(column, QStringLiteral("Other"));
    EXPECT_EQ(column->GetShortName(), QStringLiteral("Pos"));
    EXPECT_EQ(column->GetLongName(), QStringLiteral("Position"));
    // Here the new name goes to the label's custom text and not into the column.
    m_label->SetNamingConvention(IDataSelector::CustomText);
    text.Rename(column, QStringLiteral("Custom"));
    EXPECT_EQ(m_label->GetCustomText(), QStringLiteral("Custom"));
    // A null source stops the rename before the convention matters, so even the custom text is
    // kept.
    text.Rename(nullptr, QStringLiteral("Nobody"));
    EXPECT_EQ(m_label->GetCustomText(), QStringLiteral("Custom"));
}

TEST_F(SelectorTextTest, ComposedTextIsTheCustomTextWithoutASourceAndTheRunsNameOnARunLabel)
{
    ZDataSelectorGraphicsItemText text(*m_label);
    m_label->SetCustomText(QStringLiteral("nothing bound"));
    FakeRunMeasurement* column = AddColumn(QStringLiteral("Position"), QStringLiteral("m"));
    // A column is passed, but the label is bound to nothing, and the missing binding decides.
    EXPECT_EQ(text.Compose(column, true, false), QStringLiteral("nothing bound")) << "no reader yet";

    FakeNamedRun* run = column->AddRun(QStringLiteral("Run 3"));
    m_bundle.inputs[0].dataSetSource = true;
    Bind(0, column, run);
    m_label->SetNamingConvention(IDataSelector::LongName);
    // The channel already has a run, yet the column's name is used until run selection is switched
    // on.
    EXPECT_EQ(text.Compose(column, false, false), QStringLiteral("Position"));
    m_label->SetRunSelectionEnabled(true);
    m_label->SetShowDataSetName(false);
    // The text stays empty here and does not fall back to the column's name.
    EXPECT_EQ(text.Compose(column, true, false), QString()) << "the run's name is not shown";
    m_label->SetShowDataSetName(true);
    EXPECT_EQ(text.Compose(column, true, false), QStringLiteral("Run 3"));
}

TEST_F(SelectorTextTest, ShownTextIsElidedToTheTextItemsRoomOnlyWhenEliding)
{
    FakeRunMeasurement* column =
        AddColumn(QStringLiteral("Annabelle Lee Longfellow Smith - Velocity"), QString());
    Bind(0, column);
    m_label->SetShowUnits(false);
    // Makes the label much narrower than the name, so that eliding has something to cut.
    m_label->resize(120, 24);
    ZDataSelectorGraphicsItemText text(*m_label);
    const QString whole = m_label->GetLabelText();
    ASSERT_TRUE(whole.startsWith(QStringLiteral("Annabelle"))) << whole.toStdString();
    EXPECT_EQ(text.Shown(), whole);
    m_label->SetElideText(true);
    const QString shown = text.Shown();
    EXPECT_NE(shown, whole);
    // The cut falls in the part before the dash, so the measurement at the end stays readable.
    EXPECT_TRUE(shown.endsWith(QStringLiteral(" - Velocity"))) << shown.toStdString();
    // The room is the text item's width less the insets on both sides.
    EXPECT_LE(QFontMetricsF(m_label->font()).horizontalAdvance(shown), 120.0 - 8.0);
}
