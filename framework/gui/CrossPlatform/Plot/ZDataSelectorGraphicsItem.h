#pragma once

#include "DataStore/Repository/ZDataSummaryDefinition.h"
#include "DataStore/Values/ZDataToken.h"
#include "Foundation/Events/ZEventHandlerHost.h"
#include "Foundation/Xml/ISavable.h"
#include "Plot/IDataSelector.h"

#include <QGraphicsWidget>
#include <QIcon>
#include <QList>
#include <QSet>
#include <QUuid>

#include <memory>

class IDataSelectorBundle;
class ZTextItemWidget;
class QMenu;
class QSignalMapper;
class QWidgetAction;
class ZDataSummary;
class QFontMetricsF;

namespace ZData {
class IDataBundle;
class IDataInfo;
class IDataSource;
class IRepository;
class ZDataBundleDeletedEventArgs;
class ZDataSetNameChangedEventArgs;
class ZDataSourceReplacedEventArgs;
class ZDataSymbolChangedEventArgs;
class ZInputDataSetChangedEventArgs;
class ZInputDataSourceChangedEventArgs;
class ZInputDataSourceReplacedEventArgs;
class ZInputUnitChangedEventArgs;
class ZNameChangedEventArgs;
class ZUnitChangedEventArgs;
} // namespace ZData

class ZDataSelectorGraphicsItemEvents;
class ZDataSelectorGraphicsItemLayout;
class ZDataSelectorGraphicsItemMenus;
class ZDataSelectorGraphicsItemPainter;
class ZDataSelectorGraphicsItemPointer;
class ZDataSelectorGraphicsItemText;

