#pragma once

#include "mokgraphlayout.h"

// Lays graph out with Graphviz's "dot" with the given node radii. Graphviz keeps global
// state and its libraries are large: it runs in the layout program only (one graph a run),
// which MokLayoutThread starts. Throws orvane::Exception when Graphviz fails.
MokGraphLayout MokGraphvizLayout(const MokGraph& graph, const QVector<qreal>& radii);
