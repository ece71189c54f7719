#include "Plot/ZDataSelectorGraphicsItem.h"

#include "Plot/ZDataSelectorGraphicsItemEvents.h"
#include "Plot/ZDataSelectorGraphicsItemMenus.h"
#include "Plot/ZTextItemWidget.h"

#include "DataBundles/ZDataBundleDeletedEventArgs.h"
#include "DataBundles/ZInputDataSetChangedEventArgs.h"
#include "DataBundles/ZInputDataSourceChangedEventArgs.h"
#include "DataBundles/ZInputDataSourceReplacedEventArgs.h"
#include "DataBundles/ZInputUnitChangedEventArgs.h"
#include "DataStore/Contracts/IDataBundle.h"
#include "DataStore/Contracts/IDataMeasurement.h"
#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/Contracts/ISensorMeasurement.h"
#include "DataStore/Contracts/IVideoAnalysisMeasurement.h"
#include "DataStore/Contracts/ZNameChangedEventArgs.h"
#include "DataStore/Contracts/ZUnitChangedEventArgs.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "DataStore/DataSet/IDataRead.h"
#include "DataStore/Repository/ZDataRepository.h"
#include "DataStore/Values/ZUnitRegistry.h"
#include "Foundation/Numbers/NameUnitLabels.h"
#include "Plot/IDataSelectorBundle.h"
#include "Plot/IGUIAppearance.h"
#include "Plot/ZDataSelectorBundleReader.h"
#include "Plot/ZDataSymbolRenderer.h"
#include "Plot/ZViewSceneTransformer.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QSignalMapper>
#include <QStyle>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QWidgetAction>
#include <QtDebug>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kIconGap = 6;
constexpr int kTextInset = 4;
constexpr const char* kTokenFormat = "ZDataToken";

bool IsVideoType(int type)
{
    return type >= 200 && type <= 202;
}

// The widest natural line and the summed line heights of a document.
void MeasureDocument(const QTextDocument* document, qreal& widest, qreal& height)
{
    widest = 0.0;
    height = 0.0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout)
            continue;
        for (int i = 0; i < layout->lineCount(); ++i) {
            widest = std::max(widest, layout->lineAt(i).naturalTextWidth());
            height += layout->lineAt(i).height();
        }
    }
}

} // namespace

int ZDataSelectorGraphicsItem::CurrentUnit(const ZData::IDataSource* source)
{
    return source ? source->GetDataToken().GetUnitType() : -1;
}

void ZDataSelectorGraphicsItem::Warn(int line, const char* text)
{
    qWarning().noquote() << QStringLiteral("ZDataSelectorGraphicsItem") << line << QString::fromLatin1(text);
}

ZDataSelectorGraphicsItem::ZDataSelectorGraphicsItem(QGraphicsItem* parent, int flags, bool queuedSizeSignal)
    : QGraphicsWidget(parent), m_events(std::make_unique<ZDataSelectorGraphicsItemEvents>(*this)),
      m_menus(std::make_unique<ZDataSelectorGraphicsItemMenus>(*this))
{
    setObjectName(QStringLiteral("ZDataSelectorGraphicsItem"));
    qRegisterMetaType<ZDataSelectorGraphicsItem*>("ZDataSelectorGraphicsItem*");
    if (ZDataRepository* repository = ZDataRepository::Instance())
        repository->BuildDefaultSummaryDefinition(m_summaryDefinition);
    if (flags & ListSnapshotColumns) {
        if (ZDataSummaryDefinition* child = m_summaryDefinition.AddChild(13))
            child->AddChild(11);
    }
    if (flags & ListModelColumns) {
        if (ZDataSummaryDefinition* child = m_summaryDefinition.AddChild(15))
            child->AddChild(11);
    }

    setFont(QFont(QStringLiteral("DejaVu Sans"), 8, -1, false));
    const int iconExtent = QApplication::style()->pixelMetric(QStyle::PM_ButtonIconSize);
    m_iconSize = QSize(iconExtent, iconExtent);
    setAcceptHoverEvents(true);
    setAcceptDrops(true);

    // The label never edits its text; the item holds it and gives its size.
    m_editor = new ZTextItemWidget(this, false);
    m_editor->setFont(font());
    m_editor->document()->setUndoRedoEnabled(false);
    m_editor->setAcceptHoverEvents(false);
    m_editor->setTextInteractionFlags(Qt::NoTextInteraction);
    m_editor->setVisible(false);
    connect(m_editor->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &ZDataSelectorGraphicsItem::EditorSizeChanged,
            queuedSizeSignal ? Qt::QueuedConnection : Qt::AutoConnection);

    connect(this, &ZDataSelectorGraphicsItem::DataSetNameChanged, this,
            &ZDataSelectorGraphicsItem::SlotDataSetNameChanged);
    connect(this, &ZDataSelectorGraphicsItem::DataMeasurementNameChanged, this,
            &ZDataSelectorGraphicsItem::SlotDataMeasurementNameChanged);
    connect(this, &ZDataSelectorGraphicsItem::DataMeasurementUnitNameChanged, this,
            &ZDataSelectorGraphicsItem::SlotDataMeasurementUnitNameChanged);

    m_addMeasurementMapper = new QSignalMapper(this);
    m_menuMapper = new QSignalMapper(this);
    m_mainMenu = new QMenu;
    m_mainMenu->setObjectName(QStringLiteral("ZDataSelectorMenu"));
    m_addMeasurementList = new QMenu;
    m_addMeasurementSubmenu = new QMenu;
    m_addMeasurementListAction = new QWidgetAction(m_addMeasurementSubmenu);
    m_addMeasurementListAction->setDefaultWidget(m_addMeasurementList);
    m_addMeasurementSubmenu->addAction(m_addMeasurementListAction);
    setFlag(QGraphicsItem::ItemClipsToShape);
}

