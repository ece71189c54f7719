/*
 * Holds one fixed XML document, the workspace an experiment file opens with, and hands it out as a
 * QString. The compiler joins the text from raw string literals: macros supply the parts that
 * occur more than once, and Text() sets them between the parts written out in full. Nothing is
 * computed, parsed or checked at run time, so a wrong quote or an unclosed element shows up only
 * when something reads the finished document. The attribute macros begin with a space and leave
 * their tag open, while the element macros are complete in themselves.
 */
#include "Export/OrreryWorkspaceTemplate.h"

// The number-format attributes every input formatter of the template shares.
#define ORR_FORMATTER                                                                                        \
    R"( SNLowerExponent="-4" EngineeringNotation="3" DodavuzezaNotation="3" Resolution="0")"                 \
    R"( ZLThresholdAllowed="0" RangeUpper="1.797693134862316e+307" SNUpperExponent="7" ZLUpperValue="0")"    \
    R"( ZLLowerValue="-0" SNThresholdAllowed="1" OutputFormatMode="1" SignificantFigures="3")"               \
    R"( RangeLower="-1.797693134862316e+307")"

// Attributes of the ZTwoDimensionDataRenderBasicProperties element, which occurs twice in the
// text: once inside ZPlotArea and once after it, still within LineGraphPlotAreaElement. A change
// here reaches both. Each piece opens with a space because the literals join with nothing between
// them; without it two attributes would run together. The closing bracket of the tag is not part
// of the macro: Text() adds it and then the base colour as a child. XML forbids the same attribute
// name twice in one element, so a value cannot be overridden by repeating it after the macro.
#define ORR_RENDER_PROPERTIES                                                                                  \
    R"( ZTDDRBPUsageName="" ZTDDRBPApplyMasterOpacity="0" ZTDDRBPShowMaximumStatistic="0")"                    \
    R"( ZTDDRBPUseSolidLine="1" ZTDDRBPDataPointSize="4" ZTDDRBPShowAreaUnderCurve="0")"                       \
    R"( ZTDDRBPShowMeanStatistic="1" ZTDDRBPSmoothingPointCount="0" ZTDDRBPUseBlackForConnectingLine="FALSE")" \
    R"( ZTDDRBPShowStandardDeviationStatisticGradient="1" ZTDDRBPActive="1" ZTDDRBPColorChoiceStrategy="2")"   \
    R"( ZTDDRBPShowConnectingLines="1" ZTDDRBPShowMinimumStatistic="0" ZTDDRBPIndependentOffset="0")"          \
    R"( ZTDDRBPShowDependentUncertainty="0" ZTDDRBPShowStandardDeviationStatistic="0")"                        \
    R"( ZTDDRBPFillDescenderOrRectangle="FALSE" ZTDDRBPConnectingLineStyle="0")"                               \
    R"( ZTDDRBPShowSelectedStatistics="0" ZTDDRBPShowDataPoints="1" ZTDDRBPLineStyle="1")"                     \
    R"( ZTDDRBPLineThicknessSetting="1" ZTDDRBPDataSymbolSize="10" ZTDDRBPMasterOpacity="25")"                 \
    R"( ZTDDRBPStatisticsOpacity="1" ZTDDRBPShowRenderer="1" ZTDDRBPShowUncertainty="1")"                      \
    R"( ZTDDRBPShowDataSymbol="1" ZTDDRBPDependentOffset="0" ZTDDRBPShowModeStatistic="0")"                    \
    R"( ZTDDRBPDataPointAppearance="0" ZTDDRBPShowMedianStatistic="0" ZTDDRBPShowIndependentUncertainty="0")"  \
    R"( ZTDDRBPAntialiasedDrawing="1")"

// Attributes of both ZLinearAxis elements, the one directly under ZPlotArea and the one inside
// ZRenderSet. What differs between the two axes, their inputs and their scale values, is written
// out in Text(). Flags come in two spellings, 1 or 0 and TRUE or FALSE, so keep the spelling an
// attribute already has when changing its value. Each line but the last needs its closing
// backslash, or the macro ends early and the rest becomes stray code.
#define ORR_AXIS_ATTRIBUTES                                                                                  \
    R"( BundleBurstMode="0" BundleGenericTokenMode="0" AllInputTrackingMode="3" ZLAShowMinorDivisions="1")"  \
    R"( ZLAShowScaleValues="TRUE" ZLAShowMajorDivisions="1" ZLAScalingLocked="0" ZLAShowCustomName="FALSE")" \
    R"( BundleAlignmentMode="3" ZLATranslationLocked="FALSE")"

