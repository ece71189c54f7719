#pragma once

#include <QString>

#include <utility>
#include <vector>

class IBundleDumpSink;
class ZDataAdapter;
class ZDataBundle;
class ZDataInput;

// Writes a bundle into a dump sink for debugging: a node for the bundle
// (its address, its alignment mode and its last aligned row) and under it,
// for each input, its adapter chain from the input upstream, one node per
// adapter, each a level deeper than the one before. GUI thread.
class ZBundleDump
{
public:
    // The bundle's node under the parent (-1: none) at the depth given; its
    // handle.
    static int Dump(const ZDataBundle& bundle, IBundleDumpSink& sink, int parent, int depth);
    // A "BundleSet" node with each bundle under it, each first named by its
    // label.
    static int DumpBundleSet(const std::vector<std::pair<QString, const ZDataBundle*>>& bundles,
                             IBundleDumpSink& sink, int parent, int depth);

    // The node text and style of one adapter of an input's chain.
    static QString DescribeAdapter(const ZDataAdapter& adapter, const ZDataInput& input, int& style);
    // The names of the alignment modes 0-3 ("Undefined" for others).
    static QString AlignmentModeName(uint32_t mode);
};
