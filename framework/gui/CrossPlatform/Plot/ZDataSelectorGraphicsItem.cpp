/*
 * A graphics-scene label for one channel of a data bundle: it shows the channel's measurement,
 * unit or run and passes the user's input on to menus, renames and drops. The item holds the
 * shared state, such as bundle, reader, channel, display switches and text item, while six
 * collaborators built on a reference to it do the composing, layout, painting, pointer handling,
 * menus and data events. Channel reads mostly go through Reader(), which is null without a bundle.
 * Most display switches store their flag first and then rebuild the text through SetLabelText,
 * which also refits the label.
 */
#include "Plot/ZDataSelectorGraphicsItem.h"

#include "Plot/ZDataSelectorGraphicsItemEvents.h"
#include "Plot/ZDataSelectorGraphicsItemLayout.h"
#include "Plot/ZDataSelectorGraphicsItemMenus.h"
#include "Plot/ZDataSelectorGraphicsItemPainter.h"
#include "Plot/ZDataSelectorGraphicsItemPointer.h"
#include "Plot/ZDataSelectorGraphicsItemText.h"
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
#include "Plot/IDataSelectorBundle.h"
#include "Plot/ZDataSelectorBundleReader.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCursor>
#include <QFontMetricsF>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QSignalMapper>
#include <QStyle>
#include <QTextDocument>
#include <QTextFrame>
#include <QWidgetAction>
#include <QtDebug>

#include <algorithm>
#include <cmath>

// The unit is read from the source's own token, not from the bundle's input; -1 stands for no
// source.
int ZDataSelectorGraphicsItem::CurrentUnit(const ZData::IDataSource* source)
{
    return source ? source->GetDataToken().GetUnitType() : -1;
}

// Callers pass __LINE__, so the number in the output tells which check gave up. The text is read
// as Latin-1.
void ZDataSelectorGraphicsItem::Warn(int line, const char* text)
{
    qWarning().noquote() << QStringLiteral("ZDataSelectorGraphicsItem") << line << QString::fromLatin1(text);
}