// Unlike the attribute macros this one is made of three complete child elements, so it can stand
// only after the axis tag has been closed with its bracket. In both axes it follows the second
// BundleInput and comes before the scale value controller. The colours have A=255: grey 192 for
// the major grid, the lighter grey 240 for the minor grid and black for the scale values.
// ZDataAreaAppearanceSettings has grid colours of its own, the same greys with A=166, which this
// macro does not touch.
#define ORR_AXIS_COLORS                                                                                      \
    R"(<ZLAMajorGridColor G="192" R="192" A="255" B="192"/>)"                                                \
    R"(<ZLAMinorGridColor G="240" R="240" A="255" B="240"/>)"                                                \
    R"(<ZLAScaleValueColor G="0" R="0" A="255" B="0"/>)"

// A whole BundleInput without a measurement: both ids are null GUIDs, both accuracies are zero and
// there is no DataAdapter child. Each axis has two inputs and gives a measurement to just one, the
// first axis to index 0 and the second to index 1; this macro fills the other place. The index
// must be a string literal, because the compiler joins it to its neighbours: ORR_NO_INPUT("1")
// gives BundleIndex="1", while a bare 1 would not compile.
#define ORR_NO_INPUT(index)                                                                                  \
    R"(<BundleInput BundleMeasID="{00000000-0000-0000-0000-000000000000}")"                                  \
    R"( BundleDataSetID="{00000000-0000-0000-0000-000000000000}" BundleIndex=")" index R"(")"                \
    R"( InputDataSetTrackingMode="0" InputUsingDefaultNumberFormat="TRUE" MinAccuracy="0" AccuracyType="0")" \
    R"( MaxAccuracy="0" UsingGlobalDefaultAccuracy="TRUE">)"                                                 \
    R"(<InputNumberFormatter FixedDecimals="2")" ORR_FORMATTER R"(/></BundleInput>)"

// Returns the same text on each call, so a caller that adds to the result changes only its own
// string. Some values inside the text must stay in step. The render set's EUID, which begins with
// ddc126d9, appears again as the LGLDSHDataSourceIdentifier of the legend header, and changing one
// alone would leave the legend naming a source the text does not define. NumberOfNames is 19 for
// the tool bar indexes 0 to 18 and 4 for the statistics indexes 0 to 3, so a new item needs the
// next index and a higher count.
QString OrreryWorkspaceTemplate::Text()
{
    // Several numbers depend on each other. The item's position and size are fractions of the
    // page: 0.0085227 * 1760 = 15 and 0.9829545 * 1760 = 1730, which leaves 15 on the right;
    // downwards 15 + 965 + 15 = 995. A scale's range is maximum minus minimum, stored again as
    // mantissa and exponent: 10.0671 + 1.0671 = 11.1342, or 1.11342 times ten to the power 1. The
    // title is HTML inside an attribute, so its brackets and quotes are escaped, and its line
    // breaks are character references because an XML parser turns raw ones into spaces.
    static const char kText[] =
        R"(<ZenithExperiment><Workspace>)"
        R"(<Workbook PageFormat="0" WorkbookDpiX="96" DefaultDisplayFontSize="1" WorkbookDpiY="96")"
        R"( IsLegacyPageFormat="FALSE" CurrentPage="0">)"
        R"(<WorkbookPage Locked="0" ShowMasterPage="TRUE" PageID="1" Name="Page #1")"
        R"( EUID="{0a059d71-4a0a-4e12-9c87-316dd1348bc8}" SnapToGuides="1" EnableMargins="1" SnapToGrid="1">)"
        R"(<PageSize Width="1760" Height="995"/>)"
        R"(<WorkbookItem ToolBarPinned="FALSE" ShowFrame="FALSE" ZValue="0.001" GUID="ORLineGraph")"
        R"( TitleVisible="TRUE" ToolBarHiddenWhenLocked="FALSE">)"
        R"(<BackgroundColor G="255" R="255" A="255" B="255"/>)"
        R"(<FrameColor G="192" R="192" A="255" B="192"/>)"
        R"(<Position X="0.008522727272727272" Y="0.01507537688442211"/>)"
        R"(<Size Width="0.9829545454545454" Height="0.9698492462311558"/>)"
        R"(<DataOptions AddNewDataSetsFromPriorPages="FALSE" AddNewDataSets="TRUE"/>)"
        R"(<WorkbookToolBar><VisibleButtons NumberOfNames="19">)"
        R"(<CheckedItem IsChecked="1" Name="PropAutoScale" Index="0"/>)"
        R"(<CheckedItem IsChecked="1" Name="AutoScalingBehaviors" Index="1"/>)"
        R"(<CheckedItem IsChecked="1" Name="AvailableDataSets" Index="2"/>)"
        R"(<CheckedItem IsChecked="1" Name="PropCreateSelection" Index="3"/>)"
        R"(<CheckedItem IsChecked="1" Name="Statistics" Index="4"/>)"
        R"(<CheckedItem IsChecked="1" Name="PropShowAreaUnderCurve" Index="5"/>)"
        R"(<CheckedItem IsChecked="1" Name="CurveFits" Index="6"/>)"
        R"(<CheckedItem IsChecked="1" Name="PropCreateSmartTool" Index="7"/>)"
        R"(<CheckedItem IsChecked="1" Name="PropCreateSlopeTool" Index="8"/>)"
        R"(<CheckedItem IsChecked="1" Name="PropCommandCreateAnnotation" Index="9"/>)"
        R"(<CheckedItem IsChecked="1" Name="SmoothingSlider" Index="10"/>)"
        R"(<CheckedItem IsChecked="1" Name="DataExclusionOperations" Index="11"/>)"
        R"(<CheckedItem IsChecked="1" Name="DataDeletionOperations" Index="12"/>)"
        R"(<CheckedItem IsChecked="1" Name="PropInsertVerticalAxis" Index="13"/>)"
        R"(<CheckedItem IsChecked="1" Name="PropInsertXSynchronizedGraphArea" Index="14"/>)"
        R"(<CheckedItem IsChecked="1" Name="PropDeleteActiveElement" Index="15"/>)"
        R"(<CheckedItem IsChecked="1" Name="PropActivateMoveMode" Index="16"/>)"
        R"(<CheckedItem IsChecked="1" Name="FloatingToolBar" Index="17"/>)"
        R"(<CheckedItem IsChecked="1" Name="Settings" Index="18"/>)"
        R"(</VisibleButtons></WorkbookToolBar>)"
        R"(<DisplayTitle DisplayTitleText="&lt;!DOCTYPE HTML PUBLIC &quot;-//W3C//DTD HTML 4.0//EN&quot;)"
        R"( &quot;http://www.w3.org/TR/REC-html40/strict.dtd&quot;&gt;&#xa;&lt;html&gt;&lt;head&gt;)"
        R"(&lt;meta name=&quot;qrichtext&quot; content=&quot;1&quot; /&gt;&lt;style type=&quot;text/css&quot;&gt;)"
        R"(&#xa;p, li { white-space: pre-wrap; }&#xa;&lt;/style&gt;&lt;/head&gt;)"
        R"(&lt;body style=&quot; font-family:'DejaVu Sans'; font-size:14px; font-weight:400;)"
        R"( font-style:normal;&quot;&gt;&#xa;&lt;p style=&quot; margin-top:0px; margin-bottom:0px;)"
        R"( margin-left:0px; margin-right:0px; -qt-block-indent:0; text-indent:0px;&quot;&gt;)"
        R"([Graph title here]&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;")"
        R"( ReadOnly="FALSE" Font="DejaVu Sans,-1,14,5,50,0,0,0,0,0"><Alignment Index="0"/></DisplayTitle>)"
        R"(<ORLineGraph LineGraphAllowAxisAndPlotAreaMovement="0" LineGraphShowMirroredIndependentAxes="0")"
        R"( LineGraphShowAreaUnderCurve="0" LineGraphMostRecentUserDefinedCurveFitExpression="D*%1 + K")"
        R"( LineGraphAddDataSets="0">)"
        R"(<LineGraphAutoScalingBehavior Enabled="1" Index="0"/>)"
        R"(<LineGraphStatisticsSelections Enabled="0" NumberOfNames="4">)"
        R"(<CheckedItem Name="Minimum" IsChecked="0" Index="0"/>)"
        R"(<CheckedItem Name="Maximum" IsChecked="0" Index="1"/>)"
        R"(<CheckedItem Name="Mean" IsChecked="1" Index="2"/>)"
        R"(<CheckedItem Name="Standard Deviation" IsChecked="0" Index="3"/>)"
        R"(</LineGraphStatisticsSelections>)"
        R"(<LineGraphPlotAreaElement>)"
        R"(<ZPlotArea ZPAAutoScalingBehaviorWhenDataPointChanges="3" NamingConvention="2")"
        R"( ZPAAutoScalingBehaviorWhenNewDataSetAdded="3" ShowUnits="1" ZPARightSideDependentAxisCount="0")"
        R"( CustomName="Custom Name" ZPALeftSideDependentAxisCount="1" ZPABehaviorWhenNewDataSetAdded="1")"
        R"( ShowMeasurementSymbol="0">)"
        R"(<ZDataAreaAppearanceSettings ZDAASShowMajorDivisions="1" ZDAASShowHorizontalOriginLine="1")"
        R"( ZDAASUseOpacity="1" ZDAASShowBorder="0" ZDAASShowMinorDivisions="1">)"
        R"(<ZDAASMajorGridColor G="192" R="192" A="166" B="192"/>)"
        R"(<ZDAASMinorGridColor G="240" R="240" A="166" B="240"/>)"
        R"(<ZDAASOriginColor G="0" R="0" A="166" B="0"/>)"
        R"(<ZDAASBorderColor G="202" R="188" A="180" B="255"/>)"
        R"(</ZDataAreaAppearanceSettings>)"
        R"(<ZLinearAxis)" ORR_AXIS_ATTRIBUTES R"(>)"
        R"(<BundleInput BundleMeasID="{33128559-324b-4f2b-a1e8-0ff9876ec1b9}")"
        R"( BundleDataSetID="{00000000-0000-0000-0000-000000000000}" BundleIndex="0" InputDataSetTrackingMode="0")"
        R"( InputUsingDefaultNumberFormat="TRUE" MinAccuracy="0.0005" AccuracyType="0" MaxAccuracy="0.0005")"
        R"( UsingGlobalDefaultAccuracy="TRUE">)"
        R"(<InputNumberFormatter FixedDecimals="3")" ORR_FORMATTER R"(/>)"
        R"(<DataAdapter DataAdapterRank="50" ConverterBaseUnit="256" DataAdapterType="1003")"
        R"( ConverterConverterUnit="256"/>)"
        R"(</BundleInput>)" ORR_NO_INPUT("1") ORR_AXIS_COLORS
        R"(<ZLinearAxisScaleValueController ZLASVCMaximumUnitValue="10.06711409395973")"
        R"( ZLASVCCurrentlySelectedTickSettingsIndex="0" ZLASVCUnitRangeMantissa="1.113422818791946")"
        R"( ZLASVCLastCommandedMinimum="1.113422818791946" ZLASVCMinimumUnitValue="-1.067114093959731")"
        R"( ZLASVCUnitRange="11.13422818791946" ZLASVCDesiredNumberOfMajorDivisions="10")"
        R"( ZLASVCMajorDivisionSize="1" ZLASVCLastCommandedMaximum="1" ZLASVCManuallyControlScaleSettings="0")"
        R"( ZLASVCManuallyControlMinorDivisionCount="0" ZLASVCNumberOfMajorDivisions="13")"
        R"( ZLASVCUnitRangeExponent="1" ZLASVCFirstMajorDivisionValue="-2" ZLASVCLockEndPoints="0")"
        R"( ZLASVCCurrentlySelectedMinorDivisionIndex="0" ZLASVCNumberOfMinorDivisions="5"/>)"
        R"(</ZLinearAxis>)"
        R"(<ZTwoDimensionDataRenderBasicProperties)" ORR_RENDER_PROPERTIES R"(>)"
        R"(<ZTDDRBPBaseColor G="0" R="0" A="255" B="0"/>)"
        R"(</ZTwoDimensionDataRenderBasicProperties>)"
        R"(<ZPlotAreaRenderSet>)"
        R"(<ZRenderSet NamingConvention="2" ShowUnits="1" CustomName="Custom Name" ZRSInstanceIdentifier="1")"
        R"( ShowMeasurementSymbol="0">)"
        R"(<ZAxisUsage ZAUIndex="0" ZAUAxisRole="1"/>)"
        R"(<ZLinearAxis)" ORR_AXIS_ATTRIBUTES R"(>)" ORR_NO_INPUT(
            "0") R"(<BundleInput BundleMeasID="{57c05ca9-802b-4d39-9323-8b9946387ac0}")"
                 R"( BundleDataSetID="{00000000-0000-0000-0000-000000000000}" BundleIndex="1" InputDataSetTrackingMode="0")"
                 R"( InputUsingDefaultNumberFormat="TRUE" MinAccuracy="0.001" AccuracyType="0" MaxAccuracy="0.001")"
                 R"( UsingGlobalDefaultAccuracy="TRUE">)"
                 R"(<InputNumberFormatter FixedDecimals="2")" ORR_FORMATTER R"(/>)"
                 R"(<DataAdapter DataAdapterRank="50" ConverterBaseUnit="1280" DataAdapterType="1003")"
                 R"( ConverterConverterUnit="1280"/>)"
                 R"(</BundleInput>)" ORR_AXIS_COLORS
                 R"(<ZLinearAxisScaleValueController ZLASVCMaximumUnitValue="1" ZLASVCCurrentlySelectedTickSettingsIndex="1")"
                 R"( ZLASVCUnitRangeMantissa="2" ZLASVCLastCommandedMinimum="2" ZLASVCMinimumUnitValue="-1")"
                 R"( ZLASVCUnitRange="2" ZLASVCDesiredNumberOfMajorDivisions="10" ZLASVCMajorDivisionSize="0.2")"
                 R"( ZLASVCLastCommandedMaximum="0" ZLASVCManuallyControlScaleSettings="0")"
                 R"( ZLASVCManuallyControlMinorDivisionCount="0" ZLASVCNumberOfMajorDivisions="10")"
                 R"( ZLASVCUnitRangeExponent="0" ZLASVCFirstMajorDivisionValue="-1" ZLASVCLockEndPoints="0")"
                 R"( ZLASVCCurrentlySelectedMinorDivisionIndex="0" ZLASVCNumberOfMinorDivisions="4"/>)"
                 R"(</ZLinearAxis>)"
                 R"(<ZRSNonDataSelectorProvidedInputs TokenDataSourceType="1000")"
                 R"( TokenDataSetID="{00000000-0000-0000-0000-000000000000}" TokenUnitType="1280")"
                 R"( EUID="{ddc126d9-bc2e-4db8-8740-34cae17d9066}"/>)"
                 R"(</ZRenderSet>)"
                 R"(</ZPlotAreaRenderSet>)"
                 R"(</ZPlotArea>)"
                 R"(<ZTwoDimensionDataRenderBasicProperties)" ORR_RENDER_PROPERTIES R"(>)"
                 R"(<ZTDDRBPBaseColor G="0" R="0" A="255" B="0"/>)"
                 R"(</ZTwoDimensionDataRenderBasicProperties>)"
                 R"(<LineGraphLegendElement LineGraphLegendGeometryHeight="40" LineGraphLegendVisible="TRUE")"
                 R"( LineGraphLegendGeometryLeft="1623" LineGraphLegendGeometryTop="20" LineGraphLegendGeometryWidth="33">)"
                 R"(<LineGraphLegendDataSourceHeaderElement LGLDSHUserProvidedIdentifier="1")"
                 R"( LGLDSHDataSourceIdentifier="{ddc126d9-bc2e-4db8-8740-34cae17d9066}")"
                 R"( LGLDSHDataSetIdentifier="{00000000-0000-0000-0000-000000000000}"/>)"
                 R"(</LineGraphLegendElement>)"
                 R"(</LineGraphPlotAreaElement>)"
                 R"(<SmartToolOwner><PlotArea/></SmartToolOwner>)"
                 R"(</ORLineGraph>)"
                 R"(</WorkbookItem>)"
                 R"(</WorkbookPage>)"
                 R"(</Workbook>)"
                 R"(</Workspace></ZenithExperiment>)";
    // Decodes up to the terminating NUL, so no length has to be passed, and builds a new QString
    // from the constant. The text is plain ASCII; a character beyond that would have to reach the
    // array as UTF-8. Raw literals take everything as it stands, so quotes in the text need no C++
    // escape, but a closing parenthesis directly followed by a quote would end the literal.
    return QString::fromUtf8(kText);
}
