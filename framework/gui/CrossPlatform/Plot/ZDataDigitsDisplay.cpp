/*
 * Shows the latest value of one channel as large digits beside its unit, with an optional line of
 * statistics above. BuildLayout creates the text elements, and the display methods do little or
 * nothing before it has run. Bundle events lead mostly to UpdateDisplay, which sets text, colour
 * and strike-out and then has CheckTextFit look whether the digits still fit. If they do not,
 * BalanceTextWidths moves the border between value and unit until the two font sizes stand near
 * the ratio m_fontRatio. Changes of unit, source or size rebalance directly.
 */
#include "Plot/ZDataDigitsDisplay.h"

#include "Plot/ZDataSelectorGraphicsItem.h"

#include "Analysis/ZDataStatsEventArgs.h"
#include "DataBundles/IDataBundle1D.h"
#include "DataBundles/ZDataInput.h"
#include "DataBundles/ZInputDataSetChangedEventArgs.h"
#include "DataBundles/ZInputDataSourceChangedEventArgs.h"
#include "DataBundles/ZInputNumberFormatterChangedEventArgs.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/Values/ZDataValue.h"
#include "DataStore/Values/ZStringValue.h"
#include "ExperimentControl/ZExperimentControl.h"
#include "Foundation/Numbers/ZNumberConventions.h"
#include "Foundation/Settings/ZLocaleSettings.h"
#include "Plot/ZTextElement.h"
#include "Plot/ZViewSceneTransformer.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsLinearLayout>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneResizeEvent>
#include <QMenu>

#include <cmath>

namespace {

// Bits tested in a value's GetFlags() by UpdateDisplay. A value may carry both.
const uint32_t kDataSetColourBit = 0x400;
const uint32_t kStruckOutBit = 0x20000;
// Ends the search in BalanceTextWidths even if the font sizes never settle.
const int kMaxBalancePasses = 30;

bool IsLeftToRight()
{
    return QApplication::layoutDirection() != Qt::RightToLeft;
}

QString DecimalPoint()
{
    const QString point = ZNumberConventions::GetNumberLocale().GetDecimalPoint();
    // BuildLayout searches for this separator and counts the characters after it, which needs a
    // non-empty string.
    return point.isEmpty() ? QStringLiteral(".") : point;
}

} // namespace

ZDataDigitsDisplay::ZDataDigitsDisplay(QGraphicsItem* parent) : ZMeterCommon(parent) {}

ZDataDigitsDisplay::~ZDataDigitsDisplay()
{
    delete m_valueElement;
    m_valueElement = nullptr;
    delete m_unitElement;
    m_unitElement = nullptr;
    // The menu is created without a parent, so it has to be freed here.
    delete m_contextMenu;
    m_contextMenu = nullptr;
}

