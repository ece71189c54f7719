#pragma once

#include <QString>

// Where a bundle writes its debug dump: a tree of text nodes kept outside the
// bundle (a debugging window, a log). A node has a depth, a style 0-7 that
// the sink may show as it likes, a text and a parent (-1 for a top node);
// AddNode answers the new node's handle. GUI thread.
class IBundleDumpSink
{
public:
    virtual ~IBundleDumpSink() = default;

    virtual int AddNode(int depth, int style, const QString& text, int parent) = 0;
};
