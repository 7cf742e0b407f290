#pragma once

#include <QComboBox>
#include <QList>
#include <QWidget>

class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;
class ScrOperation;
class ScrOpWidget;

// The combo box of one parameter element: it lists the variables whose value fits the
// element when it opens, and shows the tool tip of the variable it names.
class ParameterComboBox : public QComboBox {
    Q_OBJECT

public:
    // The parent is the operation widget that creates the box.
    explicit ParameterComboBox(QWidget* parent);

    bool event(QEvent* event) override;
    void showPopup() override;
    void hidePopup() override;

public slots:
    void UpdateList();
    void UpdateToolTip();

private:
    ScrOpWidget* mOpWidget;
};

// Reduces the box to its current text as the one selected entry (none for an empty text).
void ResetComboBox(QComboBox* box);

// The editor of one script operation: its function's name, and either a compact view (the
// bound variables in one wrapped line, the state message) or a detailed one (the variant,
// a variable for every parameter element, the vectors' dimensions, the options, the state
// message and its detail). The whole widget is tinted by the operation's readiness; a bar
// at its left edge marks whether it is selected. The controls carry the indices they edit
// as dynamic properties ("ParameterNumI", "ParameterNumJ", "OptionNumI") and the variable
// they name as "Variable".
class ScrOpWidget : public QWidget {
    Q_OBJECT

public:
    explicit ScrOpWidget(QWidget* parent = nullptr);

    // Binds the operation and initialises it; an operation outside a program is refused.
    void Operation(ScrOperation* operation);
    ScrOperation* Operation() const { return mOperation; }
    void Selected(bool selected);
    bool Selected() const { return mSelected; }
    bool Detailed() const { return mDetailed; }
    // The controls that Tab reaches, in the order shown: the arrow button and, in the
    // detailed view, the variant, each parameter's dimension and boxes, the options.
    QList<QWidget*> TabControls() const;
    // Shows the parameter boxes and gives the keyboard to the first one (to the first
    // control when there is none); false when there is nothing to give it to.
    bool EnterParameters();
    virtual void Modified(bool modified);
    bool Modified() const { return mModified; }

    // The tint of an operation state: the widget library's colours for ready, waiting and
    // error, the neutral colour for the others.
    static QColor Tint(int state);
    // The palette of a widget tinted by that colour.
    static QPalette TintedPalette(const QColor& tint);

public slots:
    void More();
    void setVariant();
    void setVectorCount();
    void setParameterVar();
    void setOptionValue();
    void UpdateAll();
    void UpdateState();
    void UpdateVariant();
    void UpdateParameter(int n);
    void UpdateParameter();
    void UpdateDimSelectComboBox(QComboBox* dimsel);
    void UpdateDimSelectComboBox();
    void UpdateVariableComboBox(QComboBox* vared);
    void UpdateVariableComboBox();
    void UpdateOption(QCheckBox* optbx);
    void VariableContextMenu(const QPoint& pos);
    void OperationContextMenu(const QPoint& pos);
    void ChildModified(bool modified);

signals:
    void NotifyModified(bool modified);
    // Why an edit was refused.
    void TextMessage(const QString& message, int time);
    // The controls that Tab reaches were made anew.
    void NotifyTabControls();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Takes the widget out of its layout and deletes it once its signals are through: it
    // may be the control whose signal asked for the rebuild.
    static void Discard(QWidget* widget);
    void BuildDetailedPane();
    void WatchStatusLabel(QLabel* label);
    // Binds the element that the control's properties name to the variable text names.
    void BindParameter(QObject* control, QString text);
    // Tells why text was not bound and keeps the keyboard on it in its box.
    void Refuse(QObject* control, const QString& text, const QString& reason);
    void BuildCompactParameters(QVBoxLayout* layout);
    void BuildDetailedParameters(QVBoxLayout* layout);
    QVBoxLayout* NewParamsWidget(QVBoxLayout* container, QWidget*& widget);

    ScrOperation* mOperation = nullptr;
    QHBoxLayout* mOuterLayout;
    QWidget* mContent = nullptr;
    bool mDetailed = false;
    QFrame* mSelectionBar = nullptr;
    QVBoxLayout* mMainLayout = nullptr;
    QLabel* mNameLabel = nullptr;
    QToolButton* mMoreButton = nullptr;
    QWidget* mDetailedPane = nullptr;
    QVBoxLayout* mDetailedLayout = nullptr;
    QWidget* mCompactPane = nullptr;
    QVBoxLayout* mCompactLayout = nullptr;
    QComboBox* mVariantBox = nullptr;
    QVBoxLayout* mDetailedParamsLayout = nullptr;
    QWidget* mDetailedParams = nullptr;
    QVBoxLayout* mCompactParamsLayout = nullptr;
    QWidget* mCompactParams = nullptr;
    QList<QWidget*> mParameterWidgets;
    QList<QVBoxLayout*> mParameterLayouts;
    // Per parameter, its dimension chooser (null for a scalar); the option boxes.
    QList<QComboBox*> mDimensionBoxes;
    QList<QCheckBox*> mOptionBoxes;
    QLabel* mStatusLabel = nullptr;
    QLabel* mDetailedStatusLabel = nullptr;
    QLabel* mDetailLabel = nullptr;
    bool mSelected = false;
    bool mModified = false;
    int mStateUpdates = 0;
};
