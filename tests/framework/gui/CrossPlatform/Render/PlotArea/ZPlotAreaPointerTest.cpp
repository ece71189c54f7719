#include "Render/PlotArea/ZPlotAreaPointer.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct HoverCase
{
    const char* name;
    int interactionMode;
    bool highlightOnHover;
    bool entered;
    bool highlighted;
};

class ZPlotAreaPointerHoverTest : public ::testing::TestWithParam<HoverCase>
{
};

} // namespace

// The hover highlight shows only while the pointer is over the plot, the
// owner asks for highlights on hover and the plot is not in the passive
// interaction mode; leaving takes it away.
TEST_P(ZPlotAreaPointerHoverTest, HighlightFollowsTheOwnersChoiceAndThePointer)
{
    const HoverCase& c = GetParam();
    RecordingPlotAreaOwner owner;
    owner.interactionMode = c.interactionMode;
    owner.highlightOnHover = c.highlightOnHover;
    TestPlotArea plot(&owner);
    ZPlotAreaPointer pointer(plot);
    EXPECT_FALSE(pointer.ShowsHoverHighlight());
    if (c.entered)
        pointer.hoverEnterEvent();
    EXPECT_EQ(pointer.ShowsHoverHighlight(), c.highlighted);
    pointer.hoverLeaveEvent();
    EXPECT_FALSE(pointer.ShowsHoverHighlight());
}

INSTANTIATE_TEST_SUITE_P(Cases, ZPlotAreaPointerHoverTest,
                         ::testing::Values(HoverCase{"Highlights", 1, true, true, true},
                                           HoverCase{"PassiveMode", 0, true, true, false},
                                           HoverCase{"OwnerSaysNo", 1, false, true, false},
                                           HoverCase{"NotEntered", 1, true, false, false}),
                         [](const ::testing::TestParamInfo<HoverCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ZPlotAreaPointerTest, WithoutAnOwnerNothingHighlights)
{
    TestPlotArea plot(nullptr);
    ZPlotAreaPointer pointer(plot);
    pointer.hoverEnterEvent();
    EXPECT_FALSE(pointer.ShowsHoverHighlight());
}
