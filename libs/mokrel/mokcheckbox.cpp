/*
 * A click calls nextCheckState, so replacing it keeps the partial state out of the user's cycle.
 */
#include "mokcheckbox.h"

MokCheckBox::MokCheckBox(QWidget* parent) : QCheckBox(parent) {}

MokCheckBox::MokCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

void MokCheckBox::nextCheckState()
{
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}