// The collaborators receive *this before the body below has run, so their constructors must not
// rely on the text item or the menus. queuedSizeSignal chooses when EditorSizeChanged runs.
ZDataSelectorGraphicsItem::ZDataSelectorGraphicsItem(QGraphicsItem* parent, int flags, bool queuedSizeSignal)
    : QGraphicsWidget(parent), m_events(std::make_unique<ZDataSelectorGraphicsItemEvents>(*this)),
      m_menus(std::make_unique<ZDataSelectorGraphicsItemMenus>(*this)),
      m_layout(std::make_unique<ZDataSelectorGraphicsItemLayout>(*this)),
      m_painter(std::make_unique<ZDataSelectorGraphicsItemPainter>(*this)),
      m_pointer(std::make_unique<ZDataSelectorGraphicsItemPointer>(*this)),
      m_text(std::make_unique<ZDataSelectorGraphicsItemText>(*this))
{
    setObjectName(QStringLiteral("ZDataSelectorGraphicsItem"));
    // Signals such as SizeChanged carry this pointer type, and a queued connection can deliver it
    // only when the type is known to the meta-type system.
    qRegisterMetaType<ZDataSelectorGraphicsItem*>("ZDataSelectorGraphicsItem*");
    // Without a repository the definition starts out empty and holds just the columns that the
    // flags add below.
    if (ZDataRepository* repository = ZDataRepository::Instance())
        repository->BuildDefaultSummaryDefinition(m_summaryDefinition);
    // The two column flags are separate bits: one, both or neither may add its branch, and each
    // branch gets its inner column only if AddChild returned a node.
    if (flags & ListSnapshotColumns) {
        if (ZDataSummaryDefinition* child = m_summaryDefinition.AddChild(13))
            child->AddChild(11);
    }
    if (flags & ListModelColumns) {
        if (ZDataSummaryDefinition* child = m_summaryDefinition.AddChild(15))
            child->AddChild(11);
    }

    // The font is set before the text item exists and handed to it below, so the text is measured
    // with the label's font from the start.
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
    // Painting is done by m_painter, so the text item stays hidden; its document still lays out
    // the text and reports the size.
    m_editor->setVisible(false);
    // With the automatic connection the slot runs inside the document's own layout pass, and its
    // geometry change happens there too. The queued one puts that off until control is back in the
    // event loop.
    connect(m_editor->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &ZDataSelectorGraphicsItem::EditorSizeChanged,
            queuedSizeSignal ? Qt::QueuedConnection : Qt::AutoConnection);

    // The item listens to its own rename signals, so emitting one is enough to carry out the
    // rename. The name travels as QString&, and with a direct call a slot can write to it for the
    // emitter to read: SlotDataMeasurementNameChanged fills in an empty name this way.
    connect(this, &ZDataSelectorGraphicsItem::DataSetNameChanged, this,
            &ZDataSelectorGraphicsItem::SlotDataSetNameChanged);
    connect(this, &ZDataSelectorGraphicsItem::DataMeasurementNameChanged, this,
            &ZDataSelectorGraphicsItem::SlotDataMeasurementNameChanged);
    connect(this, &ZDataSelectorGraphicsItem::DataMeasurementUnitNameChanged, this,
            &ZDataSelectorGraphicsItem::SlotDataMeasurementUnitNameChanged);

    m_addMeasurementMapper = new QSignalMapper(this);
    m_menuMapper = new QSignalMapper(this);
    // A QMenu is a widget and cannot have a graphics item as its parent, so nothing deletes these
    // menus unless the destructor does.
    m_mainMenu = new QMenu;
    m_mainMenu->setObjectName(QStringLiteral("ZDataSelectorMenu"));
    m_addMeasurementList = new QMenu;
    m_addMeasurementSubmenu = new QMenu;
    m_addMeasurementListAction = new QWidgetAction(m_addMeasurementSubmenu);
    m_addMeasurementListAction->setDefaultWidget(m_addMeasurementList);
    m_addMeasurementSubmenu->addAction(m_addMeasurementListAction);
    // Painting is now clipped to shape(), that is to LabelRect(); whatever the painter draws
    // beyond it does not appear.
    setFlag(QGraphicsItem::ItemClipsToShape);
}

ZDataSelectorGraphicsItem::~ZDataSelectorGraphicsItem()
{
    // The subscriptions end first, while the item and m_events are still whole; the collaborators
    // themselves are destroyed only after this body.
    UnsubscribeEvents();
    // A submenu's menuAction belongs to the submenu, not to the menu that lists it. Taking it out
    // first means the main menu no longer refers to it when the two are deleted in turn.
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
    // m_reader counts only while m_bundle is set: once m_bundle is null, every read made through
    // here comes back empty, whatever m_reader still points to.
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

// Only a source of the sensor type can be unavailable; no measurement, or one of another type,
// gives false. A source that reports the sensor type but does not implement ISensorMeasurement
// counts as unavailable as well.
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

// Any channel of the bundle may be asked for, not just the label's own, but the name follows this
// label's naming convention.
QString ZDataSelectorGraphicsItem::GetSourceName(int channel) const
{
    IDataSelectorBundle* reader = Reader();
    return reader ? GetNameByConvention(reader->GetDataSource(channel), m_namingConvention) : QString();
}

// 0 stands for no bundle or no source on that channel.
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

// Sensor and video analysis columns count as dynamic by their kind alone; any other source is
// asked through IsVariable(). A channel without a source is not dynamic.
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
    // The short form follows the unit switch and never forces the unit; SetShowUnits and
    // EditMeasurementAndUnits use the long form to force it.
    return ComposeLabelText(source, m_showUnits, false);
}

// The source may be null: SetShowMeasurementSymbol, for one, passes ChannelSource() on untested,
// so Compose has to accept that.
QString ZDataSelectorGraphicsItem::ComposeLabelText(ZData::IDataSource* source, bool withUnit,
                                                    bool forceUnit) const
{
    return m_text->Compose(source, withUnit, forceUnit);
}

QString ZDataSelectorGraphicsItem::GetNameByConvention(ZData::IDataSource* source, int convention) const
{
    return m_text->NameByConvention(source, convention);
}