ZDataSelectorGraphicsItem::~ZDataSelectorGraphicsItem()
{
    UnsubscribeEvents();
    if (m_mainMenu && m_addMeasurementSubmenu)
        m_mainMenu->removeAction(m_addMeasurementSubmenu->menuAction());
    delete m_mainMenu;
    // The list is the widget action's default widget: the action deletes it
    // with the submenu.
    delete m_addMeasurementSubmenu;
}

// ---- reading the channel ----

IDataSelectorBundle* ZDataSelectorGraphicsItem::Reader() const
{
    return m_bundle ? m_reader : nullptr;
}

ZData::IDataSource* ZDataSelectorGraphicsItem::ChannelSource() const
{
    IDataSelectorBundle* reader = Reader();
    return reader ? reader->GetDataSource(m_channel) : nullptr;
}

bool ZDataSelectorGraphicsItem::ChannelHasDataSetSource() const
{
    IDataSelectorBundle* reader = Reader();
    return reader && reader->HasDataSetSource(m_channel);
}

bool ZDataSelectorGraphicsItem::SensorUnavailable() const
{
    IDataSelectorBundle* reader = Reader();
    ZData::IDataMeasurement* measurement = reader ? reader->GetMeasurement(m_channel) : nullptr;
    if (!measurement || measurement->GetDataSourceType() != kSensorMeasurementType)
        return false;
    const auto* sensor = dynamic_cast<const ZData::ISensorMeasurement*>(measurement);
    // A sensor column without its hardware measurement has no sensor now.
    return !sensor || !sensor->GetHardwareMeasurement();
}

QString ZDataSelectorGraphicsItem::GetSourceName(int channel) const
{
    IDataSelectorBundle* reader = Reader();
    return reader ? GetNameByConvention(reader->GetDataSource(channel), m_namingConvention) : QString();
}

int ZDataSelectorGraphicsItem::GetSourceType(int channel) const
{
    IDataSelectorBundle* reader = Reader();
    ZData::IDataSource* source = reader ? reader->GetDataSource(channel) : nullptr;
    return source ? source->GetDataSourceType() : 0;
}

bool ZDataSelectorGraphicsItem::HasDataSource(int channel) const
{
    IDataSelectorBundle* reader = Reader();
    return reader && reader->HasDataSource(channel);
}

bool ZDataSelectorGraphicsItem::HasDynamicSource() const
{
    ZData::IDataSource* source = ChannelSource();
    if (!source)
        return false;
    if (source->GetDataSourceType() == kSensorMeasurementType ||
        dynamic_cast<ZData::IVideoAnalysisMeasurement*>(source))
        return true;
    return source->IsVariable();
}

// ---- text ----

QString ZDataSelectorGraphicsItem::ComposeLabelText(ZData::IDataSource* source) const
{
    return ComposeLabelText(source, m_showUnits, false);
}

QString ZDataSelectorGraphicsItem::ComposeLabelText(ZData::IDataSource* source, bool withUnit,
                                                    bool forceUnit) const
{
    IDataSelectorBundle* reader = Reader();
    if (!source || !reader)
        return m_customText;
    if (m_runSelectionEnabled && m_namingConvention != CustomText) {
        // A run's label names the run its channel shows, never the column:
        // before any run it stays empty.
        ZData::IDataInfo* dataSet =
            m_showDataSetName && ChannelHasDataSetSource() ? reader->GetDataSet(m_channel) : nullptr;
        return dataSet ? dataSet->GetName() : QString();
    }
    int flags = 4;
    if (m_showChannelIDName && m_namingConvention != GenericName)
        flags |= 1;
    if (m_showMeasurementSymbol)
        flags |= 8;
    QString name = m_namingConvention == CustomText
                       ? reader->GetInputNameWithText(m_channel, m_customText, flags)
                       : reader->GetInputName(m_channel, m_namingConvention, flags);
    if (m_namingConvention == GenericName && ZUnitRegistry::IsSpecialUnit(CurrentUnit(source)))
        name = m_customText;
    if (!withUnit)
        return name;
    const QString unit = reader->GetInputUnitText(m_channel, flags);
    if (source->GetGenericType() == 2 && unit.isEmpty())
        return name;
    const bool multiLine = m_wrapText && m_namingConvention != SymbolName;
    return JoinNameAndUnit(name, unit, multiLine, forceUnit);
}

QString ZDataSelectorGraphicsItem::GetNameByConvention(ZData::IDataSource* source, int convention) const
{
    if (!source)
        return QString();
    switch (convention) {
    case GenericName:
        return ZUnitRegistry::IsSpecialUnit(CurrentUnit(source)) ? m_customText
                                                                 : source->GetGenericTypeName();
    case ShortName:
        return source->GetShortName();
    case LongName:
        return source->GetLongName();
    case SymbolName:
        return source->GetSymbolName();
    case MeasurementName:
        return source->GetMeasurementName();
    default:
        return m_customText;
    }
}

