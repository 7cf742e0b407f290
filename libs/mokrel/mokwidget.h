#pragma once

#include <QWidget>

class MokModel;
class MokView;

namespace orvane {
class Type;
}

// An editor widget that edits a core object in place: the object stays the caller's, and
// every change made in the editor is carried into it at once. Built on a model of the
// object's type (owned) and that model's view.
class MokWidget : public QWidget {
    Q_OBJECT
public:
    // Takes the model over; a model without a view gives an empty widget.
    explicit MokWidget(MokModel* model, QWidget* parent = nullptr);
    ~MokWidget() override;

    // Edits object from now on (not owned); null detaches.
    void InsertOrvaneObject(orvane::Type* object);
    // Commits pending edits into the edited object, detaches and returns it.
    orvane::Type* TakeOrvaneObject();
    MokModel* Model() const { return mpModel; }
    MokView* View() const { return mpView; }

signals:
    void NotifyModified(bool modified);

private:
    void CarryOver();

    MokModel* mpModel;
    MokView* mpView;
    orvane::Type* mpObject = nullptr;
};
