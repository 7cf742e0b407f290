#pragma once

#include <QStringList>

class QString;
class QTableWidget;
class QVBoxLayout;

// The simulator's panes share one look: tables of names with whole-row single selection,
// no grid and no horizontal scroll bar, and titled groups with a tight vertical layout.

// A table with these column headers.
QTableWidget* SimNewTable(const QStringList& headers);
// A group box with the title, added to parent; returns the group's layout.
QVBoxLayout* SimNewGroup(QVBoxLayout* parent, const QString& title);