void ZDataSelectorGraphicsItem::SetNameByConvention(ZData::IDataSource* source, const QString& text)
{
    if (!source)
        return;
    switch (m_namingConvention) {
    case GenericName:
        return;
    case ShortName:
        source->SetShortName(text);
        return;
    case LongName:
        source->SetLongName(text);
        return;
    case SymbolName:
        source->SetSymbolName(text);
        return;
    default:
        m_customText = text;
    }
}

QString ZDataSelectorGraphicsItem::GetLabelText() const
{
    return m_editor ? m_editor->toPlainText() : QString();
}

void ZDataSelectorGraphicsItem::SetLabelFont(const QFont& labelFont)
{
    setFont(labelFont);
    FollowFont();
    updateGeometry();
    if (!m_wrapText)
        FitToText();
}

QString ZDataSelectorGraphicsItem::GetShownText() const
{
    const QString text = GetLabelText();
    if (!m_elideText || m_wrapText)
        return text;
    // The text is drawn inside the editor's rectangle less the inset on both
    // sides: that is its room, not the whole label.
    const qreal room = std::max<qreal>(0.0, m_editorRect.width() - 2 * kTextInset);
    return ElideKeepingEnd(text, QFontMetricsF(font()), room);
}

QString ZDataSelectorGraphicsItem::ElideKeepingEnd(const QString& text, const QFontMetricsF& metrics,
                                                   qreal width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    int split = text.lastIndexOf(QLatin1String(" - "));
    if (split <= 0)
        split = text.lastIndexOf(QLatin1Char(' '));
    if (split > 0) {
        const QString head = text.left(split);
        const QString tail = text.mid(split);
        const QString ellipsis(QChar(0x2026));
        if (metrics.horizontalAdvance(ellipsis + tail) <= width) {
            // The pieces are measured apart; a pixel less each turn keeps the
            // joined text inside the width whatever the shaping does.
            for (qreal room = width - metrics.horizontalAdvance(tail); room >= 0; room -= 1) {
                QString shown = metrics.elidedText(head, Qt::ElideRight, room);
                if (shown.isEmpty())
                    shown = ellipsis;
                shown += tail;
                if (metrics.horizontalAdvance(shown) <= width)
                    return shown;
            }
            return ellipsis + tail;
        }
    }
    return metrics.elidedText(text, Qt::ElideLeft, width);
}

void ZDataSelectorGraphicsItem::SetLabelText(const QString& text)
{
    if (!m_editor)
        return;
    m_editor->setPlainText(text);
    if (!m_wrapText)
        FitToText();
    updateGeometry();
    update();
}

void ZDataSelectorGraphicsItem::SetCustomText(const QString& text)
{
    m_customText = text;
    if (m_namingConvention != CustomText)
        return;
    ZData::IDataSource* source = ChannelSource();
    const QString shown = source && m_customUnitList.isEmpty() ? ComposeLabelText(source) : m_customText;
    if (m_editor)
        m_editor->setPlainText(shown);
    if (!m_wrapText)
        FitToText();
    updateGeometry();
    update();
}

void ZDataSelectorGraphicsItem::SetCustomTextDisplayFlag(bool on)
{
    m_customTextDisplay = on;
    if (m_namingConvention != CustomText)
        return;
    if (m_editor)
        m_editor->setPlainText(m_customText);
    FitToText();
    updateGeometry();
    update();
}

void ZDataSelectorGraphicsItem::SetTextColor(const QColor& color)
{
    m_textColor = color;
    update();
}

void ZDataSelectorGraphicsItem::SetMeasurementSelectionEnabled(bool on)
{
    m_measurementSelectionEnabled = on;
    if (on) {
        m_runSelectionEnabled = false;
        m_showUnits = true;
    }
    SetOrientation(m_orientation, m_wrapText);
}

void ZDataSelectorGraphicsItem::SetUnitSelectionEnabled(bool on)
{
    m_unitSelectionEnabled = on;
    if (on) {
        m_runSelectionEnabled = false;
        m_showUnits = true;
    }
    SetOrientation(m_orientation, m_wrapText);
}

void ZDataSelectorGraphicsItem::SetRunSelectionEnabled(bool on)
{
    m_runSelectionEnabled = on;
    if (on) {
        m_measurementSelectionEnabled = false;
        m_unitSelectionEnabled = false;
        m_showDataSetName = true;
        m_showDataSetSymbol = true;
    }
    SetOrientation(m_orientation, m_wrapText);
}

void ZDataSelectorGraphicsItem::SetOrientation(int orientation, bool wrapText)
{
    QTextDocument* document = m_editor ? m_editor->document() : nullptr;
    m_orientation = orientation;
    m_wrapText = wrapText;
    if (orientation == Vertical) {
        if (rotation() != -90.0)
            setRotation(-90.0);
    } else if (orientation == Horizontal) {
        setRotation(0.0);
    }
    if (wrapText) {
        m_alignment = Qt::AlignHCenter;
        m_textFlags = GetWrapTextFlags();
    } else {
        m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
        m_textFlags = Qt::TextSingleLine;
    }
    if (document) {
        if (wrapText) {
            QTextOption option = document->defaultTextOption();
            option.setAlignment(Qt::AlignHCenter);
            option.setWrapMode(QTextOption::WrapAnywhere);
            document->setDefaultTextOption(option);
        }
        QTextFrameFormat format = document->rootFrame()->frameFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore | QTextFormat::PageBreak_AlwaysAfter);
        document->rootFrame()->setFrameFormat(format);
    }
}

