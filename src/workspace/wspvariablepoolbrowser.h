#pragma once

#include <QWidget>

class WspPoolView;
class WspVariablePool;
class WspVariableProperties;

// The page of the "Variables" tab: the table of the variables above the properties editor
// that follows the table's selection.
class WspVariablePoolBrowser : public QWidget {
    Q_OBJECT

public:
    WspVariablePoolBrowser(WspVariablePool* pool, QWidget* parent = nullptr);

    WspPoolView* PoolView() const { return mPoolView; }
    WspVariableProperties* Properties() const { return mProperties; }

public slots:
    void ActiveItem(const QString& varname);
    QString ActiveItem();
    void UserInsert();

signals:
    void RaiseVariableRequest(const QString& name);

private:
    WspVariablePool* mPool;
    WspPoolView* mPoolView;
    WspVariableProperties* mProperties;
};
