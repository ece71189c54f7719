#pragma once

#include "DataStore/Repository/ZDataRepository.h"
#include "Plot/ZDataSelectorGraphicsItem.h"
#include "Plot/ZViewSceneTransformer.h"
#include "fakes/FakeRunMeasurement.h"
#include "fakes/FakeSelectorBundle.h"

#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

// Shows a label's menus the way a person would meet them: the menu pops up
// and, when the test named an entry, that entry is clicked with the mouse.
// Records where the label anchored the menu and what it offered.
class ClickingTransformer : public ZViewSceneTransformer
{
public:
    explicit ClickingTransformer(QGraphicsView* view) { ChangeInstance(view, this); }
    ~ClickingTransformer() override { Unregister(this); }

    bool ShowMenuAtItemPoint(QGraphicsItem*, QMenu* menu, const QPointF& itemPoint) override
    {
        ++shown;
        anchor = itemPoint;
        offered.clear();
        // Each entry as shown: "[x]" checked, "[ ]" checkable, nothing else.
        for (QAction* action : menu->actions())
            offered.append((action->isCheckable()
                                ? action->isChecked() ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")
                                : QString()) +
                           action->text());
        if (clickText.isEmpty())
            return true;
        menu->popup(QPoint(20, 20));
        for (QAction* action : menu->actions()) {
            if (action->text() == clickText) {
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                                  menu->actionGeometry(action).center());
                break;
            }
        }
        menu->hide();
        return true;
    }

    int shown = 0;
    QPointF anchor;
    QStringList offered;
    QString clickText;
};

// A scene with one label bound to a fake bundle, and a repository that lists
// the sources the test adds.
class SelectorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZDataRepository::CreateInstance();
        m_view = std::make_unique<QGraphicsView>(&m_scene);
        m_view->resize(400, 300);
        m_label = new ZDataSelectorGraphicsItem(nullptr, 0, false);
        m_scene.addItem(m_label);
        m_label->setPos(20, 20);
        // Without an icon the label keeps the size its owner gives it.
        m_label->resize(200, 24);
    }
    void TearDown() override
    {
        delete m_label;
        m_label = nullptr;
        m_view.reset();
        ZDataRepository::DestroyInstance();
    }

    // A column the repository knows (type 1001 lists under its own heading).
    FakeRunMeasurement* AddColumn(const QString& name, const QString& unitName, int unit = 0x200,
                                  int type = 1001)
    {
        auto owned = std::make_unique<FakeRunMeasurement>(type, name, unit);
        owned->m_unitName = unitName;
        owned->m_genericType = 7;
        FakeRunMeasurement* column = owned.get();
        ZDataRepository::Instance()->AddDataSource(std::move(owned));
        return column;
    }
    void Bind(int channel, ZData::IDataSource* source, ZData::IDataInfo* dataSet = nullptr)
    {
        m_bundle.inputs[channel].source = source;
        m_bundle.inputs[channel].dataSet = dataSet;
        m_label->SetDataChannel(channel, &m_bundle);
    }
    // The menus list the columns of type 1001.
    void ListColumnsInMenus()
    {
        m_definition.AddChild(16)->AddChild(11);
        m_label->SetUseOwnSummaryDefinition(false);
        m_label->SetExternalSummaryDefinition(&m_definition);
    }
    void Hover(const QPointF& itemPoint)
    {
        QGraphicsSceneHoverEvent enter(QEvent::GraphicsSceneHoverEnter);
        enter.setPos(itemPoint);
        m_scene.sendEvent(m_label, &enter);
        QGraphicsSceneHoverEvent move(QEvent::GraphicsSceneHoverMove);
        move.setPos(itemPoint);
        m_scene.sendEvent(m_label, &move);
    }
    void Press(const QPointF& itemPoint)
    {
        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        press.setButton(Qt::LeftButton);
        press.setButtons(Qt::LeftButton);
        press.setPos(itemPoint);
        m_scene.sendEvent(m_label, &press);
    }
    // A click on a label whose unit is hidden: the whole label is the
    // measurement zone.
    void OpenMeasurementMenu()
    {
        m_label->SetShowUnits(false);
        Hover(Centre());
        Press(Centre());
    }
    QPointF Centre() const { return m_label->LabelRect().center(); }

    QGraphicsScene m_scene;
    std::unique_ptr<QGraphicsView> m_view;
    ZDataSelectorGraphicsItem* m_label = nullptr;
    FakeSelectorBundle m_bundle;
    ZDataSummaryDefinition m_definition;
};
