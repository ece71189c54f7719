/*
 * Builds and reads the filled summary tree: AddChild creates the nodes, and Text and Dump turn
 * them into display text without changing them.
 */
#include "DataStore/Repository/ZDataSummary.h"

#include "DataStore/Contracts/IDataSource.h"
#include "DataStore/DataSet/IDataInfo.h"
#include "HardwareInterfaces/ISensor.h"

ZDataSummary* ZDataSummary::AddChild(int kind)
{
    if (!IsChildKind(kind))
        return nullptr;
    auto child = std::make_unique<ZDataSummary>(kind);
    // Taken before the move, which empties child; the parent owns the node from then on.
    ZDataSummary* raw = child.get();
    Adopt(std::move(child));
    return raw;
}

ZDataSummary* ZDataSummary::ChildSummary(int index) const
{
    // The static cast holds because AddChild adopts nothing but ZDataSummary nodes.
    return static_cast<ZDataSummary*>(Child(index));
}

QString ZDataSummary::Text() const
{
    switch (GetKind()) {
    case 2:
    case 5:
        return m_sensor ? m_sensor->GetName() : QString();
    case 6:
    case 11:
        return m_source ? m_source->GetLongName() : QString();
    case 12:
        return m_dataSet ? m_dataSet->GetName() : QString();
    case 13:
    case 15:
    case 23:
        return QString();
    default:
        return GetKind() >= 14 ? m_heading : QString();
    }
}

QString ZDataSummary::Dump(int indent) const
{
    QString text;
    // The start node's own text is left out; with indent 0 its grandchildren are indented by one
    // space.
    for (int i = 0; i < GetChildCount(); ++i) {
        const ZDataSummary* child = ChildSummary(i);
        text += QString(indent, QLatin1Char(' ')) + child->Text() + QLatin1Char('\n');
        text += child->Dump(indent + 1);
    }
    return text;
}