void ZDataSelectorGraphicsItem::SetNameByConvention(ZData::IDataSource* source, const QString& text)
{
    m_text->Rename(source, text);
}

QString ZDataSelectorGraphicsItem::GetLabelText() const
{
    return m_editor ? m_editor->toPlainText() : QString();
}

// The order matters: the font is set, FollowFont copies it to the text item, and only then can
// FitToText measure with it. A wrapped label is not fitted, because its width is not taken from
// its text.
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
    return m_text->Shown();
}

QString ZDataSelectorGraphicsItem::ElideKeepingEnd(const QString& text, const QFontMetricsF& metrics,
                                                   qreal width)
{
    return ZDataSelectorGraphicsItemText::ElideKeepingEnd(text, metrics, width);
}

// Changes only what is shown; the source's name and m_customText stay as they are. An unwrapped
// label is then fitted to the new text, while a wrapped one keeps its width and takes a new height
// through EditorSizeChanged.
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

// The text is stored under every naming convention but shown only under CustomText, so it can be
// set before that convention is chosen.
void ZDataSelectorGraphicsItem::SetCustomText(const QString& text)
{
    m_customText = text;
    if (m_namingConvention != CustomText)
        return;
    ZData::IDataSource* source = ChannelSource();
    // The text is composed with the channel's source only when there is one and m_customUnitList
    // is empty; otherwise it is shown exactly as given.
    const QString shown = source && m_customUnitList.isEmpty() ? ComposeLabelText(source) : m_customText;
    if (m_editor)
        m_editor->setPlainText(shown);
    if (!m_wrapText)
        FitToText();
    updateGeometry();
    update();
}

// The flag is stored under any convention, but the label is rewritten only under CustomText, and
// then with the stored text itself, not composed with the source.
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

// A colour does not alter the size of the text, so a repaint is enough and no layout is asked for.
void ZDataSelectorGraphicsItem::SetTextColor(const QColor& color)
{
    m_textColor = color;
    update();
}

// Selecting measurements and selecting runs exclude each other, so switching one on switches the
// other off. Switching off restores nothing: the unit stays shown and run selection stays off.
void ZDataSelectorGraphicsItem::SetMeasurementSelectionEnabled(bool on)
{
    m_measurementSelectionEnabled = on;
    if (on) {
        m_runSelectionEnabled = false;
        m_showUnits = true;
    }
    // The current orientation and wrapping go back in, so this only applies rotation, alignment
    // and text flags again; the text is not composed anew.
    SetOrientation(m_orientation, m_wrapText);
}

// Leaves measurement selection alone, so units and measurements can be selectable together; only
// run selection has to give way.
void ZDataSelectorGraphicsItem::SetUnitSelectionEnabled(bool on)
{
    m_unitSelectionEnabled = on;
    if (on) {
        m_runSelectionEnabled = false;
        m_showUnits = true;
    }
    SetOrientation(m_orientation, m_wrapText);
}

// The counterpart of the two methods above. After measurement selection and then this call,
// measurements and units are no longer selectable and the run's name and symbol are on, but
// m_showUnits is still true.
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

// Vertical turns the whole item by -90 degrees, so layout and painting go on working in unrotated
// item coordinates. A value that is neither Vertical nor Horizontal is stored but leaves the
// rotation as it was.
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
            // Breaking anywhere lets a long name without spaces still wrap inside a narrow label.
            option.setWrapMode(QTextOption::WrapAnywhere);
            document->setDefaultTextOption(option);
        }
        // The format is read, changed and written back, so the root frame keeps its margins and
        // other settings.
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
    // The run's name appears only when the switch is on, the input is a data set and the run is
    // found; if one of these fails the label is emptied.
    if (show && ChannelHasDataSetSource() && dataSet)
        SetLabelText(dataSet->GetName());
    else
        SetLabelText(QString());
}

