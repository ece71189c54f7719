#pragma once

#include <QString>

// The fixed workspace an Orrery experiment file opens with: one page holding
// one line graph of the default document's Position measurement over Time.
// The text is the whole "ZenithExperiment" document before the program's
// own elements are added to it.
class OrreryWorkspaceTemplate
{
public:
    static QString Text();
};
