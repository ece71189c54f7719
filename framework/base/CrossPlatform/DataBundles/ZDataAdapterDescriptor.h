#pragma once

#include <QVariant>

// One adapter of a bundle input as a value: what to do with it (0 nothing,
// 1 add when the input has none of its type, 2 remove, 3 set the parameters
// of the existing one, 4 set or add), its type code, the rank of one to be
// made and up to three parameters. An adapter reports itself in this form
// with action 0.
struct ZDataAdapterDescriptor
{
    int action = 0;
    int type = 0;
    int rank = 0;
    QVariant parameter1 = QVariant(0.0);
    QVariant parameter2 = QVariant(0.0);
    QVariant parameter3;
};
