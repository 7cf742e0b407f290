/*
 * Builds the tables and group boxes of the simulator's panes with their shared settings.
 */
#include "simlayout.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

QTableWidget* SimNewTable(const QStringList& headers)
{
    // Starts with no rows and no parent; the widget or layout it is added to takes ownership of
    // it.
    auto* table = new QTableWidget(0, headers.size());
    table->setHorizontalHeaderLabels(headers);
    table->setShowGrid(false);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    // Sorted tables list by name, A first; the header's own default would reverse them.
    table->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    return table;
}

QVBoxLayout* SimNewGroup(QVBoxLayout* parent, const QString& title)
{
    auto* group = new QGroupBox(title);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    // Adding the group to the layout gives it a parent; the returned layout belongs to the group,
    // and the caller fills the group through it.
    parent->addWidget(group);
    return layout;
}
