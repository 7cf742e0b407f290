/*
 * A page widget that stacks the pool's table view in a "Variables" group over the
 * WspVariableProperties editor in a "Properties" group. The view's raise requests are forwarded as
 * RaiseVariableRequest. Getting and setting the active item goes through the pool's selection, and
 * UserInsert hands off to the view.
 */
#include "workspace/wspvariablepoolbrowser.h"

#include "gui/keltightlayout.h"
#include "workspace/wsppoolview.h"
#include "workspace/wspvariablepool.h"
#include "workspace/wspvariableproperties.h"

#include <QGroupBox>

WspVariablePoolBrowser::WspVariablePoolBrowser(WspVariablePool* pool, QWidget* parent)
    : QWidget(parent), mPool(pool)
{
    mPoolView = new WspPoolView;
    mPoolView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    mPoolView->SetPool(mPool);
    mProperties = new WspVariableProperties(mPool);
    connect(mPoolView, &WspPoolView::RaiseItemRequest, this, &WspVariablePoolBrowser::RaiseVariableRequest);
    auto* variables = new QGroupBox("Variables");
    KelTightLayout(variables)->addWidget(mPoolView);
    variables->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* properties = new QGroupBox("Properties");
    KelTightLayout(properties)->addWidget(mProperties);
    // With a fixed vertical policy, the properties group keeps its height, and extra space goes to
    // the table.
    properties->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QVBoxLayout* layout = KelTightLayout(this);
    layout->addWidget(variables);
    // Spacing is 10 pixels between the two groups.
    layout->addSpacing(10);
    layout->addWidget(properties);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void WspVariablePoolBrowser::ActiveItem(const QString& varname)
{
    mPool->Select(varname);
}

QString WspVariablePoolBrowser::ActiveItem()
{
    return mPool->SelectedName();
}

void WspVariablePoolBrowser::UserInsert()
{
    mPoolView->UserInsert();
}
