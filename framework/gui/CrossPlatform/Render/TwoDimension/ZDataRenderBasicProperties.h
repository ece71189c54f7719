#pragma once

#include "DataStore/Values/ZDataToken.h"
#include "Plot/ZDataSymbolRenderer.h"

#include <QColor>
#include <QFont>
#include <QString>

class QDomElement;

// A data token used as the value of a token-valued renderer property (the
// error columns of the uncertainty options). Its default is the invalid token.
class ZDataTokenProperty : public ZDataToken
{
public:
    ZDataTokenProperty() = default;
    explicit ZDataTokenProperty(const ZDataToken& token) : ZDataToken(token) {}
};

// The appearance and behaviour properties that every drawing object of a plot
// carries: visibility and activity, colours, line and point styles, opacity,
// statistics lines, smoothing, offsets, uncertainty display, area under the
// curve and curve fits. Values are public members; whoever changes one calls
// the matching Apply operation, through which a drawing class reacts (the base
// reacts to nothing). Saved and loaded as the element
// "ZTwoDimensionDataRenderBasicProperties". GUI thread only.
class ZDataRenderBasicProperties
{
public:
    // The property ids of the undo commands and of GetPropertyName.
    enum PropertyId
    {
        NoProperty = 0,
        ShowRendererId = 1,
        BaseColorId = 2,
        LineStyleId = 3,
        ActiveId = 4,
        ColorChoiceStrategyId = 5,
        ShowConnectingLinesId = 6,
        ConnectingLineStyleId = 7,
        LineThicknessSettingId = 8,
        UseSolidLineId = 9,
        ShowDataPointsId = 10,
        DataPointSizeId = 11,
        ShowDataSymbolId = 12,
        DataSymbolSizeId = 13,
        ApplyMasterOpacityId = 14,
        MasterOpacityId = 15,
        AntialiasedDrawingId = 16,
        ShowSelectedStatisticsId = 17,
        ShowMinimumStatisticId = 18,
        ShowMaximumStatisticId = 19,
        ShowMeanStatisticId = 20,
        ShowStandardDeviationStatisticId = 21,
        ShowStandardDeviationGradientId = 22,
        ShowModeStatisticId = 23,
        ShowMedianStatisticId = 24,
        StatisticsOpacityId = 25,
        ShowNonTimeIndependentStatisticsId = 26,
        SmoothingPointCountId = 27,
        IndependentOffsetId = 28,
        DependentOffsetId = 29,
        ShowUncertaintyId = 30,
        ShowIndependentUncertaintyId = 31,
        ShowDependentUncertaintyId = 32,
        ShowAreaUnderCurveId = 33,
        DataPointAppearanceId = 34,
        ShowHeadOfDataWhenRecordingId = 35,
        UseBlackForConnectingLineId = 36,
        FillDescenderOrRectangleId = 37,
        LockRendererId = 38,
        ShowCurveFitsId = 39,
    };

    // The element the property set is saved as.
    static QString ElementName() { return QStringLiteral("ZTwoDimensionDataRenderBasicProperties"); }

    // Master opacity is an alpha value: kept between these two.
    static constexpr double MinimumMasterOpacity = 1.0;
    static constexpr double MaximumMasterOpacity = 255.0;
    // Statistics opacity is a fraction: kept between these two.
    static constexpr double MinimumStatisticsOpacity = 0.05;
    static constexpr double MaximumStatisticsOpacity = 1.0;

    ZDataRenderBasicProperties();
    ZDataRenderBasicProperties(const ZDataRenderBasicProperties&) = delete;
    ZDataRenderBasicProperties& operator=(const ZDataRenderBasicProperties&) = delete;
    virtual ~ZDataRenderBasicProperties();

    // The name of a property id ("ZTDDR_..."), the text of its undo command;
    // "ZTDDR_NoneSelected" for every id without a name, 39 included.
    virtual QString GetPropertyName(int id) const;
    // Appends the element to the parent; writes nothing when the parent has no
    // document to create it in.
    virtual void Save(QDomElement& parent) const;
    // Reads the first child element of the property set; without one nothing
    // changes. Unreadable or non-finite numbers read as 0; the opacities are
    // clamped into their ranges; the base colour changes only when its child
    // is read whole.
    virtual void Load(const QDomElement& parent);