// ---- IDataSelector ----

void ZDataSelectorGraphicsItem::SetShowDataSetName(bool show)
{
    m_showDataSetName = show;
    ZData::IDataInfo* dataSet = Reader() ? Reader()->GetDataSet(m_channel) : nullptr;
    if (show && ChannelHasDataSetSource() && dataSet)
        SetLabelText(dataSet->GetName());
    else
        SetLabelText(QString());
}

void ZDataSelectorGraphicsItem::SetShowDataSetSymbol(bool show)
{
    m_showDataSetSymbol = show;
    if (!m_showDataSetSymbol && !m_showDataSetName) {
        SetLabelText(QString());
    } else if (ChannelHasDataSetSource()) {
        if (ZData::IDataInfo* dataSet = Reader()->GetDataSet(m_channel)) {
            SetLabelText(dataSet->GetName());
            return;
        }
    } else {
        SetLabelText(QString());
    }
    FitToText();
}

void ZDataSelectorGraphicsItem::SetShowMeasurementSymbol(bool show)
{
    m_showMeasurementSymbol = show;
    if (m_bundle)
        SetLabelText(ComposeLabelText(ChannelSource()));
}

void ZDataSelectorGraphicsItem::SetShowUnits(bool show)
{
    m_showUnits = show;
    if (ZData::IDataSource* source = ChannelSource())
        SetLabelText(ComposeLabelText(source, show, show));
}

void ZDataSelectorGraphicsItem::SetNamingConvention(int convention)
{
    if (convention == m_namingConvention)
        return;
    m_namingConvention = convention;
    emit NamingConventionChanged(this, convention);
    if (ZData::IDataSource* source = ChannelSource())
        SetLabelText(ComposeLabelText(source));
}

void ZDataSelectorGraphicsItem::EditMeasurementAndUnits()
{
    if (!m_showUnits) {
        m_showUnits = true;
        if (ZData::IDataSource* source = ChannelSource())
            SetLabelText(ComposeLabelText(source, true, true));
    }
    m_zone = MeasurementZone;
}

// ---- slots ----

void ZDataSelectorGraphicsItem::SlotDataSetNameChanged(ZDataSelectorGraphicsItem*, QString& newName)
{
    if (!m_bundle) {
        Warn(__LINE__, " - Data Channel not set.");
        return;
    }
    if (!m_runSelectionEnabled)
        return;
    if (ZData::IDataInfo* dataSet = m_reader->GetDataSet(m_channel))
        dataSet->SetName(newName);
    else
        Warn(__LINE__, " - Failed to find data set from data bundle.");
}

void ZDataSelectorGraphicsItem::SlotDataUnitChanged(int unitID)
{
    emit UserRequestUnitChange(this, unitID);
}

void ZDataSelectorGraphicsItem::SlotDataMeasurementNameChanged(ZDataSelectorGraphicsItem*, QString& newName,
                                                               int)
{
    if (!m_bundle) {
        Warn(__LINE__, " - Data Channel not set.");
        return;
    }
    ZData::IDataSource* source = ChannelSource();
    if (newName.isEmpty()) {
        newName = ComposeLabelText(source);
        SetLabelText(newName);
    } else if (m_measurementSelectionEnabled) {
        SetNameByConvention(source, newName);
    }
}

void ZDataSelectorGraphicsItem::SlotDataMeasurementUnitNameChanged(ZDataSelectorGraphicsItem*,
                                                                   QString& newName)
{
    if (!m_bundle) {
        Warn(__LINE__, " - Data Channel not set.");
        return;
    }
    if (!m_measurementSelectionEnabled)
        return;
    ZData::IDataSource* source = ChannelSource();
    if (!source) {
        Warn(__LINE__, " - Failed to find data source from the data bundle.");
        return;
    }
    if (newName.isEmpty())
        m_showUnits = false;
    source->SetCustomUnitString(newName, 0);
}

void ZDataSelectorGraphicsItem::EditorSizeChanged(const QSizeF& size)
{
    if (m_wrapText)
        setGeometry(QRectF(pos(), QSizeF(geometry().width(), size.height())));
    emit SizeChanged(this, size);
}

// ---- geometry ----

int ZDataSelectorGraphicsItem::IconSpace() const
{
    if (m_icon.isNull())
        return 0;
    if (ChannelHasDataSetSource() && m_runSelectionEnabled && m_orientation != Vertical) {
        if (m_showDataSetName && m_showDataSetSymbol)
            return m_iconSize.width() + kIconGap;
        if (m_showDataSetSymbol)
            return m_iconSize.width();
        return 0;
    }
    if (SensorUnavailable() && m_measurementSelectionEnabled)
        return m_iconSize.width() + kIconGap;
    return 0;
}

