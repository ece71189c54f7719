#pragma once

class NorvaInterface;
class NorvaInterfaceChannel;
class QDomElement;

// An interface's element in the document: "Type", "SubType", "EUID", and a
// "Channel" element per channel with its "Index", the probe the device last
// reported ("ProbeID", "ProbeName"), the sensor (written once; its later
// channels name the first by "DuplicateSensorIndex") and the output. What a
// load would leave out (an unplaced digital sensor the manager discards, an
// id no device reports) is not written. Owned by its interface. Runs on the
// thread that drives the hardware manager, like its interface.
class NorvaInterfaceElement
{
public:
    explicit NorvaInterfaceElement(NorvaInterface& owner);
    NorvaInterfaceElement(const NorvaInterfaceElement&) = delete;
    NorvaInterfaceElement& operator=(const NorvaInterfaceElement&) = delete;

    // Writes the interface into the element; true.
    bool Save(QDomElement& element) const;
    // Reads back the identity, the probes, the sensors (on every channel
    // they held, each only where the channel accepts it as the device would
    // report it) and the outputs, making the output channels a model
    // restores; true. Unknown or out-of-range channels are passed over.
    bool Load(const QDomElement& element);

private:
    void SaveChannel(int position, QDomElement& child) const;
    // The sensor saved in the channel element at the index, on its channel
    // and the channels naming it.
    void LoadSensor(const QDomElement& element, const QDomElement& child, int index,
                    NorvaInterfaceChannel* channel);

    NorvaInterface& m_owner;
};