    virtual void ApplyBaseColor() {}
    virtual void ApplyLineStyle() {}
    virtual void ApplyConnectingLines() {}
    // Stores the value, then ApplyRendererVisibility.
    virtual void SetShowRenderer(bool show);
    virtual void ApplyRendererVisibility() {}
    // Stores the value, then ApplyRendererLock.
    virtual void SetLockRenderer(bool lock);
    virtual void ApplyRendererLock() {}
    virtual void ApplyActive() {}
    virtual void ApplyColorChoiceStrategy() {}
    virtual void ApplyConnectingLineStyle() {}
    virtual void ApplyLineThickness() {}
    virtual void ApplySolidLine() {}
    virtual void ApplyBlackConnectingLine() {}
    virtual void ApplyFillDescenderOrRectangle() {}
    virtual void ApplyDataPointsVisibility() {}
    virtual void ApplyDataPointSize() {}
    virtual void ApplyDataPointAppearance() {}
    virtual void ApplyDataSymbolVisibility() {}
    virtual void ApplyDataSymbol() {}
    virtual void ApplyDataSymbolSize() {}
    virtual void ApplyMasterOpacityUse() {}
    virtual void ApplyAntialiasing() {}
    virtual void ApplyMasterOpacity() {}
    // The five flags of the statistics command together.
    virtual void ApplyStatisticsSelection() {}
    virtual void ApplySelectedStatisticsVisibility() {}
    virtual void ApplyMinimumStatisticVisibility() {}
    virtual void ApplyMaximumStatisticVisibility() {}
    virtual void ApplyMeanStatisticVisibility() {}
    virtual void ApplyStandardDeviationStatisticVisibility() {}
    virtual void ApplyStandardDeviationGradientVisibility() {}
    virtual void ApplyModeStatisticVisibility() {}
    virtual void ApplyMedianStatisticVisibility() {}
    virtual void ApplyStatisticsOpacity() {}
    virtual void ApplyNonTimeIndependentStatisticsVisibility() {}
    virtual void ApplyDataSmoothingSpan() {}
    virtual void ApplyIndependentOffset() {}
    virtual void ApplyDependentOffset() {}
    virtual void ApplyUncertaintyVisibility() {}
    // The base keeps the two uncertainty flags itself; its setters call nothing.
    virtual void SetShowDependentUncertainty(bool show) { showDependentUncertainty = show; }
    virtual bool GetShowDependentUncertainty() const { return showDependentUncertainty; }
    virtual void ApplyDependentUncertaintyVisibility() {}
    virtual void SetShowIndependentUncertainty(bool show) { showIndependentUncertainty = show; }
    virtual bool GetShowIndependentUncertainty() const { return showIndependentUncertainty; }
    virtual void ApplyIndependentUncertaintyVisibility() {}

    // The uncertainty ("accuracy") options of a renderer's data inputs: an
    // accuracy type per axis (0 the source's own, 1 percent of each value,
    // 2 an absolute value, 3 error columns), maximum and minimum values of
    // types 1 and 2 and the tokens of the error columns. The base keeps none
    // of them; a renderer forwards them to its data bundle.
    virtual void SetDependentAccuracyType(int) {}
    virtual int GetDependentAccuracyType() const { return 0; }
    virtual void ApplyDependentAccuracyType() {}
    virtual void SetIndependentAccuracyType(int) {}
    virtual int GetIndependentAccuracyType() const { return 0; }
    virtual void ApplyIndependentAccuracyType() {}
    virtual double GetDependentMaxAccuracy() const { return 0.0; }
    virtual double GetIndependentMaxAccuracy() const { return 0.0; }
    virtual void SetDependentMaxAccuracyPercent(double) {}
    virtual double GetDependentMaxAccuracyPercent() const { return 0.0; }
    virtual void ApplyDependentMaxAccuracyPercent() {}
    virtual void SetDependentMinAccuracyPercent(double) {}
    virtual double GetDependentMinAccuracyPercent() const { return 0.0; }
    virtual void ApplyDependentMinAccuracyPercent() {}
    virtual void SetDependentMaxAccuracyValue(double) {}
    virtual double GetDependentMaxAccuracyValue() const { return 0.0; }
    virtual void ApplyDependentMaxAccuracyValue() {}
    virtual void SetDependentMinAccuracyValue(double) {}
    virtual double GetDependentMinAccuracyValue() const { return 0.0; }
    virtual void ApplyDependentMinAccuracyValue() {}
    virtual void SetDependentMaxErrorToken(const ZDataTokenProperty&) {}
    virtual ZDataTokenProperty GetDependentMaxErrorToken() const { return ZDataTokenProperty(); }
    virtual void ApplyDependentMaxErrorToken() {}
    virtual void SetDependentMinErrorToken(const ZDataTokenProperty&) {}
    virtual ZDataTokenProperty GetDependentMinErrorToken() const { return ZDataTokenProperty(); }
    virtual void ApplyDependentMinErrorToken() {}
    virtual void SetIndependentMaxAccuracyPercent(double) {}
    virtual double GetIndependentMaxAccuracyPercent() const { return 0.0; }
    virtual void ApplyIndependentMaxAccuracyPercent() {}
    virtual void SetIndependentMinAccuracyPercent(double) {}
    virtual double GetIndependentMinAccuracyPercent() const { return 0.0; }
    virtual void ApplyIndependentMinAccuracyPercent() {}
    virtual void SetIndependentMaxAccuracyValue(double) {}
    virtual double GetIndependentMaxAccuracyValue() const { return 0.0; }
    virtual void ApplyIndependentMaxAccuracyValue() {}
    virtual void SetIndependentMinAccuracyValue(double) {}
    virtual double GetIndependentMinAccuracyValue() const { return 0.0; }
    virtual void ApplyIndependentMinAccuracyValue() {}
    virtual void SetIndependentMaxErrorToken(const ZDataTokenProperty&) {}
    virtual ZDataTokenProperty GetIndependentMaxErrorToken() const { return ZDataTokenProperty(); }
    virtual void ApplyIndependentMaxErrorToken() {}
    virtual void SetIndependentMinErrorToken(const ZDataTokenProperty&) {}
    virtual ZDataTokenProperty GetIndependentMinErrorToken() const { return ZDataTokenProperty(); }
    virtual void ApplyIndependentMinErrorToken() {}
    virtual void RefreshAccuracyTypes() {}
    virtual void RefreshDefaultAccuracyTypes() {}