void ZDataDigitsDisplay::BuildLayout()
{
    if (IsLayoutBuilt())
        return;
    ZMeterCommon::BuildLayout();
    m_digitsArea = new QGraphicsWidget(this);
    m_digitsArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Lets eventFilter see this area's resizes and rebalance the two texts.
    m_digitsArea->installEventFilter(this);

    // The value and unit elements are children of the digits area but not items of the layout.
    // PlaceSplit sets their geometry.
    m_unitElement = new ZTextElement(QString(), m_digitsArea);
    m_unitElement->setObjectName(QStringLiteral("Units"));
    m_unitElement->SetAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_unitElement->SetAutoFitFont(true);

    m_statisticsElement = new ZTextElement(QString(), this);
    m_statisticsElement->hide();
    m_statisticsElement->setObjectName(QStringLiteral("Statistics"));
    m_statisticsElement->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_statisticsElement->SetAutoFitFont(false);

    m_valueElement = new ZTextElement(m_noValueText, m_digitsArea);
    m_valueElement->setObjectName(QStringLiteral("DigitsLabel"));
    // The value is aligned towards the unit, which stands to its right in left-to-right layouts
    // and to its left otherwise.
    m_valueElement->SetAlignment((IsLeftToRight() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    m_valueElement->SetAutoFitFont(true);

    m_balancingEnabled = true;

    auto* layout = new QGraphicsLinearLayout(Qt::Vertical);
    layout->setSpacing(1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addItem(GetSelectorBar());
    layout->addItem(m_statisticsElement);
    layout->addItem(m_digitsArea);
    setLayout(layout);

    // Without kerning a digit's advance does not depend on its neighbours.
    for (ZTextElement* element : {m_valueElement, m_unitElement}) {
        QFont font = element->font();
        font.setKerning(false);
        element->SetFont(font);
    }

    QString noValue = QStringLiteral("-.--");
    noValue.replace(QLatin1Char('.'), DecimalPoint());
    m_noValueText = noValue;
    const QString point = DecimalPoint();
    const int last = noValue.lastIndexOf(point);
    // Counts the characters after the separator: in "-.--" it is found at 1, so 4 - 1 - 1 gives 2
    // decimals. Subtracting the separator's own length keeps the result at 2 for a longer one.
    m_numberFormatter.SetFixedDecimals(last < 0 ? 0 : noValue.size() - last - point.size());
    if (ZDataInput* input = ChannelInput())
        input->SetNumberFormatter(m_numberFormatter, false);
    m_valueElement->SetText(m_noValueText);
}

QGraphicsWidget* ZDataDigitsDisplay::CreateDataSelector()
{
    return new ZDataSelectorGraphicsItem(this, 0, true);
}

void ZDataDigitsDisplay::SetTextColor(const QColor& color)
{
    // Kept as the base colour, to which UpdateDisplay returns when a value's flags ask for no
    // other.
    m_textColor = color;
    if (m_valueElement)
        m_valueElement->SetColor(color);
    if (m_unitElement)
        m_unitElement->SetColor(color);
}

void ZDataDigitsDisplay::SetNumberFormatter(const ZNumberFormatter& formatter)
{
    m_numberFormatter = formatter;
    if (ZDataInput* input = ChannelInput())
        input->SetNumberFormatter(formatter, false);
    // Comes last because GetNoValueText reads the formatter back through the input, which must
    // hold the new one by then.
    m_noValueText = GetNoValueText();
}

void ZDataDigitsDisplay::RequestInputStatistics()
{
    if (GetBundle())
        GetBundle()->RequestInputStatistics(GetChannel());
}

ZNumberFormatter ZDataDigitsDisplay::GetNumberFormatter() const
{
    // The channel input's formatter takes precedence; the member serves while there is no input.
    if (ZDataInput* input = ChannelInput())
        return input->GetNumberFormatter();
    return m_numberFormatter;
}

// Builds the placeholder with as many dashes after the separator as the formatter has digits: 3
// digits give "-.---", 0 give "-". Without a bundle it is empty.
QString ZDataDigitsDisplay::GetNoValueText() const
{
    if (!GetBundle())
        return QString();
    const int digits = GetNumberFormatter().GetDigits();
    if (digits <= 0)
        return QStringLiteral("-");
    return QStringLiteral("-") + DecimalPoint() + QString(digits, QLatin1Char('-'));
}

void ZDataDigitsDisplay::SetUnitText(const QString& unit)
{
    if (!m_unitElement)
        return;
    m_unitElement->SetText(unit);
    // The font is fitted first because BalanceTextWidths starts from the width of the unit text in
    // its current font.
    m_unitElement->FitFontToText();
    BalanceTextWidths();
}

bool ZDataDigitsDisplay::ReadLatestValue(ZStringValue& value) const
{
    return GetBundle() && GetBundle()->ReadLastValue(value) == ZData::DataError::NoError;
}

// Returns false and leaves the colour untouched when the channel has no input or no data set.
bool ZDataDigitsDisplay::GetChannelDataSetColor(QColor& color) const
{
    ZDataInput* input = ChannelInput();
    ZData::IDataInfo* dataSet = input ? input->GetDataSet() : nullptr;
    if (!dataSet)
        return false;
    color = QColor::fromRgb(dataSet->GetSymbolColor());
    return true;
}

void ZDataDigitsDisplay::UpdateDisplay()
{
    if (!m_valueElement)
        return;
    QString text = m_noValueText;
    ZStringValue value;
    if (!ReadLatestValue(value)) {
        m_valueElement->SetColor(m_textColor);
        m_unitElement->SetColor(m_textColor);
    } else {
        // An empty value shows the placeholder, yet its flags still decide colour and strike-out.
        text = value.GetState() == ZDataValue::Empty ? m_noValueText : value.Text();
        const bool struckOut = value.GetFlags() & kStruckOutBit;
        QFont font = m_valueElement->font();
        font.setStrikeOut(struckOut);
        m_valueElement->SetFont(font);
        QColor color = m_textColor;
        QColor dataSetColor;
        if ((value.GetFlags() & kDataSetColourBit) && GetChannelDataSetColor(dataSetColor))
            color = dataSetColor;
        // Applied last, so a struck-out value is grey even if it also asks for the data set
        // colour, as with flags 0x20400.
        if (struckOut)
            color = Qt::darkGray;
        m_valueElement->SetColor(color);
        m_unitElement->SetColor(color);
    }
    // In a right-to-left layout a leading minus could be drawn on the wrong side of the number. A
    // left-to-right mark (U+200E) in front keeps it before the digits. The placeholder contains no
    // digit and stays unmarked.
    if (!IsLeftToRight() && text.startsWith(QLatin1Char('-'))) {
        for (const QChar c : text) {
            if (c.isDigit()) {
                text.prepend(QChar(0x200E));
                break;
            }
        }
    }
    // The elements repaint themselves when their text, colour or font
    // changes; the meter around them stays as it is.
    m_valueElement->SetText(text);
    CheckTextFit();
}

// Spares the costly rebalancing while the digits fit. The last text, box and font that fitted are
// remembered, so an unchanged display is not even measured again.
void ZDataDigitsDisplay::CheckTextFit()
{
    if (!m_valueElement)
        return;
    const QString& text = m_valueElement->GetText();
    const QRectF box = m_valueElement->rect();
    const QFont font = m_valueElement->font();
    // Comparing QFont objects ignores which attributes were set explicitly, so the resolve masks
    // are compared as well.
    if (text == m_fittedText && box == m_fittedRect && font == m_fittedFont &&
        font.resolve() == m_fittedFont.resolve())
        return;
    const double m = m_valueElement->GetMargin();
    // The text rectangle is shrunk by the margin on each side: with a margin of 2, a width of 100
    // counts as 96.
    const QRectF needed = m_valueElement->TextRangeRect(0, text.size()).adjusted(m, m, -m, -m);
    if (box.contains(needed)) {
        m_fittedText = text;
        m_fittedRect = box;
        m_fittedFont = font;
    } else if (isVisible()) {
        // Nothing is remembered for text that did not fit, so the next call measures again. That
        // also covers a hidden meter, which is not balanced here.
        BalanceTextWidths();
    }
}

void ZDataDigitsDisplay::RefitFonts()
{
    m_unitElement->FitFontToText();
    m_valueElement->FitFontToText();
}

// Divides the digits area at x: the left element gets 0 to x, the right one x to the area's right
// edge. In an area 200 wide, x = 150 gives a left-to-right value 150 and its unit 50. An area
// without width or height is left alone.
void ZDataDigitsDisplay::PlaceSplit(double x)
{
    const QRectF area = m_digitsArea->rect();
    if (!area.isValid())
        return;
    const bool ltr = IsLeftToRight();
    ZTextElement* left = ltr ? m_valueElement : m_unitElement;
    ZTextElement* right = ltr ? m_unitElement : m_valueElement;
    QRectF leftRect = left->geometry();
    leftRect.setLeft(0);
    leftRect.setRight(x);
    leftRect.setTop(0);
    leftRect.setHeight(area.height());
    if (leftRect == left->geometry())
        return;
    QRectF rightRect = right->geometry();
    rightRect.setLeft(x);
    rightRect.setRight(area.right());
    rightRect.setTop(0);
    rightRect.setHeight(area.height());
    left->setGeometry(leftRect);
    right->setGeometry(rightRect);
}

// Starts by giving the unit the width of its text and the value the rest, then fits both fonts. If
// the unit's pixel size divided by the value's is not within the tolerance of m_fontRatio, the
// border is shifted step by step. The result reports the last ratio and the number of shifts.
ZDataDigitsDisplay::BalanceResult ZDataDigitsDisplay::BalanceTextWidths()
{
    BalanceResult result;
    if (!IsLayoutBuilt() || !m_balancingEnabled || !m_digitsArea)
        return result;
    const bool ltr = IsLeftToRight();
    const double unitWidth = m_unitElement->TextBoundingRect(m_unitElement->GetText()).width();
    PlaceSplit(ltr ? m_digitsArea->size().width() - unitWidth : unitWidth);
    RefitFonts();
    double s = m_valueElement->font().pixelSize();
    double u = m_unitElement->font().pixelSize();
    result.sizeRatio = u / s;
    // An empty unit has no size worth balancing, so the first split stands.
    if (m_unitElement->GetText().isEmpty() || std::abs(u / s - m_fontRatio) < m_fontRatioTolerance)
        return result;

    double previous = 0;
    while (result.passes < kMaxBalancePasses) {
        const double wv = m_valueElement->size().width();
        const double wu = m_unitElement->size().width();
        // Assumes that each font size grows in proportion to its box width and solves for the unit
        // width that yields the wanted ratio at the same total. With wv = 150, wu = 50, both sizes
        // 40 and a ratio of 0.5, the quotient is 6 and the target 200 / 7, about 28.6.
        const double target = (wu + wv) / (u * wv / (s * wu * m_fontRatio) + 1);
        // The amount to take from the unit, negative if it must grow. The 0.5 leaves the unit half
        // a pixel above the target: 50 - 28.6 - 0.5 is about 20.9.
        const double d = wu - target - 0.5;
        // Stops when there is nothing to move, when a zero width or size made the result
        // non-finite, or when the step repeats or reverses the previous one, which would only
        // swing between two splits. The first pass has no earlier step to compare with.
        if (d == 0 || !std::isfinite(d) || (result.passes > 0 && (d == previous || d == -previous)))
            break;
        previous = d;
        ++result.passes;
        // The border is the right edge of whichever element is on the left, so d is added to the
        // value's width or subtracted from the unit's.
        PlaceSplit(ltr ? wv + d : wu - d);
        RefitFonts();
        s = m_valueElement->font().pixelSize();
        u = m_unitElement->font().pixelSize();
        result.sizeRatio = u / s;
        if (std::abs(u / s - m_fontRatio) < m_fontRatioTolerance)
            break;
    }
    if (result.passes > 0) {
        // Leave the unit box exactly as wide as its text: the text's own
        // width, without the element's margin, which is what the font fit
        // measures too, so the fit keeps the balanced size in that box.
        const double t = QFontMetricsF(m_unitElement->font())
                             .boundingRect(m_unitElement->rect(), int(m_unitElement->GetAlignment()),
                                           m_unitElement->GetText())
                             .width();
        // The slack in the unit box goes to the value: a box of 60 around text of 48 moves the
        // border by 12. If the text is wider than its box, p is negative and the unit grows.
        const double p = m_unitElement->size().width() - t;
        PlaceSplit(ltr ? m_valueElement->size().width() + p : m_unitElement->size().width() - p);
    }
    return result;
}

// Fits the value's font but does not move the border; both callers rebalance afterwards.
void ZDataDigitsDisplay::ShowNoValue()
{
    if (!m_valueElement)
        return;
    m_valueElement->SetText(m_noValueText);
    m_valueElement->FitFontToText();
}

void ZDataDigitsDisplay::OnInputDataSetChanged(ZData::IDataBundle&,
                                               ZData::ZInputDataSetChangedEventArgs& args)
{
    // The bundle reports changes of its other inputs here too.
    if (args.GetInputIndex() != GetChannel())
        return;
    ZData::IDataInfo* oldDataSet = args.GetOldDataSet() ? args.GetOldDataSet()->GetDataInfo() : nullptr;
    ZData::IDataInfo* newDataSet = args.GetNewDataSet() ? args.GetNewDataSet()->GetDataInfo() : nullptr;
    FollowDataSetSymbol(GetBundle() ? newDataSet : nullptr, oldDataSet);
    if (GetBundle() && args.GetNewDataSet()) {
        // Drops the old data set's figures before asking for new ones, so that the reset cannot
        // wipe a fresh result.
        ResetStatisticsResult();
        RequestInputStatistics();
        UpdateDisplay();
    } else {
        ShowNoValue();
        BalanceTextWidths();
    }
}

void ZDataDigitsDisplay::OnDataSymbolChanged(ZData::IDataInfo&, ZData::ZDataSymbolChangedEventArgs&)
{
    // Values flagged for the data set colour take it from the symbol, so they have to be coloured
    // anew.
    UpdateDisplay();
}

void ZDataDigitsDisplay::OnDataSourceChanged(ZData::IDataBundle&,
                                             ZData::ZInputDataSourceChangedEventArgs& args)
{
    if (GetBundle() && args.GetNewSource()) {
        ZData::IDataSource* source = GetBundle()->GetInputDataSource(GetChannel());
        if (!source) {
            QMessageLogger("ZDataDigitsDisplay", __LINE__, Q_FUNC_INFO).warning()
                << " - Failed to find the data measurement from the repository.";
            return;
        }
        // Renewed before UpdateDisplay, which shows this text if the new source has no value yet.
        m_noValueText = GetNoValueText();
        UpdateDisplay();
        ZExperimentControl* control = ZExperimentControl::GetCurrent();
        // Without a current control the state counts as 0, which starts no timer.
        const int state = control ? int(control->GetState()) : 0;
        // In states 2 and 4 the meter changes from following the bundle's data to the refresh
        // timer. If the timer is already running, both settings stay as they are.
        if ((state == 2 || state == 4) && !IsRefreshTimerRunning()) {
            StartRefreshTimer();
            SetFollowingBundleData(false);
        }
    } else {
        ShowNoValue();
        SetUnitText(QString());
        if (m_valueElement) {
            m_valueElement->SetColor(m_textColor);
            m_unitElement->SetColor(m_textColor);
        }
    }
    BalanceTextWidths();
}

void ZDataDigitsDisplay::OnInputUnitChanged(ZData::IDataBundle&, ZData::ZInputUnitChangedEventArgs&)
{
    ZData::IDataSource* source = GetBundle() ? GetBundle()->GetInputDataSource(GetChannel()) : nullptr;
    SetUnitText(source ? source->GetUnitName() : QString());
    UpdateDisplay();
    // SetUnitText balanced against the previous value text, which UpdateDisplay may have replaced
    // since.
    BalanceTextWidths();
}

void ZDataDigitsDisplay::OnBundleDataChanged(ZData::IDataBundle&, ZData::ZBundleDataChangedEventArgs&)
{
    UpdateDisplay();
}

void ZDataDigitsDisplay::OnNumberFormatterChanged(ZData::IDataBundle&,
                                                  ZData::ZInputNumberFormatterChangedEventArgs& args)
{
    // Stored directly, because SetNumberFormatter would write to the input in answer to a change
    // notice.
    m_numberFormatter = args.GetNewFormatter();
    m_noValueText = GetNoValueText();
    UpdateDisplay();
}

void ZDataDigitsDisplay::OnDataStats(ZData::IDataBundle& sender, ZData::ZDataStatsEventArgs& args)
{
    // The base handler goes first, since the text is built from GetStatisticsResult() and not from
    // args.
    ZMeterCommon::OnDataStats(sender, args);
    if (m_statisticsShown && args.GetResult().inputIndex == GetChannel())
        RefreshStatisticsText();
}

void ZDataDigitsDisplay::SetStatisticsShown(bool shown)
{
    if (!m_statisticsElement || shown == m_statisticsShown)
        return;
    m_statisticsShown = shown;
    if (shown) {
        // Shows the result at hand straight away. The answer to the request below arrives through
        // OnDataStats, which refreshes the text.
        RefreshStatisticsText();
        if (GetBundle()) {
            GetBundle()->SetInputStatisticsEnabled(GetChannel(), true);
            RequestInputStatistics();
        }
    }
    m_statisticsElement->setVisible(shown);
    // Makes the layout share out the height anew. If the digits area is resized by that,
    // eventFilter rebalances the texts.
    if (QGraphicsLayout* meterLayout = layout())
        meterLayout->invalidate();
}

// Joins the valid entries with three spaces and skips the others, so a result with only mean and
// maximum shows two parts. With no valid entry the text is empty.
QString ZDataDigitsDisplay::StatisticsText() const
{
    const ZDataStatsList& statistics = GetStatisticsResult().statistics;
    const ZNumberFormatter formatter = GetNumberFormatter();
    const struct
    {
        int position;
        const char* label;
    } parts[] = {{ZDataStatsResult::Mean, "Mean"}, {ZDataStatsResult::Min, "Min"}, {ZDataStatsResult::Max, "Max"}};
    QStringList texts;
    for (const auto& part : parts) {
        if (!ZDataStatsResult::IsEntryValid(statistics, part.position))
            continue;
        const double value = ZDataStatsResult::Entry(statistics, part.position).ToDouble();
        texts << QString::fromLatin1(part.label) + QLatin1Char(' ') + formatter.FormatValue(value);
    }
    return texts.join(QStringLiteral("   "));
}

void ZDataDigitsDisplay::RefreshStatisticsText()
{
    if (m_statisticsElement)
        m_statisticsElement->SetText(StatisticsText());
}

void ZDataDigitsDisplay::BuildContextMenu()
{
    if (!m_contextMenu)
        m_contextMenu = new QMenu;
    // The menu is kept and refilled on each opening, so the check mark shows the current state.
    // Clearing it also deletes the old action and its connection.
    m_contextMenu->clear();
    QAction* statistics = m_contextMenu->addAction(QStringLiteral("Show Statistics"));
    statistics->setCheckable(true);
    statistics->setChecked(m_statisticsShown);
    statistics->setEnabled(m_statisticsElement != nullptr);
    // Connected after setChecked, which would otherwise emit toggled and call SetStatisticsShown
    // while the menu is being built.
    QObject::connect(statistics, &QAction::toggled, this, &ZDataDigitsDisplay::SetStatisticsShown);
}

void ZDataDigitsDisplay::contextMenuEvent(QGraphicsSceneContextMenuEvent* event)
{
    BuildContextMenu();
    event->accept();
    ZViewSceneTransformer* transformer = ZViewSceneTransformer::Instance();
    // If the transformer reports that it showed the menu, the work is done; otherwise the menu
    // opens at the event's screen position.
    if (transformer && transformer->ShowMenuAtItemPoint(this, m_contextMenu, event->pos()))
        return;
    m_contextMenu->exec(event->screenPos());
}

bool ZDataDigitsDisplay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_digitsArea && event->type() == QEvent::GraphicsSceneResize) {
        auto* resize = static_cast<QGraphicsSceneResizeEvent*>(event);
        // An old size of 0 by 0 counts as valid, so growing from nothing balances too. The area
        // already has its new size at this point, and the event is still passed on to the base
        // class.
        if (resize->oldSize().isValid())
            BalanceTextWidths();
    }
    return ZMeterCommon::eventFilter(watched, event);
}

void ZDataDigitsDisplay::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    ZMeterCommon::resizeEvent(event);
}
