#pragma once

#include <QVBoxLayout>

// A vertical layout without margins and spacing, for panes that only hold other widgets.
inline QVBoxLayout* KelTightLayout(QWidget* widget)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}
