// The upgrade dialogs' wireless link over the hardware manager: the link a
// firmware upgrade drops is the interface connected under the device's name.
#include "Dialogs/KNZuzerWirelessLink.h"
#include "fakes/FakeNorvaInterface.h"
#include "fakes/NullZuzer.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the hardware manager: it hands out a fixed list of interfaces and records which
// ones it is asked to remove.
class RemovingZuzer : public NullZuzer
{
public:
    QVector<Zuzer::IInterface*> GetInterfaces() const override { return interfaces; }
    // Leaves the interfaces list alone, so a removed sensor can still be found by a later
    // DropLink.
    void RemoveInterface(Zuzer::IInterface* hardwareInterface, bool, bool keep) override
    {
        removed.append(hardwareInterface);
        keptSensors = keep;
    }
    QVector<Zuzer::IInterface*> interfaces;
    QVector<Zuzer::IInterface*> removed;
    bool keptSensors = false;
};

TEST(ZuzerWirelessLink, DropsTheInterfaceConnectedUnderTheDevicesName)
{
    RemovingZuzer zuzer;
    FakeNorvaInterface sensor(1028, 0);
    sensor.label = QStringLiteral("Wireless Force");
    sensor.connectionName = QStringLiteral("GDX-FOR 072001K1");
    // A decoy: its label is the name searched for, but its connection name is not. It is listed
    // first, so matching by label would drop the wrong interface.
    FakeNorvaInterface other(1026, 0);
    other.label = QStringLiteral("GDX-FOR 072001K1");
    other.connectionName = QStringLiteral("GDX-PH 0K1002B3");
    zuzer.interfaces = {&other, &sensor};

    KNZuzerWirelessLink link;
    link.DropLink(QStringLiteral("GDX-FOR 072001K1"));
    EXPECT_EQ(zuzer.removed, (QVector<Zuzer::IInterface*>{&sensor}));
    EXPECT_TRUE(zuzer.keptSensors);

    // Cleared so that the next check speaks for the second call alone.
    zuzer.removed.clear();
    link.DropLink(QStringLiteral("Wireless Force"));
    EXPECT_TRUE(zuzer.removed.isEmpty()) << "the datasheet's name is no connection";
}

} // namespace
