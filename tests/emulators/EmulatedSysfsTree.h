#pragma once

#include <QString>
#include <QTemporaryDir>

// A private sysfs tree of tty nodes and the USB devices behind them, laid
// out as the kernel shows them under /sys: a serial-port directory pointed
// at its root lists these ports and finds the devices by their ids. The
// folder goes with the object.
class EmulatedSysfsTree
{
public:
    EmulatedSysfsTree();

    QString GetRoot() const { return m_dir.path(); }
    // A tty node; with a device folder when given (relative to the root).
    void AddTty(const QString& name, const QString& deviceFolder = QString());
    // A USB device folder with its ids (hexadecimal texts) and product text,
    // and one interface folder under it for a tty to point at, whose path
    // (relative to the root) it answers.
    QString AddUsbDevice(const QString& folder, const QString& vendor, const QString& product,
                         const QString& productText);
    // A tty on a USB device with those ids: both in one call.
    void AddUsbTty(const QString& name, const QString& folder, const QString& vendor, const QString& product,
                   const QString& productText);

private:
    void Write(const QString& relative, const QString& text) const;

    QTemporaryDir m_dir;
};
