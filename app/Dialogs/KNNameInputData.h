#pragma once

#include <QObject>
#include <QSet>
#include <QStringList>

// What the name dialog asks while the player types: whether a name is free.
class KNNameInputData : public QObject
{
    Q_OBJECT

public:
    KNNameInputData(const QStringList& namesInUse, QObject* parent);

    // True when no player has this name (exact, case-sensitive).
    Q_INVOKABLE bool CanUseName(const QString& name) const;

private:
    QSet<QString> m_namesInUse;
};
