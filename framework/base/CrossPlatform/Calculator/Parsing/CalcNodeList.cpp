/*
 * Holds plain node pointers in the order they were added; destroying the list releases no node.
 */
#include "Calculator/Parsing/CalcNodeList.h"

#include "Calculator/Tree/CalcNode.h"

#include <algorithm>

void CalcNodeList::Append(CalcNode* node)
{
    if (node && std::find(m_nodes.begin(), m_nodes.end(), node) == m_nodes.end())
        m_nodes.push_back(node);
}

void CalcNodeList::AppendNew(CalcNode* node)
{
    // There is no duplicate search as in Append: a node added twice would be released twice by
    // FreeAll.
    m_nodes.push_back(node);
}

CalcNode* CalcNodeList::At(int index) const
{
    return index >= 0 && index < Count() ? m_nodes[std::size_t(index)] : nullptr;
}

int CalcNodeList::CountOfType(qint32 type) const
{
    return int(std::count_if(m_nodes.begin(), m_nodes.end(),
                             [type](const CalcNode* node) { return node->type == type; }));
}

void CalcNodeList::Forget()
{
    m_nodes.clear();
}

void CalcNodeList::FreeAll()
{
    for (CalcNode* node : m_nodes)
        FreeCalcNode(node);
    m_nodes.clear();
}
