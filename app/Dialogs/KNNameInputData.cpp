/*
 * Copies the names into a set, so that each check is a hash lookup and not a walk through the
 * list.
 */
#include "Dialogs/KNNameInputData.h"

KNNameInputData::KNNameInputData(const QStringList& namesInUse, QObject* parent)
    : QObject(parent), m_namesInUse(namesInUse.begin(), namesInUse.end())
{
}

bool KNNameInputData::CanUseName(const QString& name) const
{
    return !m_namesInUse.contains(name);
}
