#pragma once

#include <QToolButton>

class QStyleOptionToolButton;

// A tool-bar button that can be painted translucent (`Alpha`) and turned a
// quarter turn anticlockwise (vertical orientation), and that pops its menu
// up through the process-wide view-scene transformer so the menu lands in
// the right place also when the tool bar sits in the graphics scene.
class ZToolButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(double Alpha READ GetAlpha WRITE SetAlpha)

public:
    enum Orientation
    {
        Horizontal = 1,
        Vertical = 2,
    };

    explicit ZToolButton(QWidget* parent = nullptr);
    ZToolButton(int orientation, QWidget* parent);
    // clearFeatures are removed from the painted style option, then
    // setFeatures added (QStyleOptionToolButton::ToolButtonFeature bits).
    ZToolButton(QWidget* parent, int clearFeatures, int setFeatures);

    double GetAlpha() const { return m_alpha; }
    // Repaints at the new opacity.
    void SetAlpha(double alpha);
    int GetOrientation() const { return m_orientation; }
    void SetOrientation(int orientation);
    bool GetSmoothPixmaps() const { return m_smoothPixmaps; }
    void SetSmoothPixmaps(bool smooth);
    // How a text too long for the button is cut short (Qt::ElideNone, the
    // default: the style clips it). A cut text shows its whole in the tool
    // tip, above the button's own tip.
    Qt::TextElideMode GetElideMode() const { return m_elideMode; }
    void SetElideMode(Qt::TextElideMode mode);
    // The text as painted: the button's text, cut short with "…" when it
    // does not fit the button's present width.
    QString GetShownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The option the button paints with (features adjusted, transposed when
    // vertical).
    QStyleOptionToolButton PaintOption() const;

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_clearFeatures = 16;
    int m_setFeatures = 0;
    double m_alpha = 1.0;
    int m_orientation = Horizontal;
    bool m_smoothPixmaps = false;
    Qt::TextElideMode m_elideMode = Qt::ElideNone;
};
