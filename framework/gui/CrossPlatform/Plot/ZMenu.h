#pragma once

#include <QMenu>

class Triangle;

// A frameless pop-up menu that can show a small pointer aimed at the widget
// it opened from (above the menu when it opens below the widget, below it
// when it opens above), and can ignore clicks that hit no action.
class ZMenu : public QMenu
{
    Q_OBJECT

public:
    explicit ZMenu(QWidget* parent = nullptr);

    void SetShowPointer(bool show) { m_showPointer = show; }
    bool IsShowingPointer() const { return m_showPointer; }
    // Swallows presses and releases where no action lies, and every double
    // click.
    void SetIgnoreEmptyClicks(bool ignore);
    bool IsIgnoringEmptyClicks() const { return m_ignoreEmptyClicks; }

    Triangle* GetPointer() const { return m_pointer; }

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void PlacePointer();

    Triangle* m_pointer = nullptr;
    bool m_showPointer = false;
    bool m_ignoreEmptyClicks = false;
};