QRectF ZDataSelectorGraphicsItem::LabelRect() const
{
    const QRectF whole = rect();
    if (!m_wrapText || !m_editor)
        return whole;
    const QTextDocument* document = m_editor->document();
    const qreal margin = document->documentMargin();
    qreal halfWidth = margin + IconSpace() / 2.0;
    if (!m_runSelectionEnabled || m_showDataSetName) {
        qreal widest = 0.0;
        qreal height = 0.0;
        MeasureDocument(document, widest, height);
        halfWidth += widest / 2.0;
    }
    const qreal centre = whole.center().x();
    return QRectF(QPointF(centre - halfWidth, whole.top()), QPointF(centre + halfWidth, whole.bottom()));
}

QPainterPath ZDataSelectorGraphicsItem::shape() const
{
    QPainterPath path;
    path.addRect(LabelRect());
    return path;
}

QSizeF ZDataSelectorGraphicsItem::sizeHint(Qt::SizeHint which, const QSizeF& constraint) const
{
    if (!m_editor)
        return QGraphicsWidget::sizeHint(which, constraint);
    FollowFont();
    const QTextDocument* document = m_editor->document();
    const qreal margin = document->documentMargin();
    // Only the preferred size follows the text: the label never grows or
    // shrinks by itself (FitToText and the owners size it).
    if (which == Qt::MinimumSize)
        return QSizeF(0, 0);
    if (which == Qt::MaximumSize)
        return QSizeF((1 << 24) - 1, (1 << 24) - 1);
    if (m_wrapText) {
        qreal widest = 0.0;
        qreal height = 0.0;
        MeasureDocument(document, widest, height);
        return QSizeF(2 * margin + widest + IconSpace(), 2 * margin + height);
    }
    qreal lineWidth = 0.0;
    qreal lineHeight = QFontMetricsF(m_editor->font()).height();
    // The document lays itself out again on demand: its lines may still be
    // those of the font before.
    document->size();
    const QTextBlock first = document->begin();
    if (first.isValid() && first.layout() && first.layout()->lineCount() > 0) {
        lineWidth = first.layout()->lineAt(0).naturalTextWidth();
        lineHeight = first.layout()->lineAt(0).height();
    }
    if (m_runSelectionEnabled && !m_showDataSetName && ChannelHasDataSetSource())
        return QSizeF(IconSpace() + 2 * margin, lineHeight + 2 * margin);
    return QSizeF(IconSpace() + lineWidth + 2 * margin, lineHeight + 2 * margin);
}

void ZDataSelectorGraphicsItem::setGeometry(const QRectF& rect)
{
    QGraphicsWidget::setGeometry(rect);
    UpdateEditorGeometry();
}

void ZDataSelectorGraphicsItem::UpdateEditorGeometry()
{
    qreal left = 0.0;
    qreal top = 0.0;
    if (const QGraphicsLayoutItem* parent = parentLayoutItem()) {
        qreal right = 0.0;
        qreal bottom = 0.0;
        parent->getContentsMargins(&left, &top, &right, &bottom);
    }
    const QSizeF size = geometry().size();
    const int icon = IconSpace();
    m_editorRect = QRectF(left + icon, top, size.width() - icon, size.height());
    if (m_editor) {
        m_editor->setPos(m_editorRect.topLeft());
        if (!m_wrapText)
            m_editor->document()->setPageSize(QSizeF(-1, -1));
        else
            m_editor->setTextWidth(std::max<qreal>(0.0, m_editorRect.width()));
    }
}

void ZDataSelectorGraphicsItem::FollowFont() const
{
    // A widget not yet polished by its scene hears of no font change: the
    // text item, which measures the label, takes the label's font here.
    if (m_editor && m_editor->font() != font())
        m_editor->setFont(font());
}

void ZDataSelectorGraphicsItem::FitToText()
{
    if (!m_editor || m_icon.isNull())
        return;
    const QSizeF preferred = sizeHint(Qt::PreferredSize);
    UpdateEditorGeometry();
    if (!m_wrapText && (m_orientation == Horizontal || m_orientation == Vertical)) {
        // Whole pixels: the owners lay out around the label without
        // half-pixel seams.
        resize(std::ceil(preferred.width()), std::ceil(preferred.height()));
    } else {
        qreal available = rect().width() - 8;
        if (SensorUnavailable())
            available -= m_iconSize.width() + kIconGap;
        const QFontMetricsF metrics(font());
        const QRectF bounds = metrics
                                  .boundingRect(QRectF(0, 0, std::max<qreal>(available, 1.0), 1e6),
                                                m_alignment | m_textFlags, GetLabelText())
                                  .adjusted(-4, -4, 4, 4);
        resize(std::ceil(preferred.width()), std::ceil(bounds.height()));
    }
    update();
}

void ZDataSelectorGraphicsItem::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    UpdateEditorGeometry();
    emit SizeChanged(this, size());
}

bool ZDataSelectorGraphicsItem::event(QEvent* event)
{
    const bool handled = QGraphicsWidget::event(event);
    if (event->type() == QEvent::FontChange && m_editor) {
        m_editor->setFont(font());
        // The owner's layout asks again for the size of the new font: a
        // label sized with the font before would cut its text.
        updateGeometry();
        if (!m_wrapText)
            FitToText();
    }
    return handled;
}

bool ZDataSelectorGraphicsItem::eventFilter(QObject* watched, QEvent* event)
{
    return QGraphicsWidget::eventFilter(watched, event);
}