    virtual void ApplyAreaUnderCurve() {}
    virtual void ApplyHeadOfDataWhenRecording() {}
    virtual void SetUsageName(const QString& name) { usageName = name; }
    // Stores the font, then ApplyFont.
    virtual void SetFont(const QFont& font);
    virtual void ApplyFont() {}
    // Stores the value, then ApplyCurveFitsVisibility.
    virtual void SetShowCurveFits(bool show);
    virtual bool GetShowCurveFits() const { return showCurveFits; }
    virtual void ApplyCurveFitsVisibility() {}

    // Stores the colour, then ApplyBaseColor.
    void SetBaseColor(const QColor& color);
    // Stores the value clamped into 0.05..1.0 (NaN and 0 or below give 0.05),
    // then ApplyStatisticsOpacity.
    void SetStatisticsOpacity(double opacity);
    // Makes the symbol picture of the data symbol, then ApplyDataSymbol.
    void SetDataSymbol(const ZDataSymbol& symbol);
    QFont GetFont() const { return font; }
    // The colour the renderers draw in (colour choice strategies 1 and 2 set
    // its alpha; any other keeps the base colour).
    QColor GetEffectiveColor() const;

    // Copies the values a new renderer takes from the plot's defaults, each
    // followed at once by its change hook: line, point, symbol, head-of-data,
    // opacity-use and antialiasing settings; the statistics flags; the
    // statistics opacity (above 1 gives 1, 0 or below gives 0.05); the
    // non-time statistics flag; the font; the black-line and fill flags; the
    // two uncertainty flags through their setters. Not the visibility, colour,
    // line style, activity, master opacity, mode and median flags, smoothing,
    // offsets, area, lock, curve fits, data symbol or usage name.
    void CopyRendererDefaults(const ZDataRenderBasicProperties& source);

    // A master opacity as stored: within 1..255; NaN gives 1.
    static double ClampMasterOpacity(double opacity);
    // A statistics opacity as stored: within 0.05..1.0; NaN gives 0.05.
    static double ClampStatisticsOpacity(double opacity);
    // The pen style a stored line style draws with: a style outside the pen
    // styles draws solid.
    static Qt::PenStyle PenStyleOf(int style);

    QColor baseColor;
    QColor secondaryColor;
    QColor tertiaryColor;
    int lineStyle = 1;
    bool showRenderer = true;
    bool lockRenderer = false;
    bool useSolidLine = true;
    bool showConnectingLines = true;
    bool active = true;
    int colorChoiceStrategy = 2;
    int connectingLineStyle = 0;
    int lineThicknessSetting = 1;
    bool showDataPoints = true;
    int dataPointSize = 2;
    int dataPointAppearance = 0;
    bool showDataSymbol = false;
    int dataSymbolSize = 13;
    bool applyMasterOpacity = false;
    double masterOpacity = 25.0;
    bool antialiasedDrawing = true;
    bool showSelectedStatistics = false;
    bool showMinimumStatistic = false;
    bool showMaximumStatistic = false;
    bool showMeanStatistic = true;
    bool showStandardDeviationStatistic = false;
    bool showStandardDeviationGradient = true;
    bool showModeStatistic = false;
    bool showMedianStatistic = false;
    double statisticsOpacity = 1.0;
    bool showNonTimeIndependentStatistics = false;
    ZDataSymbolRenderer dataSymbol;
    int smoothingPointCount = 0;
    double independentOffset = 0.0;
    double dependentOffset = 0.0;
    bool showUncertainty = true;
    bool showIndependentUncertainty = false;
    bool showDependentUncertainty = false;
    bool showAreaUnderCurve = false;
    bool showHeadOfDataWhenRecording = true;
    QString usageName;
    QFont font;
    bool useBlackForConnectingLine = false;
    bool fillDescenderOrRectangle = false;
    bool showCurveFits = false;
};
