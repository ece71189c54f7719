#pragma once

#include <QList>

class ZLinearAxis;
class ZLinearAxisCustomer;

// The customers of a linear axis and the rules by which they are told of its
// changes: in order of registration, none twice during one notification, a
// vertical axis telling its peers (other axes, plot areas) only forced
// notifications, nothing at all while the axis is quiet. A customer that
// leaves while others are told is not told any more, and a customer may
// delete the axis from inside a notification. GUI thread only.
class ZLinearAxisCustomers
{
public:
    explicit ZLinearAxisCustomers(ZLinearAxis& axis);
    ZLinearAxisCustomers(const ZLinearAxisCustomers&) = delete;
    ZLinearAxisCustomers& operator=(const ZLinearAxisCustomers&) = delete;

    // Adds a customer once; null is ignored.
    void Add(ZLinearAxisCustomer* customer);
    void Remove(ZLinearAxisCustomer* customer);
    bool Contains(ZLinearAxisCustomer* customer) const { return m_customers.contains(customer); }
    int Count() const { return int(m_customers.size()); }

    // The union of the data ranges the customers answer; false when none
    // answers.
    bool GetDataRange(double& minimum, double& maximum) const;
    // Tells the customers of a change (ZLinearAxis::NotificationType) by the
    // rules above, then has the axis report its size (hover changes aside)
    // and repaint.
    void Notify(int type, bool force);
    // Tells every customer, peers of a vertical axis included.
    void NotifyAll(int type);
    // The axis is going: every customer hears of it once, also when the axis
    // goes while it is telling them something; the list is empty afterwards.
    void TellDestroyed();

    // True while a notification is on its way.
    bool IsNotifying() const { return m_notifying; }
    // A quiet axis tells nobody. A new axis starts quiet.
    bool IsQuiet() const { return m_quiet; }
    void SetQuiet(bool quiet) { m_quiet = quiet; }

private:
    void Tell(ZLinearAxisCustomer* customer, int type);
    // Tells each customer in turn (peers only when peersToo); false when a
    // customer deleted the axis.
    bool TellEach(int type, bool peersToo);

    ZLinearAxis& m_axis;
    QList<ZLinearAxisCustomer*> m_customers;
    bool m_notifying = false;
    bool m_quiet = true;
};
