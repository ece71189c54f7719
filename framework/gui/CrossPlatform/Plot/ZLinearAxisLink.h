#pragma once

#include <QLineF>
#include <QList>

class ZDataToken;
class ZLinearAxis;

// How a linear axis follows a master axis: a copy of its scale, its zero
// line kept in the same place, or a grid aligned to the master's tick lines
// (ZLinearAxis::LinkMode). The two axes are each other's customers while
// linked; a horizontal follower follows the master's range, geometry and
// translation, either follower its measurement and unit. GUI thread only.
class ZLinearAxisLink
{
public:
    explicit ZLinearAxisLink(ZLinearAxis& axis);
    ZLinearAxisLink(const ZLinearAxisLink&) = delete;
    ZLinearAxisLink& operator=(const ZLinearAxisLink&) = delete;

    // Leaves the present master and follows the new one (none: unlinked).
    void LinkTo(ZLinearAxis* master, int mode);
    ZLinearAxis* GetMaster() const { return m_master; }
    int GetMode() const { return m_mode; }
    // Changes how the axis follows its master without changing the master.
    void SetMode(int mode) { m_mode = mode; }
    // Brings the axis in line with a master after a change of the given
    // kind; copyScale makes a zero-line link copy the scale for once.
    void SyncWith(int type, ZLinearAxis* master, bool copyScale);
    // The master's tick lines as last copied (copy and aligned-grid links).
    const QList<QLineF>& GetMajorTickLines() const { return m_majorTickLines; }

    // The master's notifications; those of any other axis are ignored.
    void MasterDivisionsChanged(ZLinearAxis* axis);
    void MasterMoved(int type, ZLinearAxis* axis);
    void MasterMeasurementChanged(ZLinearAxis* axis, const ZDataToken& token);
    void MasterUnitChanged(ZLinearAxis* axis, int newUnit);
    void AxisDestroyed(ZLinearAxis* axis);

private:
    void AlignGrid(int type, ZLinearAxis& master);

    ZLinearAxis& m_axis;
    ZLinearAxis* m_master = nullptr;
    int m_mode = 0;
    QList<QLineF> m_majorTickLines;
    QList<QLineF> m_minorTickLines;
};
