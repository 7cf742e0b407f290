/*
 * Lets a caller's object be edited in place. The model edits a copy of it, and CarryOver assigns
 * every object change, name included, back into the caller's object.
 */
#include "mokwidget.h"

#include "mokmodel.h"
#include "mokview.h"

#include "orvane/base/type.h"

#include <QVBoxLayout>

MokWidget::MokWidget(MokModel* model, QWidget* parent)
    : QWidget(parent), mpModel(model), mpView(model->NewView(this))
{
    // The model becomes a Qt child and is deleted after the view, which the destructor deletes
    // first.
    mpModel->setParent(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (mpView) {
        mpView->Model(mpModel);
        layout->addWidget(mpView);
    }
    connect(mpModel, &MokModel::NotifyObjectChanged, this, &MokWidget::CarryOver);
    connect(mpModel, &MokModel::NotifyModified, this, &MokWidget::NotifyModified);
}

MokWidget::~MokWidget()
{
    // The view goes before the model it is bound to.
    delete mpView;
}

void MokWidget::InsertOrvaneObject(orvane::Type* object)
{
    // Cleared while the model loads, so that a change notice during the load finds no object to
    // write into.
    mpObject = nullptr;
    // Null loads a new, empty object of the model's type.
    mpModel->InsertOrvaneObject(object ? object->Copy() : mpModel->OrvaneObject()->New());
    mpModel->Modified(false);
    mpObject = object;
}

orvane::Type* MokWidget::TakeOrvaneObject()
{
    // The flush comes first, so pending editor content is committed before the object is handed
    // back.
    mpModel->FlushViews();
    orvane::Type* object = mpObject;
    mpObject = nullptr;
    return object;
}

void MokWidget::CarryOver()
{
    if (!mpObject)
        return;
    mpObject->Assign(*mpModel->OrvaneObject());
    mpObject->Name(mpModel->OrvaneObject()->Name());
}
