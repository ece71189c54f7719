/*
 * Builds a small directory tree in a temporary folder, with tty nodes under class/tty and device
 * folders holding id files. A tty is tied to its device by a symbolic link, so a reader can follow
 * it from port to ids.
 */
#include "emulators/EmulatedSysfsTree.h"

#include <QDir>
#include <QFile>

EmulatedSysfsTree::EmulatedSysfsTree()
{
    QDir(m_dir.path()).mkpath(QStringLiteral("class/tty"));
}

void EmulatedSysfsTree::AddTty(const QString& name, const QString& deviceFolder)
{
    const QString node = m_dir.filePath(QStringLiteral("class/tty/") + name);
    QDir().mkpath(node);
    if (!deviceFolder.isEmpty()) {
        // The target folder is created before the link, so the link does not dangle.
        QDir().mkpath(m_dir.filePath(deviceFolder));
        QFile::link(m_dir.filePath(deviceFolder), node + QStringLiteral("/device"));
    }
}

QString EmulatedSysfsTree::AddUsbDevice(const QString& folder, const QString& vendor, const QString& product,
                                        const QString& productText)
{
    QDir().mkpath(m_dir.filePath(folder));
    // Sysfs attributes end in a newline, which a reader has to strip.
    Write(folder + QStringLiteral("/idVendor"), vendor + QLatin1Char('\n'));
    Write(folder + QStringLiteral("/idProduct"), product + QLatin1Char('\n'));
    Write(folder + QStringLiteral("/product"), productText + QLatin1Char('\n'));
    // Only the path is composed here; AddTty creates the folder when it is given this path.
    return folder + QStringLiteral("/1-1:1.0");
}

void EmulatedSysfsTree::AddUsbTty(const QString& name, const QString& folder, const QString& vendor,
                                  const QString& product, const QString& productText)
{
    AddTty(name, AddUsbDevice(folder, vendor, product, productText));
}

void EmulatedSysfsTree::Write(const QString& relative, const QString& text) const
{
    // Opening creates the file but not its parent folder, which must exist already.
    QFile file(m_dir.filePath(relative));
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
}
