#pragma once

#include "GameTargetTable.h"

#include <QImage>

// The picture of a profile in the profile picker: the target curve drawn
// over its axes' ranges on a light card, position curves blue, velocity
// curves green, with the time axis and the zero line where it is visible.
class ProfileIconPainter
{
public:
    ProfileIconPainter() = delete;

    static constexpr int kSize = 64;

    static QImage Paint(const GameTargetTable::Target& target);
};