// Name and symbol share one text, so switching the symbol off while the name is still on keeps the
// run's name. The text is emptied when both switches are off or the input is not a data set.
void ZDataSelectorGraphicsItem::SetShowDataSetSymbol(bool show)
{
    m_showDataSetSymbol = show;
    if (!m_showDataSetSymbol && !m_showDataSetName) {
        SetLabelText(QString());
    } else if (ChannelHasDataSetSource()) {
        // Reader() needs no test here: ChannelHasDataSetSource() is true only when there is a
        // reader.
        if (ZData::IDataInfo* dataSet = Reader()->GetDataSet(m_channel)) {
            SetLabelText(dataSet->GetName());
            return;
        }
    } else {
        SetLabelText(QString());
    }
    // Reached after the text was emptied, or with the old text still in place when no run was
    // found; the early return skips it because SetLabelText has already fitted an unwrapped label.
    FitToText();
}

void ZDataSelectorGraphicsItem::SetShowMeasurementSymbol(bool show)
{
    m_showMeasurementSymbol = show;
    if (m_bundle)
        SetLabelText(ComposeLabelText(ChannelSource()));
}

// The switch goes in twice, as the wish for a unit and as the order to force it. Without a source
// the text stays, and the stored switch counts the next time the text is composed.
void ZDataSelectorGraphicsItem::SetShowUnits(bool show)
{
    m_showUnits = show;
    if (ZData::IDataSource* source = ChannelSource())
        SetLabelText(ComposeLabelText(source, show, show));
}

void ZDataSelectorGraphicsItem::SetNamingConvention(int convention)
{
    // Setting the same convention again must not signal a change that did not happen.
    if (convention == m_namingConvention)
        return;
    m_namingConvention = convention;
    // Sent between storing the convention and rewriting the text: a listener that reads the label
    // now finds the new convention but still the old text.
    emit NamingConventionChanged(this, convention);
    if (ZData::IDataSource* source = ChannelSource())
        SetLabelText(ComposeLabelText(source));
}

// The unit must be part of the text before it can be edited, so a hidden unit is switched on and
// is not hidden again here. The zone is set whether or not the unit was already shown.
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
    // This test also covers the direct use of m_reader below, which does not go through Reader().
    if (!m_bundle) {
        Warn(__LINE__, " - Data Channel not set.");
        return;
    }
    // Outside run selection the signal is ignored without a warning, since that is a normal state
    // and not a failure.
    if (!m_runSelectionEnabled)
        return;
    if (ZData::IDataInfo* dataSet = m_reader->GetDataSet(m_channel))
        dataSet->SetName(newName);
    else
        Warn(__LINE__, " - Failed to find data set from data bundle.");
}

// Only passes the request on: neither the source nor the label changes here, so a listener has to
// carry out the unit change.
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
    // An empty name does not rename anything: the composed text is put back into the label and,
    // through the reference, into the emitter's string. A name with text reaches the source only
    // while measurement selection is on.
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
    // An empty unit name also turns the unit display off; the empty string still goes to the
    // source below.
    if (newName.isEmpty())
        m_showUnits = false;
    source->SetCustomUnitString(newName, 0);
}

// When wrapping, the width is kept and the text decides the height: a label 80 wide whose text
// grows from 14 to 28 high asks for 80 x 28 at the same position. The signal carries the
// document's size here, but the item's size in resizeEvent.
void ZDataSelectorGraphicsItem::EditorSizeChanged(const QSizeF& size)
{
    if (m_wrapText)
        setGeometry(QRectF(pos(), QSizeF(geometry().width(), size.height())));
    emit SizeChanged(this, size);
}

// ---- geometry, painting and pointer: the collaborators ----

int ZDataSelectorGraphicsItem::IconSpace() const
{
    return m_layout->IconSpace();
}

QRectF ZDataSelectorGraphicsItem::LabelRect() const
{
    return m_layout->LabelRect();
}

// This is also the hit area: pointer events outside LabelRect() miss the label even where its
// geometry reaches further.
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
    // Must come before the layout measures the text, or the hint could still be that of an earlier
    // font.
    FollowFont();
    return m_layout->SizeHint(which, constraint);
}

// The base class goes first so that the text item is placed by the new rectangle. A pure move
// sends no resize event, so resizeEvent alone would not cover it.
void ZDataSelectorGraphicsItem::setGeometry(const QRectF& rect)
{
    QGraphicsWidget::setGeometry(rect);
    m_layout->UpdateEditorGeometry();
}

