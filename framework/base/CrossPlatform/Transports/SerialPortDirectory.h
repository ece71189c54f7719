#pragma once

#include <QString>
#include <QStringList>

// The computer's serial ports as the kernel lists them under sysfs
// (class/tty): which ttys are real ports, which USB device stands behind one,
// and where the Bluetooth LE dongle's port is. The sysfs root is a seam: tests
// lay out a folder of their own. Reads files only; safe on any thread.
class SerialPortDirectory
{
public:
    // Reads the system's own sysfs.
    SerialPortDirectory();
    explicit SerialPortDirectory(const QString& sysfsRoot);

    // Appends the names of the ports, sorted as strings: every ttyUSB, ttyACM
    // and rfcomm node, and the ttyS ports backed by a device.
    void EnumerateComPorts(QStringList& names) const;
    // The port of the first BGAPI dongle (by its product text or its vendor
    // and product ids), or empty.
    QString FindBgapiDonglePort() const;
    // How the port's cable describes itself: "FTDIBUS\COMPORT&VID_0403&PID_6001"
    // for the maker's FTDI balance cable (any FTDI chip gives that form),
    // "USB\VID_xxxx&PID_yyyy" for another USB adapter, empty otherwise.
    QString GetPortDescription(const QString& name) const;

private:
    struct UsbIdentity
    {
        int vendorId = -1;
        int productId = -1;
        QString product;
    };
    // The USB device behind a tty, found by walking up from its device node.
    bool FindUsbIdentity(const QString& name, UsbIdentity* identity) const;

    QString m_ttyFolder;
};

// The system's serial ports (SerialPortDirectory over /sys).
void EnumerateComPorts(QStringList& names);
QString FindBgapiDonglePort();
