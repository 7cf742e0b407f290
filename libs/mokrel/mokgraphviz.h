#pragma once

#include "mokgraphlayout.h"

#include <QtGlobal>

// Graphviz's part of MokGraphLayout::Compute, in a library of its own that the widget
// library loads at the first layout: Graphviz and the libraries under it stay out of every
// start of the program. Runs in MokLayoutThread only; throws orvane::Exception when
// Graphviz fails.
extern "C" Q_DECL_EXPORT MokGraphLayout MokGraphvizLayout(const MokGraph& graph, const QVector<qreal>& radii);