// Can be const because only the text item behind the pointer changes. sizeHint calls this each
// time, and the comparison spares a new text layout when the font is the same.
void ZDataSelectorGraphicsItem::FollowFont() const
{
    // A widget not yet polished by its scene hears of no font change: the
    // text item, which measures the label, takes the label's font here.
    if (m_editor && m_editor->font() != font())
        m_editor->setFont(font());
}

void ZDataSelectorGraphicsItem::FitToText()
{
    m_layout->FitToText();
}

void ZDataSelectorGraphicsItem::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    m_layout->UpdateEditorGeometry();
    emit SizeChanged(this, size());
}

// The base class handles the event first and its answer is returned unchanged; the font work is
// done in addition.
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

void ZDataSelectorGraphicsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    m_painter->Paint(*painter);
}

// HoverEnter decides whether the base class sees the event. Moves go to m_pointer alone, and
// leaving is told to both.
void ZDataSelectorGraphicsItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    if (m_pointer->HoverEnter(event))
        QGraphicsWidget::hoverEnterEvent(event);
}

void ZDataSelectorGraphicsItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    m_pointer->HoverMove(event);
}

void ZDataSelectorGraphicsItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    m_pointer->HoverLeave();
    QGraphicsWidget::hoverLeaveEvent(event);
}

// The base class does not see the press, so it is up to Press to accept or ignore the event.
void ZDataSelectorGraphicsItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    m_pointer->Press(event);
}

// exec() runs its own event loop and returns when the menu closes, so m_menuOpen is true for
// everything that runs meanwhile. The menu is shown as it stands; it has to be filled beforehand.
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
    return m_pointer->MenuPosition();
}

// A filter of -1 takes any token without looking it up. Otherwise the token must lead to a source
// in the repository whose generic type equals the filter: with filter 5, a source of type 4, an
// unknown one or a missing repository is refused.
bool ZDataSelectorGraphicsItem::AcceptsToken(const ZDataToken& token)
{
    if (m_genericTypeFilter == -1)
        return true;
    ZDataRepository* repository = ZDataRepository::Instance();
    ZData::IDataSource* source = repository ? repository->FindDataSource(token.GetEUID()) : nullptr;
    return source && source->GetGenericType() == m_genericTypeFilter;
}

// Entering, moving and dropping bypass the base class, so m_pointer alone decides whether the drag
// is accepted; leaving is passed to both.
void ZDataSelectorGraphicsItem::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    m_pointer->DragEnter(event);
}

void ZDataSelectorGraphicsItem::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    m_pointer->DragMove(event);
}

void ZDataSelectorGraphicsItem::dragLeaveEvent(QGraphicsSceneDragDropEvent* event)
{
    m_pointer->DragLeave();
    QGraphicsWidget::dragLeaveEvent(event);
}

void ZDataSelectorGraphicsItem::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    m_pointer->Drop(event);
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

// The sender is not handed on, so the handler has only the item's own state to tell which bundle
// is going away.
void ZDataSelectorGraphicsItem::OnDataBundleDeleted(ZData::IDataBundle&, ZData::ZDataBundleDeletedEventArgs&)
{
    m_events->OnDataBundleDeleted();
}

// Only the arguments are forwarded; the handler does not learn which bundle sent them.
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

// This event comes from the repository and not from the bundle, so it can concern a source that
// the label does not show.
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

// Nothing of the event is forwarded, so a handler that needs the new symbol has to read it from
// the run.
void ZDataSelectorGraphicsItem::OnDataSetSymbolChanged(ZData::IDataInfo&, ZData::ZDataSymbolChangedEventArgs&)
{
    m_events->OnDataSetSymbolChanged();
}

bool ZDataSelectorGraphicsItem::BuildSummary(ZDataSummary& summary) const
{
    return m_menus->BuildSummary(summary);
}

// ExecMenu does not call this, so the menu must be filled before it is opened for its entries to
// be current.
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

// Both arguments are ignored: m_menus works on the item it was built with.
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

// This slot and the two below take the ID as text, a form that a QSignalMapper can pass on;
// finding what it stands for, and dealing with an unknown ID, is left to m_menus.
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