// The label that names what an axis or a meter shows: one input (channel) of
// a data bundle. It shows the channel's measurement name and unit, or the
// name and symbol of its run, or a text its owner gives; follows the data
// events so the text stays current; opens a menu of alternatives on a left
// click and tells its owner through Qt signals what the user picked. It
// changes nothing in the data itself. Its text lives in an invisible text
// item whose document also gives the label its size; the label paints the
// text itself and is never edited in place. GUI thread only.
class ZDataSelectorGraphicsItem : public QGraphicsWidget,
                                  public ISavable,
                                  public IDataSelector,
                                  public ZEventHandlerHost
{
    Q_OBJECT

public:
    enum Zone
    {
        NoZone = 0,
        MeasurementZone = 2,
        RunZone = 4,
    };
    enum Orientation
    {
        Horizontal = 1,
        Vertical = 2,
    };
    // Constructor flags: extra candidate groups of the measurement menus.
    enum Flag
    {
        ListSnapshotColumns = 1,
        ListModelColumns = 2,
    };

    // queuedSizeSignal: the text document's size changes reach the label
    // through the event loop (every owner here passes true).
    explicit ZDataSelectorGraphicsItem(QGraphicsItem* parent = nullptr, int flags = 0,
                                       bool queuedSizeSignal = true);
    ~ZDataSelectorGraphicsItem() override;
    ZDataSelectorGraphicsItem(const ZDataSelectorGraphicsItem&) = delete;
    ZDataSelectorGraphicsItem& operator=(const ZDataSelectorGraphicsItem&) = delete;

    // Binds the label to a bundle input (a null bundle unbinds it): leaves
    // every event of the previous binding, follows the new one and composes
    // the text.
    void SetDataChannel(int channel, ZData::IDataBundle* bundle);
    ZData::IDataBundle* GetBundle() const { return m_bundle; }
    int GetChannel() const { return m_channel; }

    QString GetLabelText() const;
    // Gives the label a font and asks its owner's layout for the size of
    // that font at once, also before the scene has polished the label (a
    // widget hears of no font change until then).
    void SetLabelFont(const QFont& font);
    // The text as the label paints it: with eliding on (and no wrapping), cut
    // to the room the text has, keeping its end whole.
    QString GetShownText() const;
    // Cuts a text to the width so that its end stays readable: the part
    // after the last " - " (or, without one, after the last blank) is kept
    // whole and the part before it is cut short; a text without a blank, or
    // whose end alone is too wide, loses its beginning. A run is named
    // "player - profile", and what tells one run from the next is at the end.
    static QString ElideKeepingEnd(const QString& text, const QFontMetricsF& metrics, qreal width);
    void SetLabelText(const QString& text);
    void SetCustomText(const QString& text);
    QString GetCustomText() const { return m_customText; }
    void SetCustomTextDisplayFlag(bool on);
    bool GetCustomTextDisplayFlag() const { return m_customTextDisplay; }
    void SetMeasurementSelectionEnabled(bool on);
    bool GetMeasurementSelectionEnabled() const { return m_measurementSelectionEnabled; }
    void SetUnitSelectionEnabled(bool on);
    bool GetUnitSelectionEnabled() const { return m_unitSelectionEnabled; }
    void SetRunSelectionEnabled(bool on);
    bool GetRunSelectionEnabled() const { return m_runSelectionEnabled; }
    void SetOrientation(int orientation, bool wrapText);
    int GetOrientation() const { return m_orientation; }
    bool GetWrapText() const { return m_wrapText; }
    void SetOwnerFlag(bool flag) { m_ownerFlag = flag; }
    bool GetOwnerFlag() const { return m_ownerFlag; }
    QString GetSourceName(int channel) const;
    int GetSourceType(int channel) const;
    bool HasDataSource(int channel) const;

    // Members the owners set directly.
    void SetIcon(const QIcon& icon) { m_icon = icon; }
    QIcon GetIcon() const { return m_icon; }
    void SetKeepNamingConvention(bool keep) { m_keepNamingConvention = keep; }
    bool GetKeepNamingConvention() const { return m_keepNamingConvention; }
    void SetAddMeasurementMenuEnabled(bool on) { m_addMeasurementMenuEnabled = on; }
    bool GetAddMeasurementMenuEnabled() const { return m_addMeasurementMenuEnabled; }
    void SetTextColor(const QColor& color);
    QColor GetTextColor() const { return m_textColor; }
    void SetAllowChannelIDName(bool allow) { m_allowChannelIDName = allow; }
    bool GetAllowChannelIDName() const { return m_allowChannelIDName; }
    void SetElideText(bool on) { m_elideText = on; }
    bool GetElideText() const { return m_elideText; }
    void SetAlwaysShowFrame(bool on) { m_alwaysShowFrame = on; }
    bool GetAlwaysShowFrame() const { return m_alwaysShowFrame; }
    void SetForwardReplacements(bool on) { m_forwardReplacements = on; }
    bool GetForwardReplacements() const { return m_forwardReplacements; }
    void SetUseOwnSummaryDefinition(bool own) { m_useOwnSummaryDefinition = own; }
    // Not owned; used by the menus when the label's own definition is off.
    void SetExternalSummaryDefinition(const ZDataSummaryDefinition* definition)
    {
        m_externalSummaryDefinition = definition;
    }
    ZDataSummaryDefinition& GetSummaryDefinition() { return m_summaryDefinition; }
    // -1 admits every generic measurement type.
    void SetGenericTypeFilter(int type) { m_genericTypeFilter = type; }
    int GetGenericTypeFilter() const { return m_genericTypeFilter; }
    void SetSummaryFilter(int filter) { m_summaryFilter = filter; }
    // Units the owner lists; a list that is not empty counts as a unit shown.
    void SetCustomUnitList(const QList<int>& units) { m_customUnitList = units; }
    // The EUIDs of the sources the owner already shows (its answer to
    // RequestConnectedDataSources).
    void SetConnectedDataSources(const QSet<QUuid>& sources) { m_connectedDataSources = sources; }
    QSet<QUuid> GetConnectedDataSources() const { return m_connectedDataSources; }

    int GetZone() const { return m_zone; }
    bool IsMenuOpen() const { return m_menuOpen; }
    QSize GetIconSize() const { return m_iconSize; }
    int GetAlignment() const { return m_alignment; }
    int GetTextFlags() const { return m_textFlags; }
    QMenu* GetMainMenu() const { return m_mainMenu; }
    QMenu* GetAddMeasurementSubmenu() const { return m_addMeasurementSubmenu; }
    QMenu* GetAddMeasurementList() const { return m_addMeasurementList; }
    // The width the warning icon or the run symbol takes left of the text.
    int IconSpace() const;
    // The framed part of the widget.
    QRectF LabelRect() const;
    // The label's measurement text for a source (ShowUnits decides the unit).
    QString ComposeLabelText(ZData::IDataSource* source) const;
    QString ComposeLabelText(ZData::IDataSource* source, bool withUnit, bool forceUnit) const;
    QString GetNameByConvention(ZData::IDataSource* source, int convention) const;
    void SetNameByConvention(ZData::IDataSource* source, const QString& text);

    // Where the menu shows when no view-scene transformer places it: below
    // the label on its screen, above it when the screen has no room below.
    QPoint MenuPosition() const;

    // The menus, filled for the current zone on every click.
    void PopulateMenu();
    void PopulateMenuWithRuns();
    void PopulateAddMeasurementMenu();

    // ISavable: the label keeps nothing in documents.
    void Save(QDomElement&) override {}
    void Load(const QDomElement&) override {}

    // IDataSelector
    void SetIgnoreSourceDisplaySettings(bool ignore) override { m_ignoreSourceDisplaySettings = ignore; }
    bool GetIgnoreSourceDisplaySettings() const override { return m_ignoreSourceDisplaySettings; }
    void SetShowDataSetName(bool show) override;
    bool GetShowDataSetName() const override { return m_showDataSetName; }
    void SetShowDataSetSymbol(bool show) override;
    bool GetShowDataSetSymbol() const override { return m_showDataSetSymbol; }
    void SetShowMeasurementSymbol(bool show) override;
    bool GetShowMeasurementSymbol() const override { return m_showMeasurementSymbol; }
    void SetShowUnits(bool show) override;
    bool GetShowUnits() const override { return m_showUnits; }
    void SetShowChannelIDName(bool show) override { m_showChannelIDName = show; }
    bool GetShowChannelIDName() const override { return m_showChannelIDName; }
    void SetNamingConvention(int convention) override;
    int GetNamingConvention() const override { return m_namingConvention; }
    bool HasDynamicSource() const override;
    ZDataSelectorGraphicsItem* GetGraphicsItem() override { return this; }

    // QGraphicsWidget
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    void setGeometry(const QRectF& rect) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void AboutToShowMenu(ZDataSelectorGraphicsItem* selector, QMenu* menu);
    void DataSetNameChanged(ZDataSelectorGraphicsItem* selector, QString& newName);
    void DataMeasurementNameChanged(ZDataSelectorGraphicsItem* selector, QString& newName,
                                    int namingConvention);
    void DataMeasurementUnitNameChanged(ZDataSelectorGraphicsItem* selector, QString& newName);
    void UserRequestRunChange(IDataSelector* selector, ZDataToken& dataToken);
    void UserRequestUnitChange(IDataSelector* selector, int unitID);
    void UserRequestMeasurementChange(IDataSelector* selector, ZDataToken& dataToken);
    void UserRequestAddMeasurement(IDataSelector* selector, ZDataToken& dataToken);
    void UserRequestRemoveMeasurement(IDataSelector* selector, ZDataToken& dataToken);
    void NamingConventionChanged(IDataSelector* selector, int namingConvention);
    void SizeChanged(ZDataSelectorGraphicsItem* selector, QSizeF newSize);
    void RequestConnectedDataSources(ZDataSelectorGraphicsItem* selector);
    void ReplaceMeasurement(IDataSelector* selector, ZDataToken& dataToken, ZDataToken& oldDataToken,
                            bool isReversal);
    void ReplaceAddedMeasurement(IDataSelector* selector, ZDataToken& dataToken, ZDataToken& oldDataToken,
                                 bool isReversal);

public slots:
    void EditMeasurementAndUnits();
    // Inserts the add-measurement submenu into the main menu; an owner
    // connects AboutToShowMenu here to offer it.
    void AddExtraMenuOptions(ZDataSelectorGraphicsItem* selector, QMenu* menu);

protected slots:
    virtual void SlotChangeMeasurement(const QString& measurementID);
    virtual void SlotAddMeasurement(const QString& measurementID);
    virtual void SlotChangeDataSet(const QString& datasetID);
    virtual void SlotDataSetNameChanged(ZDataSelectorGraphicsItem* selector, QString& newName);
    virtual void SlotDataUnitChanged(int unitID);
    virtual void SlotDataMeasurementNameChanged(ZDataSelectorGraphicsItem* selector, QString& newName,
                                                int namingConvention);
    virtual void SlotDataMeasurementUnitNameChanged(ZDataSelectorGraphicsItem* selector, QString& newName);
    virtual void EditorSizeChanged(const QSizeF& size);

protected:
    // Data events.
    virtual bool AcceptsToken(const ZDataToken& token);
    virtual void OnDataBundleDeleted(ZData::IDataBundle& sender, ZData::ZDataBundleDeletedEventArgs& args);
    virtual void OnInputDataSetChanged(ZData::IDataBundle& sender,
                                       ZData::ZInputDataSetChangedEventArgs& args);
    virtual void OnInputDataSourceChanged(ZData::IDataBundle& sender,
                                          ZData::ZInputDataSourceChangedEventArgs& args);
    virtual void OnDataSetNameChanged(ZData::IDataInfo& sender, ZData::ZDataSetNameChangedEventArgs& args);
    virtual void OnSourceNameChanged(ZData::IDataSource& sender, ZData::ZNameChangedEventArgs& args);
    virtual void OnSourceDisplayChanged(ZData::IDataSource& sender);
    virtual void OnInputUnitChanged(ZData::IDataBundle& sender, ZData::ZInputUnitChangedEventArgs& args);
    virtual void OnSourceUnitChanged(ZData::IDataSource& sender, ZData::ZUnitChangedEventArgs& args);
    virtual void OnDataSetSymbolChanged(ZData::IDataInfo& sender, ZData::ZDataSymbolChangedEventArgs& args);
    virtual void OnInputDataSourceReplaced(ZData::IDataBundle& sender,
                                           ZData::ZInputDataSourceReplacedEventArgs& args);
    virtual void OnRepositoryDataSourceReplaced(ZData::IRepository& sender,
                                                ZData::ZDataSourceReplacedEventArgs& args);
    virtual void PopulateMeasurementMenu();
    virtual void UnsubscribeEvents();
    virtual void SubscribeEvents();
    virtual int GetWrapTextFlags() const { return Qt::TextWrapAnywhere; }
    virtual QString GetNoDataText() const { return QString(); }

    // QGraphicsWidget
    bool event(QEvent* event) override;
    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    QSizeF sizeHint(Qt::SizeHint which, const QSizeF& constraint = QSizeF()) const override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

    // Shows the main menu modally where MenuPosition says.
    virtual void ExecMenu();
    void FitToText();

private:
    // The data source type of a sensor's own measurement.
    static constexpr int kSensorMeasurementType = 1000;

    // A source's current unit: the unit its own token carries.
    static int CurrentUnit(const ZData::IDataSource* source);
    static void Warn(int line, const char* text);

    // The text item that measures the label takes the label's font.
    void FollowFont() const;
    IDataSelectorBundle* Reader() const;
    ZData::IDataSource* ChannelSource() const;
    bool ChannelHasDataSetSource() const;
    bool SensorUnavailable() const;
    void SetSourceSubscriptions(ZData::IDataSource* source, bool subscribe);
    void SetDataSetSubscriptions(ZData::IDataInfo* dataSet, bool subscribe);
    // The summary the menus list; false (summary untouched) without a definition.
    bool BuildSummary(ZDataSummary& summary) const;
    void AddMeasurementMenuItem(ZData::IDataSource* current, ZData::IDataSource* candidate,
                                const ZDataToken& token, bool allowUnitNameMatch);
    QAction* CreateMeasurementAction(ZData::IDataSource* measurement, const ZDataToken& token,
                                     bool withChannelIDName, bool isSensor, QWidget* parent);

    int m_namingConvention = LongName;
    bool m_measurementSelectionEnabled = true;
    bool m_unitSelectionEnabled = true;
    bool m_runSelectionEnabled = false;
    bool m_showUnits = true;
    bool m_showDataSetName = false;
    bool m_showDataSetSymbol = false;
    bool m_showMeasurementSymbol = false;
    bool m_showChannelIDName = false;
    bool m_useOwnSummaryDefinition = true;
    bool m_customTextDisplay = false;
    bool m_wrapText = false;
    bool m_keepNamingConvention = false;
    bool m_ignoreSourceDisplaySettings = false;
    bool m_ownerFlag = true;
    bool m_elideText = false;
    bool m_alwaysShowFrame = false;
    bool m_menuOpen = false;
    // The pointer is over the item (between its hover enter and leave).
    bool m_hovered = false;
    bool m_allowChannelIDName = true;
    ZData::IDataBundle* m_bundle = nullptr;
    int m_channel = -1;
    // The label's reading of a bundle that does not read itself.
    std::unique_ptr<IDataSelectorBundle> m_ownReader;
    IDataSelectorBundle* m_reader = nullptr;
    QMenu* m_mainMenu = nullptr;
    QSignalMapper* m_addMeasurementMapper = nullptr;
    QSignalMapper* m_menuMapper = nullptr;
    ZTextItemWidget* m_editor = nullptr;
    QRectF m_editorRect;
    ZDataSummaryDefinition m_summaryDefinition;
    const ZDataSummaryDefinition* m_externalSummaryDefinition = nullptr;
    int m_genericTypeFilter = -1;
    int m_summaryFilter = -1;
    int m_zone = NoZone;
    QString m_customText;
    QIcon m_icon;
    QSet<QUuid> m_connectedDataSources;
    bool m_addMeasurementMenuEnabled = false;
    QMenu* m_addMeasurementList = nullptr;
    QMenu* m_addMeasurementSubmenu = nullptr;
    QWidgetAction* m_addMeasurementListAction = nullptr;
    int m_orientation = Horizontal;
    QSize m_iconSize;
    int m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int m_textFlags = Qt::TextSingleLine;
    QList<int> m_customUnitList;
    QColor m_textColor = Qt::black;
    bool m_forwardReplacements = false;

    // What SubscribeEvents followed, so that UnsubscribeEvents leaves exactly that.
    ZData::IDataBundle* m_subscribedBundle = nullptr;
    ZData::IRepository* m_subscribedRepository = nullptr;
    bool m_subscribedInputUnit = false;
    ZData::IDataSource* m_subscribedSource = nullptr;
    ZData::IDataInfo* m_subscribedDataSet = nullptr;

    // The collaborators that do the work, each over this object.
    friend class ZDataSelectorGraphicsItemEvents;
    friend class ZDataSelectorGraphicsItemLayout;
    friend class ZDataSelectorGraphicsItemMenus;
    friend class ZDataSelectorGraphicsItemPainter;
    friend class ZDataSelectorGraphicsItemPointer;
    friend class ZDataSelectorGraphicsItemText;
    std::unique_ptr<ZDataSelectorGraphicsItemEvents> m_events;
    std::unique_ptr<ZDataSelectorGraphicsItemMenus> m_menus;
    std::unique_ptr<ZDataSelectorGraphicsItemLayout> m_layout;
    std::unique_ptr<ZDataSelectorGraphicsItemPainter> m_painter;
    std::unique_ptr<ZDataSelectorGraphicsItemPointer> m_pointer;
    std::unique_ptr<ZDataSelectorGraphicsItemText> m_text;
};

Q_DECLARE_METATYPE(ZDataSelectorGraphicsItem*)
