#pragma once

#include "Render/CurveFits/ZCurveFitDisplayItem.h"

// Saving and loading a curve-fit display item into the element its data
// renderer gives it ("ZCFDI..." attributes and children). GUI thread only.
class ZCurveFitDisplayItemPersistence
{
public:
    explicit ZCurveFitDisplayItemPersistence(ZCurveFitDisplayItem& owner);
    ZCurveFitDisplayItemPersistence(const ZCurveFitDisplayItemPersistence&) = delete;
    ZCurveFitDisplayItemPersistence& operator=(const ZCurveFitDisplayItemPersistence&) = delete;

    void Save(QDomElement& element);
    void Load(QDomElement& element);

private:
    ZCurveFitDisplayItem& m_item;
};
