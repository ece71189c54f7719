#pragma once

#include <QColor>

class QDomNode;

// The display settings of a data area: grid, origin and border colours, which
// grid parts and frame edges show, and the opacity that replaces the alpha of
// the grid and origin colours while use opacity is set. Saved as the element
// "ZDataAreaAppearanceSettings". The hooks do nothing here; the data area
// overrides them to recompute or repaint.
class ZDataAreaAppearanceSettings
{
public:
    ZDataAreaAppearanceSettings();
    virtual ~ZDataAreaAppearanceSettings() = default;

    // Appends the settings element to the node.
    virtual void Save(QDomNode& node) const;
    // Reads the first settings child of the node; nothing without one. Colours
    // apply only when read completely; flags are stored without the hooks.
    virtual void Load(const QDomNode& node);

    virtual void SetMajorGridColor(const QColor& color) { m_majorGridColor = color; }
    virtual QColor GetMajorGridColor() const { return m_majorGridColor; }
    virtual void SetMinorGridColor(const QColor& color) { m_minorGridColor = color; }
    virtual QColor GetMinorGridColor() const { return m_minorGridColor; }
    virtual void SetOriginColor(const QColor& color) { m_originColor = color; }
    virtual QColor GetOriginColor() const { return m_originColor; }
    virtual void SetBorderColor(const QColor& color) { m_borderColor = color; }
    virtual QColor GetBorderColor() const { return m_borderColor; }

    virtual void SetShowMajorDivisions(bool show)
    {
        m_showMajor = show;
        OnShowMajorDivisionsChanged();
    }
    virtual bool GetShowMajorDivisions() const { return m_showMajor; }
    virtual void SetShowMinorDivisions(bool show)
    {
        m_showMinor = show;
        OnShowMinorDivisionsChanged();
    }
    virtual bool GetShowMinorDivisions() const { return m_showMinor; }
    virtual void SetShowBorder(bool show) { m_showBorder = show; }
    virtual bool GetShowBorder() const { return m_showBorder; }
    virtual void SetUseOpacity(bool use)
    {
        m_useOpacity = use;
        OnUseOpacityChanged();
    }
    virtual bool GetUseOpacity() const { return m_useOpacity; }
    // 0 to 255; values outside are clamped.
    virtual void SetOpacity(int opacity);
    virtual int GetOpacity() const { return m_opacity; }

    void SetShowHorizontalOriginLine(bool show) { m_showHorizontalOriginLine = show; }
    bool GetShowHorizontalOriginLine() const { return m_showHorizontalOriginLine; }
    void SetShowEdges(bool top, bool bottom, bool left, bool right);
    bool GetShowTopEdge() const { return m_showTopEdge; }
    bool GetShowBottomEdge() const { return m_showBottomEdge; }
    bool GetShowLeftEdge() const { return m_showLeftEdge; }
    bool GetShowRightEdge() const { return m_showRightEdge; }

    // A colour as drawn: its alpha replaced by the opacity while use opacity is set.
    QColor EffectiveColor(const QColor& color) const;

protected:
    virtual void OnShowMajorDivisionsChanged() {}
    virtual void OnShowMinorDivisionsChanged() {}
    virtual void OnUseOpacityChanged() {}
    virtual void OnOpacityChanged() {}
    virtual void OnSettingsLoaded() {}

private:
    QColor m_majorGridColor;
    QColor m_minorGridColor;
    QColor m_originColor;
    QColor m_borderColor = QColor(188, 202, 255, 180);
    bool m_useOpacity = true;
    int m_opacity = 255;
    bool m_showMajor = true;
    bool m_showMinor = true;
    bool m_showBorder = false;
    // The frame edges: no operation of the program turns them on, so a plot
    // shows its data area without a black frame unless a caller asks.
    bool m_showTopEdge = false;
    bool m_showBottomEdge = false;
    bool m_showLeftEdge = false;
    bool m_showRightEdge = false;
    bool m_showHorizontalOriginLine = true;
};
