#pragma once

#include "Foundation/Process/IWorkspace.h"

#include <QDomElement>

// A workspace that shows nothing and keeps nothing: tests derive from it and
// override only what they watch.
class FakeWorkspace : public IWorkspace
{
public:
    void BeginProgressTask(const ProgressCounter&) override {}
    void EndProgressTask(const ProgressCounter&) override {}
    void ProgressStepDone(const ProgressCounter&) override {}
    void ShowProgress(bool, const QString&, const QString&) override {}
    void CloseProgress() override {}
    void NewDocumentCreated() override {}
    void PrepareForReset() override {}
    void ResetDone() override {}
    void Save(QDomElement&) override {}
    void Load(const QDomElement&) override {}
};
