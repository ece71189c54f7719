#pragma once

#include "Foundation/Xml/ISavable.h"

#include <QDateTime>
#include <QImage>
#include <QString>

// One picture of the journal: the image with its title, date and time and
// annotation, and the staging "images" file it is kept in. Used on the GUI
// thread.
class ZSnapshot : public ISavable
{
public:
    ZSnapshot() = default;
    ZSnapshot(const QImage& image, const QString& title, const QDateTime& dateTime);
    ZSnapshot(const ZSnapshot&) = delete;
    ZSnapshot& operator=(const ZSnapshot&) = delete;
    ~ZSnapshot() override = default;

    QImage GetImage() const { return m_image; }
    QImage GetScaledImage(int width, int height, Qt::AspectRatioMode aspectMode,
                          Qt::TransformationMode transformMode) const;
    QString GetTitle() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; }
    QDateTime GetDateTime() const { return m_dateTime; }
    QString GetAnnotation() const { return m_annotation; }
    void SetAnnotation(const QString& annotation) { m_annotation = annotation; }
    // "MM/dd/yyyy hh:mm:ss".
    QString GetDateTimeText() const;

    // Absolute path of the image file; empty until a file is assigned.
    QString GetFileName() const { return m_fileName; }
    void SetFileName(const QString& path) { m_fileName = path; }
    // The last component of the file name.
    QString GetImageFileName() const;

    // Equal when both hold the same shared picture and the same title.
    bool operator==(const ZSnapshot& other) const;
    bool operator!=(const ZSnapshot& other) const { return !(*this == other); }

    // Writes "SnapshotTitle", "SnapshotDateTime" (whole seconds since
    // 1970-01-01 UTC; 0 for an earlier or invalid time) and "SnapshotAnnotation",
    // and a child "SnapshotImage" whose "FileName" is "images", separator and the
    // file's name. The image file itself is not written.
    void Save(QDomElement& element) override;
    // Reads them back and loads the picture from the staging "images" folder. A
    // "FileName" that does not resolve inside that folder is ignored with a
    // logged message; an unreadable file leaves the image empty.
    void Load(const QDomElement& element) override;

private:
    QImage m_image;
    QString m_title;
    QDateTime m_dateTime;
    QString m_annotation;
    QString m_fileName;
};
