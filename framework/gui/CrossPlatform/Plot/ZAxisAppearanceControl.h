/*
 * Holds the display settings of an axis as plain fields behind getters and setters. A setter first
 * writes its field and then calls the pure virtual AppearanceChanged, so a subclass reacts to any
 * change in one place and already reads the new value there. Values are taken as given, with no
 * range check and no comparison with the old one, so setting the same value again also triggers
 * the reaction.
 */
#pragma once

#include <QColor>
#include <QFont>

// The display settings of an axis: grid and label colours, the label font,
// tick lengths and the label gap, which parts are shown and whether the
// division count is chosen automatically. Every setter stores its value and
// runs AppearanceChanged.
class ZAxisAppearanceControl
{
public:
    virtual ~ZAxisAppearanceControl() = default;
    // The one hook a subclass must supply. It gets no hint which setting changed, so an override
    // has to renew all that depends on these settings. An override that calls one of the setters
    // without a condition of its own would run into endless recursion, because the setter calls it
    // again.
    virtual void AppearanceChanged() = 0;

    virtual void SetMajorGridColor(const QColor& color)
    {
        m_majorGridColor = color;
        AppearanceChanged();
    }
    virtual QColor GetMajorGridColor() const { return m_majorGridColor; }
    virtual void SetMinorGridColor(const QColor& color)
    {
        m_minorGridColor = color;
        AppearanceChanged();
    }
    virtual QColor GetMinorGridColor() const { return m_minorGridColor; }
    virtual void SetScaleValueColor(const QColor& color)
    {
        m_scaleValueColor = color;
        AppearanceChanged();
    }
    virtual QColor GetScaleValueColor() const { return m_scaleValueColor; }
    virtual void SetShowMajorDivisions(bool show)
    {
        m_showMajor = show;
        AppearanceChanged();
    }
    virtual bool GetShowMajorDivisions() const { return m_showMajor; }
    virtual void SetShowMinorDivisions(bool show)
    {
        m_showMinor = show;
        AppearanceChanged();
    }
    virtual bool GetShowMinorDivisions() const { return m_showMinor; }
    virtual void SetOppositeSide(bool opposite)
    {
        m_oppositeSide = opposite;
        AppearanceChanged();
    }
    virtual bool GetOppositeSide() const { return m_oppositeSide; }
    virtual void SetShowScaleValues(bool show)
    {
        m_showScaleValues = show;
        AppearanceChanged();
    }
    virtual bool GetShowScaleValues() const { return m_showScaleValues; }
    virtual void SetSpareDisplayFlag(bool flag)
    {
        m_spareDisplayFlag = flag;
        AppearanceChanged();
    }
    virtual bool GetSpareDisplayFlag() const { return m_spareDisplayFlag; }
    virtual void SetAutomaticDivisionCount(bool automatic)
    {
        m_automaticCount = automatic;
        AppearanceChanged();
    }
    virtual bool GetAutomaticDivisionCount() const { return m_automaticCount; }
    // Like the minor count, this is a double and is stored without rounding, so a reader that
    // needs a whole number of divisions has to convert and limit it.
    virtual void SetMaximumNumberOfMajorDivisions(double count)
    {
        m_maximumMajorCount = count;
        AppearanceChanged();
    }
    virtual double GetMaximumNumberOfMajorDivisions() const { return m_maximumMajorCount; }
    virtual void SetNumberOfMinorDivisions(double count)
    {
        m_minorCount = count;
        AppearanceChanged();
    }
    virtual double GetNumberOfMinorDivisions() const { return m_minorCount; }
    virtual void SetMajorTickLength(float length)
    {
        m_majorTickLength = length;
        AppearanceChanged();
    }
    virtual float GetMajorTickLength() const { return m_majorTickLength; }
    virtual void SetMinorTickLength(float length)
    {
        m_minorTickLength = length;
        AppearanceChanged();
    }
    virtual float GetMinorTickLength() const { return m_minorTickLength; }
    virtual void SetLabelGap(float gap)
    {
        m_labelGap = gap;
        AppearanceChanged();
    }
    virtual float GetLabelGap() const { return m_labelGap; }
    virtual void SetManualScaleControl(bool manual)
    {
        m_manualScaleControl = manual;
        AppearanceChanged();
    }
    virtual bool GetManualScaleControl() const { return m_manualScaleControl; }
    virtual void SetIntegerLabels(bool integer)
    {
        m_integerLabels = integer;
        AppearanceChanged();
    }
    virtual bool GetIntegerLabels() const { return m_integerLabels; }
    virtual void SetFont(const QFont& font)
    {
        m_font = font;
        AppearanceChanged();
    }
    // Hands out a copy: changing the returned font leaves the axis as it is until the font goes
    // back through SetFont.
    QFont GetFont() const { return m_font; }

    // Not virtual, unlike the setters above, so a subclass can react to this flag through
    // AppearanceChanged but cannot replace the setter.
    void SetFadeWhenInactive(bool fade)
    {
        m_fadeWhenInactive = fade;
        AppearanceChanged();
    }
    bool GetFadeWhenInactive() const { return m_fadeWhenInactive; }

protected:
    // Subclasses can write these fields directly, but then AppearanceChanged does not run. It does
    // not run for the default values either, so the first look must be read from the fields.
    QFont m_font;
    bool m_showMajor = true;
    bool m_showMinor = true;
    bool m_showScaleValues = true;
    bool m_spareDisplayFlag = true;
    bool m_automaticCount = true;
    double m_maximumMajorCount = 5.0;
    double m_minorCount = 10.0;
    bool m_manualScaleControl = false;
    bool m_integerLabels = false;
    bool m_oppositeSide = false;
    // With these defaults labels start 7 + 3 = 10 from the axis edge while major ticks show, and 3
    // + 3 = 6 when minor ticks alone do.
    float m_majorTickLength = 7.0f;
    float m_minorTickLength = 3.0f;
    float m_labelGap = 3.0f;
    bool m_fadeWhenInactive = false;
    QColor m_majorGridColor = QColor(192, 192, 192);
    QColor m_minorGridColor = QColor(240, 240, 240, 255);
    QColor m_scaleValueColor = QColor(Qt::black);
};
