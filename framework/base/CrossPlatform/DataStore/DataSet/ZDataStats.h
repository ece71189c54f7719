#pragma once

#include "Foundation/Xml/ISavable.h"

#include <QDomDocument>

// Statistics of a data column as a loaded document carries them. The data set
// only keeps them: it reads the "Statistics" element and can write the same
// content back, unchanged, until the analysis computes fresh statistics.
class ZDataStats : public ISavable
{
public:
    ZDataStats() = default;
    ZDataStats(const ZDataStats&) = delete;
    ZDataStats& operator=(const ZDataStats&) = delete;

    // Writes the kept attributes and child elements onto the element.
    void Save(QDomElement& element) override;
    // Keeps a copy of the element's attributes and child elements.
    void Load(const QDomElement& element) override;

    bool IsEmpty() const;

private:
    QDomDocument m_content;
};
