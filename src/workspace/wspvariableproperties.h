#pragma once

#include <QString>
#include <QWidget>

class KelNameEntry;
class MokCheckBox;
class QComboBox;
class QLineEdit;
class WspVariablePool;

// The properties of one variable, or of the pool's selected variables: name, core type and
// the flags persistent, linked to an external file, visual, plant and supervisor. It
// follows the pool's selection unless Connect fixed it to one variable.
class WspVariableProperties : public QWidget {
    Q_OBJECT

public:
    WspVariableProperties(WspVariablePool* pool, QWidget* parent = nullptr);

    QLineEdit* NameEdit() const { return mNameEdit; }
    QComboBox* TypeBox() const { return mTypeBox; }
    MokCheckBox* PersistentBox() const { return mPersistentBox; }
    MokCheckBox* FileBox() const { return mFileBox; }
    MokCheckBox* VisualBox() const { return mVisualBox; }
    MokCheckBox* PlantBox() const { return mPlantBox; }
    MokCheckBox* SupervisorBox() const { return mSupervisorBox; }

public slots:
    void Connect(const QString& variable);
    void Commit();
    void Update();

protected slots:
    void ReName();
    void ReType();

private:
    void FollowSelection();
    QList<MokCheckBox*> Boxes() const;

    WspVariablePool* mPool;
    QString mName;
    bool mFixed = false;
    QLineEdit* mNameEdit;
    KelNameEntry* mNameEntry;
    QComboBox* mTypeBox;
    MokCheckBox* mPersistentBox;
    MokCheckBox* mFileBox;
    MokCheckBox* mVisualBox;
    MokCheckBox* mPlantBox;
    MokCheckBox* mSupervisorBox;
};
