#pragma once

#include <QFrame>

// The small pointer a menu shows toward the widget it opened from: a
// frameless tool window, filled in the menu's blue with a white outline on
// its two slanted sides only, so it merges with the menu.
class Triangle : public QFrame
{
    Q_OBJECT

public:
    enum Direction
    {
        ApexUp = 0,
        ApexDown = 1,
    };

    explicit Triangle(QWidget* parent);

    int GetDirection() const { return m_direction; }
    void SetDirection(int direction);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_direction = ApexUp;
};