// ---- painting ----

bool ZDataSelectorGraphicsItem::DrawsLeftIcon() const
{
    return (ChannelHasDataSetSource() && m_showDataSetSymbol) ||
           (SensorUnavailable() && m_measurementSelectionEnabled);
}

void ZDataSelectorGraphicsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->save();
    painter->setFont(font());
    painter->setClipRect(painter->clipBoundingRect().adjusted(-1, -1, 1, 1), Qt::IntersectClip);

    const bool hasSource = HasDataSource(m_channel) || ChannelHasDataSetSource();
    // The pointer's presence comes from the hover events: asking the view
    // (isUnderMouse) reads the cursor from the window system on every paint.
    const bool frame = m_alwaysShowFrame || ((m_hovered || m_menuOpen) && !m_customTextDisplay) ||
                       (!hasSource && !m_runSelectionEnabled && !m_customTextDisplay);
    const QRectF label = LabelRect();
    if (frame) {
        const IGUIAppearance* appearance = IGUIAppearance::Instance();
        QLinearGradient gradient;
        if (appearance)
            gradient = m_zone == NoZone ? appearance->GetNormalGradient() : appearance->GetHoverGradient();
        gradient.setStart(rect().topLeft());
        gradient.setFinalStop(rect().bottomLeft());
        painter->setPen(appearance ? appearance->GetHighlightPen() : QPen(Qt::black));
        painter->setBrush(gradient);
        painter->drawRoundedRect(label, 5, 5, Qt::AbsoluteSize);
    }

    const bool sensorIcon = SensorUnavailable() && m_measurementSelectionEnabled;
    QRectF textRect;
    if (m_wrapText) {
        QRectF inset = rect().adjusted(kTextInset, kTextInset, -kTextInset, -kTextInset);
        const QFontMetricsF metrics(font());
        if (DrawsLeftIcon()) {
            inset.setLeft(inset.left() + m_iconSize.width() + kIconGap);
            textRect = metrics.boundingRect(inset, m_alignment | m_textFlags, GetLabelText());
            textRect.moveCenter(inset.center());
        } else if (ChannelHasDataSetSource() && !m_showDataSetSymbol) {
            textRect = metrics.boundingRect(inset, m_alignment | m_textFlags, GetLabelText());
            textRect.moveCenter(inset.center());
        } else {
            textRect = inset;
        }
    } else {
        textRect = m_editorRect.adjusted(kTextInset, kTextInset, -kTextInset, -kTextInset);
    }

    if (m_showDataSetName || m_measurementSelectionEnabled || m_unitSelectionEnabled ||
        (m_runSelectionEnabled && !ChannelHasDataSetSource())) {
        painter->setPen(m_textColor);
        painter->drawText(textRect, m_alignment | m_textFlags | Qt::TextIncludeTrailingSpaces,
                          GetShownText());
    }

    // The run's symbol goes only where the label keeps space for it: without
    // an icon the name starts at the left edge and the symbol would cover it.
    if ((m_showDataSetSymbol && m_runSelectionEnabled && IconSpace() > 0) || sensorIcon) {
        const QPointF centre = label.center();
        QRectF iconRect;
        if (!m_showDataSetName && !m_measurementSelectionEnabled) {
            const qreal lineHeight = QFontMetricsF(font()).height();
            const qreal margin = m_editor ? m_editor->document()->documentMargin() : 0.0;
            const qreal d = (lineHeight + 2 * margin - m_iconSize.height()) / 2.0;
            iconRect = label.adjusted(4, d, -4, -d);
        } else {
            iconRect = QRectF(QPointF(label.left() + 4, centre.y() - m_iconSize.height() / 2.0), m_iconSize);
        }
        ZData::IDataInfo* dataSet = Reader() ? Reader()->GetDataSet(m_channel) : nullptr;
        if (m_runSelectionEnabled && dataSet) {
            ZDataSymbol* symbol = dataSet->GetSymbol();
            ZDataSymbolRenderer renderer(symbol ? *symbol : ZDataSymbol());
            if (QSvgRenderer* svg = renderer.GetRenderer())
                svg->render(painter, iconRect);
        } else if (sensorIcon && !m_icon.isNull()) {
            const bool smooth = painter->testRenderHint(QPainter::SmoothPixmapTransform);
            painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
            m_icon.paint(painter, iconRect.toRect(), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
            painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        }
    }
    painter->restore();
}

// ---- pointer ----

void ZDataSelectorGraphicsItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    if (m_customTextDisplay) {
        event->ignore();
        return;
    }
    m_zone = NoZone;
    m_hovered = true;
    QGraphicsWidget::hoverEnterEvent(event);
}

void ZDataSelectorGraphicsItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    if (m_customTextDisplay) {
        event->ignore();
        return;
    }
    const bool unitShown = (HasDataSource(m_channel) || !m_customUnitList.isEmpty()) && m_showUnits;
    const bool inside = LabelRect().contains(event->pos());
    if (inside && !unitShown && m_measurementSelectionEnabled)
        m_zone = MeasurementZone;
    else if (inside && m_runSelectionEnabled && (m_showDataSetName || m_showDataSetSymbol))
        m_zone = RunZone;
    else
        m_zone = NoZone;
    if (m_zone != NoZone) {
        setCursor(Qt::PointingHandCursor);
    } else {
        const QGraphicsWidget* parent = parentWidget();
        setCursor(parent ? parent->cursor().shape() : Qt::ArrowCursor);
    }
    update();
}

void ZDataSelectorGraphicsItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    m_hovered = false;
    if (!m_menuOpen) {
        m_zone = NoZone;
        update();
    }
    QGraphicsWidget::hoverLeaveEvent(event);
}

void ZDataSelectorGraphicsItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_bundle || !m_mainMenu || m_mainMenu->isVisible() || event->button() != Qt::LeftButton ||
        m_zone == NoZone || m_customTextDisplay) {
        event->ignore();
        return;
    }
    m_menuOpen = true;
    PopulateMenu();
    emit AboutToShowMenu(this, m_mainMenu);
    if (!m_mainMenu->actions().isEmpty()) {
        QRectF r = LabelRect();
        const int left = int(r.left());
        const int right = int(r.right());
        r.setLeft(std::max(0, std::min(left, right)));
        const QPointF anchor = m_orientation == Vertical ? r.topLeft() : r.bottomLeft();
        if (scene() && scene()->mouseGrabberItem() == this)
            ungrabMouse();
        ZViewSceneTransformer* transformer = ZViewSceneTransformer::Instance();
        if (!transformer || !transformer->ShowMenuAtItemPoint(this, m_mainMenu, anchor))
            ExecMenu();
    }
    m_menuOpen = false;
    m_zone = NoZone;
    event->accept();
    update();
}

void ZDataSelectorGraphicsItem::ExecMenu()
{
    if (!m_mainMenu)
        return;
    m_menuOpen = true;
    m_mainMenu->exec(MenuPosition());
    m_menuOpen = false;
}

QPoint ZDataSelectorGraphicsItem::MenuPosition() const
{
    const QRectF local = LabelRect();
    const QSize menuSize = m_mainMenu ? m_mainMenu->sizeHint() : QSize();
    QRectF screenRect;
    ZViewSceneTransformer* transformer = ZViewSceneTransformer::Instance();
    if (transformer) {
        screenRect = transformer->MapItemRectOut(const_cast<ZDataSelectorGraphicsItem*>(this), local, true);
    } else if (scene() && !scene()->views().isEmpty()) {
        // Without a transformer: the first view that shows the label maps it.
        const QGraphicsView* view = scene()->views().first();
        const QRect viewRect = view->mapFromScene(mapToScene(local)).boundingRect();
        screenRect = QRectF(view->viewport()->mapToGlobal(viewRect.topLeft()), viewRect.size());
    } else {
        screenRect = local;
    }
    const QPoint topLeft = screenRect.topLeft().toPoint();
    int x = topLeft.x();
    int y = topLeft.y();
    const QScreen* screen = QGuiApplication::screenAt(topLeft);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 20, 1 << 20);
    const int height = int(std::lround(screenRect.height()));
    if (y + height + menuSize.height() <= available.bottom() + 1)
        y += height;
    else
        y -= menuSize.height();
    if (layoutDirection() == Qt::RightToLeft)
        x = x + int(std::lround(screenRect.width())) - menuSize.width();
    return QPoint(x, y);
}

// ---- drag and drop ----

bool ZDataSelectorGraphicsItem::DecodeDragToken(const QMimeData* mime, ZDataToken& token) const
{
    if (!mime || !mime->hasFormat(QString::fromLatin1(kTokenFormat)))
        return false;
    return token.ReadFromMimeData(mime);
}

bool ZDataSelectorGraphicsItem::AcceptsToken(const ZDataToken& token)
{
    if (m_genericTypeFilter == -1)
        return true;
    ZDataRepository* repository = ZDataRepository::Instance();
    ZData::IDataSource* source = repository ? repository->FindDataSource(token.GetEUID()) : nullptr;
    return source && source->GetGenericType() == m_genericTypeFilter;
}

void ZDataSelectorGraphicsItem::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    ZDataToken token;
    if (DecodeDragToken(event->mimeData(), token) && AcceptsToken(token) &&
        !IsVideoType(token.GetSourceType()))
        event->accept();
    else
        event->ignore();
}

void ZDataSelectorGraphicsItem::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    ZDataToken token;
    if (DecodeDragToken(event->mimeData(), token) && AcceptsToken(token) &&
        !IsVideoType(token.GetSourceType())) {
        m_zone = MeasurementZone;
        event->accept();
    } else {
        event->ignore();
    }
}

void ZDataSelectorGraphicsItem::dragLeaveEvent(QGraphicsSceneDragDropEvent* event)
{
    m_zone = NoZone;
    QGraphicsWidget::dragLeaveEvent(event);
}

void ZDataSelectorGraphicsItem::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    // The drop applies the checks of enter and move: a video token or data
    // that do not decode are refused here too.
    ZDataToken token;
    if (!DecodeDragToken(event->mimeData(), token) || !AcceptsToken(token) ||
        IsVideoType(token.GetSourceType())) {
        event->ignore();
        return;
    }
    emit UserRequestMeasurementChange(this, token);
    event->accept();
}

void ZDataSelectorGraphicsItem::SetDataChannel(int channel, ZData::IDataBundle* bundle)
{
    m_events->SetDataChannel(channel, bundle);
}

