/*
 * Turns the events of a selection scope into one list, so a test can compare which events came and
 * in what order, or look at the selections they carried. The constructor adds a handler for each
 * event, the handlers append entries, and Kinds reduces the list to the names.
 */
#pragma once

#include "DataStore/Selections/ZSelectionScope.h"
#include "Foundation/Events/ZEventHandlerHost.h"

#include <QString>

#include <vector>

// Subscribes to the four events of a scope and records them in order.
class SelectionEventRecorder : public ZEventHandlerHost
{
public:
    struct Entry
    {
        QString kind; // "added", "updated", "activation", "removed"
        ZSelection selection;
        ZSelection second;
        // Filled in by "updated" entries alone; the other kinds leave it default-constructed
        // because their arguments are not asked for a result.
        ZSelectionResult result;
    };

    explicit SelectionEventRecorder(ZSelectionScope& scope)
    {
        // The handlers are bound to this object, so they write into its own list.
        scope.SelectionAdded.AddHandler(MakeDelegate(this, &SelectionEventRecorder::OnAdded));
        scope.SelectionUpdated.AddHandler(MakeDelegate(this, &SelectionEventRecorder::OnUpdated));
        scope.SelectionActivationChanged.AddHandler(
            MakeDelegate(this, &SelectionEventRecorder::OnActivation));
        scope.SelectionRemoved.AddHandler(MakeDelegate(this, &SelectionEventRecorder::OnRemoved));
    }

    std::vector<QString> Kinds() const
    {
        std::vector<QString> kinds;
        for (const Entry& entry : entries)
            kinds.push_back(entry.kind);
        return kinds;
    }

    // Open to the tests, which clear it after their preparations to look at just the events that
    // follow.
    std::vector<Entry> entries;

private:
    void OnAdded(ZSelectionScope&, ZData::ZSelectionEventArgs& args)
    {
        entries.push_back({QStringLiteral("added"), args.GetSelection(), args.GetSecondSelection(), {}});
    }
    void OnUpdated(ZSelectionScope&, ZData::ZSelectionUpdatedEventArgs& args)
    {
        entries.push_back(
            {QStringLiteral("updated"), args.GetSelection(), args.GetSecondSelection(), args.GetResult()});
    }
    void OnActivation(ZSelectionScope&, ZData::ZSelectionEventArgs& args)
    {
        entries.push_back({QStringLiteral("activation"), args.GetSelection(), args.GetSecondSelection(), {}});
    }
    void OnRemoved(ZSelectionScope&, ZData::ZSelectionEventArgs& args)
    {
        entries.push_back({QStringLiteral("removed"), args.GetSelection(), args.GetSecondSelection(), {}});
    }
};
