#pragma once

#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class QAction;
class MokView;
class QSplitter;
class QVBoxLayout;
class WspItem;
class WspPool;

// The widget shell of an item: the item's main widget in a main pane and, for items that
// offer one, its satellite widget in a second pane beside it. Subclasses supply the
// actions of the item window's File, Edit and View menus.
class WspItemView : public QWidget {
    Q_OBJECT

public:
    WspItemView(WspPool* pool, QWidget* parent = nullptr);

    virtual WspItem* Item() const { return mpItem; }
    virtual void SetItem(WspItem* item);
    virtual QList<QAction*> EditActions() const { return {}; }
    virtual QList<QAction*> ViewActions() const { return {}; }
    virtual QList<QAction*> FileActions() const { return {}; }
    // True while the view shows what a new view of its item would show: a change of the
    // item's properties then leaves it as it is, with its tab, zoom and selection.
    virtual bool Current() const { return false; }
    // Where the user is in the item's editor (its tab, its zoom), for a rebuilt view.
    QVariant ViewState() const;
    void ViewState(const QVariant& state);

    void SetMainWidget(QWidget* widget);
    void SetSateliteWidget(QWidget* widget);
    QWidget* MainWidget() const { return mpMainWidget; }
    QWidget* SateliteWidget() const { return mpSateliteWidget; }
    QSplitter* Splitter() const { return mpSplitter; }

public slots:
    void ShowItem(const QString& name, bool show);
    void ShowItem(const QString& name) { ShowItem(name, true); }
    void ShowItem() { ShowItem(QString(), true); }

signals:
    void NotifyContent();

private:
    // Deletes the widget of a pane and clears its member.
    static void DropWidget(QVBoxLayout* layout, QWidget*& widget);
    static void PlaceWidget(QVBoxLayout* layout, QWidget*& member, QWidget* widget);

    QPointer<WspPool> mpPool;
    WspItem* mpItem = nullptr;
    QWidget* mpMainWidget = nullptr;
    QWidget* mpSateliteWidget = nullptr;
    QVBoxLayout* mpLayout;
    QVBoxLayout* mpMainLayout;
    QVBoxLayout* mpSateliteLayout;
    QSplitter* mpSplitter;
    QWidget* mpMainPane;
    QWidget* mpSatelitePane;
};