void ZDataSelectorGraphicsItem::SetSourceSubscriptions(ZData::IDataSource* source, bool subscribe)
{
    m_events->SetSourceSubscriptions(source, subscribe);
}

void ZDataSelectorGraphicsItem::SetDataSetSubscriptions(ZData::IDataInfo* dataSet, bool subscribe)
{
    m_events->SetDataSetSubscriptions(dataSet, subscribe);
}

void ZDataSelectorGraphicsItem::SubscribeEvents()
{
    m_events->SubscribeEvents();
}

void ZDataSelectorGraphicsItem::UnsubscribeEvents()
{
    m_events->UnsubscribeEvents();
}

void ZDataSelectorGraphicsItem::OnDataBundleDeleted(ZData::IDataBundle&, ZData::ZDataBundleDeletedEventArgs&)
{
    m_events->OnDataBundleDeleted();
}

void ZDataSelectorGraphicsItem::OnInputDataSetChanged(ZData::IDataBundle&,
                                                      ZData::ZInputDataSetChangedEventArgs& args)
{
    m_events->OnInputDataSetChanged(args);
}

void ZDataSelectorGraphicsItem::OnInputDataSourceChanged(ZData::IDataBundle&,
                                                         ZData::ZInputDataSourceChangedEventArgs& args)
{
    m_events->OnInputDataSourceChanged(args);
}

void ZDataSelectorGraphicsItem::OnInputDataSourceReplaced(ZData::IDataBundle& sender,
                                                          ZData::ZInputDataSourceReplacedEventArgs& args)
{
    m_events->OnInputDataSourceReplaced(sender, args);
}

void ZDataSelectorGraphicsItem::OnRepositoryDataSourceReplaced(ZData::IRepository&,
                                                               ZData::ZDataSourceReplacedEventArgs& args)
{
    m_events->OnRepositoryDataSourceReplaced(args);
}

void ZDataSelectorGraphicsItem::OnSourceNameChanged(ZData::IDataSource& sender,
                                                    ZData::ZNameChangedEventArgs& args)
{
    m_events->OnSourceNameChanged(sender, args);
}

void ZDataSelectorGraphicsItem::OnSourceDisplayChanged(ZData::IDataSource& sender)
{
    m_events->OnSourceDisplayChanged(sender);
}

void ZDataSelectorGraphicsItem::OnInputUnitChanged(ZData::IDataBundle&,
                                                   ZData::ZInputUnitChangedEventArgs& args)
{
    m_events->OnInputUnitChanged(args);
}

void ZDataSelectorGraphicsItem::OnSourceUnitChanged(ZData::IDataSource& sender,
                                                    ZData::ZUnitChangedEventArgs& args)
{
    m_events->OnSourceUnitChanged(sender, args);
}

void ZDataSelectorGraphicsItem::OnDataSetNameChanged(ZData::IDataInfo&,
                                                     ZData::ZDataSetNameChangedEventArgs& args)
{
    m_events->OnDataSetNameChanged(args);
}

void ZDataSelectorGraphicsItem::OnDataSetSymbolChanged(ZData::IDataInfo&, ZData::ZDataSymbolChangedEventArgs&)
{
    m_events->OnDataSetSymbolChanged();
}

bool ZDataSelectorGraphicsItem::BuildSummary(ZDataSummary& summary) const
{
    return m_menus->BuildSummary(summary);
}

void ZDataSelectorGraphicsItem::PopulateMenu()
{
    m_menus->PopulateMenu();
}

void ZDataSelectorGraphicsItem::PopulateMeasurementMenu()
{
    m_menus->PopulateMeasurementMenu();
}

void ZDataSelectorGraphicsItem::PopulateMenuWithRuns()
{
    m_menus->PopulateMenuWithRuns();
}

void ZDataSelectorGraphicsItem::AddExtraMenuOptions(ZDataSelectorGraphicsItem*, QMenu*)
{
    m_menus->AddExtraMenuOptions();
}

void ZDataSelectorGraphicsItem::PopulateAddMeasurementMenu()
{
    m_menus->PopulateAddMeasurementMenu();
}

void ZDataSelectorGraphicsItem::AddMeasurementMenuItem(ZData::IDataSource* current,
                                                       ZData::IDataSource* candidate, const ZDataToken& token,
                                                       bool allowUnitNameMatch)
{
    m_menus->AddMeasurementMenuItem(current, candidate, token, allowUnitNameMatch);
}

QAction* ZDataSelectorGraphicsItem::CreateMeasurementAction(ZData::IDataSource* measurement,
                                                            const ZDataToken& token, bool withChannelIDName,
                                                            bool isSensor, QWidget* parent)
{
    return m_menus->CreateMeasurementAction(measurement, token, withChannelIDName, isSensor, parent);
}

void ZDataSelectorGraphicsItem::SlotChangeMeasurement(const QString& measurementID)
{
    m_menus->SlotChangeMeasurement(measurementID);
}

void ZDataSelectorGraphicsItem::SlotChangeDataSet(const QString& datasetID)
{
    m_menus->SlotChangeDataSet(datasetID);
}

void ZDataSelectorGraphicsItem::SlotAddMeasurement(const QString& measurementID)
{
    m_menus->SlotAddMeasurement(measurementID);
}
