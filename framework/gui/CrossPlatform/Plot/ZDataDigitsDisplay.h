#pragma once

#include "Foundation/Numbers/ZNumberFormatter.h"
#include "Plot/ZMeterCommon.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QMenu;
class ZTextElement;
class ZStringValue;

// A meter that shows its value as large digits with the unit beside them.
// Both texts fit their fonts to their boxes; the split between the two boxes
// is moved until the unit's font is fontRatio times the value's. GUI thread
// only.
class ZDataDigitsDisplay : public ZMeterCommon
{
    Q_OBJECT

public:
    explicit ZDataDigitsDisplay(QGraphicsItem* parent = nullptr);
    ~ZDataDigitsDisplay() override;

    void BuildLayout() override;
    void UpdateDisplay() override;
    // A measurement label (ZDataSelectorGraphicsItem) for the bar.
    QGraphicsWidget* CreateDataSelector() override;
    // Balances the widths when the value no longer fits its box.
    virtual void CheckTextFit();

    // Follows the new run's symbol, asks for its statistics afresh and shows
    // its value.
    void OnInputDataSetChanged(ZData::IDataBundle& sender,
                               ZData::ZInputDataSetChangedEventArgs& args) override;
    // The digits take a run's colour when its value asks for it: a new
    // symbol recolours them.
    void OnDataSymbolChanged(ZData::IDataInfo& sender, ZData::ZDataSymbolChangedEventArgs& args) override;
    void OnDataSourceChanged(ZData::IDataBundle& sender,
                             ZData::ZInputDataSourceChangedEventArgs& args) override;
    void OnInputUnitChanged(ZData::IDataBundle& sender, ZData::ZInputUnitChangedEventArgs& args) override;
    void OnBundleDataChanged(ZData::IDataBundle& sender, ZData::ZBundleDataChangedEventArgs& args) override;
    void OnNumberFormatterChanged(ZData::IDataBundle& sender,
                                  ZData::ZInputNumberFormatterChangedEventArgs& args) override;
    // Keeps the channel's statistics and, while the statistics line is
    // shown, writes them into it.
    void OnDataStats(ZData::IDataBundle& sender, ZData::ZDataStatsEventArgs& args) override;

    // The statistics line between the selector bar and the digits: off at
    // first; switched on (from the meter's menu) it has the bundle compute
    // the channel's statistics and shows their mean, minimum and maximum.
    void SetStatisticsShown(bool shown);
    bool IsStatisticsShown() const { return m_statisticsShown; }
    // "Mean 1.25   Min 0.50   Max 2.00" in the channel's number format, each
    // part present only while its statistic is valid; empty with none.
    QString StatisticsText() const;
    ZTextElement* GetStatisticsElement() const { return m_statisticsElement; }
    // The meter's menu, refilled each time it opens: "Show Statistics",
    // checked while the line is shown.
    void BuildContextMenu();
    QMenu* GetContextMenu() const { return m_contextMenu; }

    void SetTextColor(const QColor& color);
    QColor GetTextColor() const { return m_textColor; }
    void SetFontRatio(double ratio) { m_fontRatio = ratio; }
    double GetFontRatio() const { return m_fontRatio; }
    // The channel's number format (kept here and given to the bundle input).
    void SetNumberFormatter(const ZNumberFormatter& formatter);
    // Asks the bundle for the channel's statistics; they come back through
    // OnDataStats.
    void RequestInputStatistics();
    ZNumberFormatter GetNumberFormatter() const;
    // "-", the decimal point and one "-" per digit of the format ("-" alone
    // for none); empty without a bundle.
    QString GetNoValueText() const;
    // The unit text shown beside the value; the widths are balanced again.
    void SetUnitText(const QString& unit);

    // What one balancing did: the correcting passes it made and the unit's
    // to the value's pixel size when they stopped (before the unit's box was
    // fitted to its text; 0 when balancing did not run).
    struct BalanceResult
    {
        int passes = 0;
        double sizeRatio = 0;
    };
    // Moves the split between value and unit until their font sizes keep
    // fontRatio (at most 30 passes), then fits the unit's box to its text.
    BalanceResult BalanceTextWidths();

    ZTextElement* GetValueElement() const { return m_valueElement; }
    ZTextElement* GetUnitElement() const { return m_unitElement; }
    QGraphicsWidget* GetDigitsArea() const { return m_digitsArea; }
    QString GetCurrentNoValueText() const { return m_noValueText; }

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    // The data set's colour for a value flagged 0x400; false when the
    // channel has no data set.
    virtual bool GetChannelDataSetColor(QColor& color) const;
    // The bundle's latest value as text; false when it has none.
    virtual bool ReadLatestValue(ZStringValue& value) const;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    // Opens the meter's menu through the view's transformer, or at the cursor.
    void contextMenuEvent(QGraphicsSceneContextMenuEvent* event) override;

private:
    void PlaceSplit(double x);
    void RefitFonts();
    void ShowNoValue();
    void RefreshStatisticsText();

    QString m_noValueText = QStringLiteral("-.--");
    ZTextElement* m_valueElement = nullptr;
    ZTextElement* m_unitElement = nullptr;
    ZTextElement* m_statisticsElement = nullptr;
    QMenu* m_contextMenu = nullptr;
    bool m_statisticsShown = false;
    QGraphicsWidget* m_digitsArea = nullptr;
    ZNumberFormatter m_numberFormatter;
    double m_fontRatioTolerance = 0.004;
    bool m_balancingEnabled = false;
    double m_fontRatio = 1.0;
    QColor m_textColor = Qt::black;
    // The value text, box and font last found to fit: a refresh that
    // changes none of them needs no new measurement of the text.
    QString m_fittedText;
    QRectF m_fittedRect;
    QFont m_fittedFont;
};
