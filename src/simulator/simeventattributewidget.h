#pragma once

#include "orvane/sets/simeventattribute.h"

#include <QString>
#include <QWidget>

#include <string>

class MokSymbolEdit;
class QCheckBox;
class QKeyEvent;
class QMouseEvent;
class QLabel;
class QComboBox;
class QLineEdit;
class QStackedWidget;
class SimWidget;

// Edits the simulation attribute of one event of the simulator: a priority level, or a
// stochastic type with a probability density and its parameters. It works on a copy; each
// committed edit reads the controls into the copy, shows it again and stores it in the
// simulator at once. Checking the other kind switches the attribute to it; the kind that
// is on cannot be unchecked. Each density has fields of its own; choosing another takes
// the bounds tmin and tmax along. The fields hold the edited event's values or values
// every density takes, never another event's. Parameters the simulation cannot draw from
// (a negative bound, tmin above tmax, a rate or deviation of 0 or below) are not taken:
// the editor names the field and why in room kept for it below the fields, and keeps what
// was typed. Inside a menu its fields are walked and finished with the keyboard (Tab,
// Return), and clicked, without closing the menu.
class SimEventAttributeWidget : public QWidget {
    Q_OBJECT
public:
    SimEventAttributeWidget(SimWidget* simulator, QWidget* parent = nullptr);
    ~SimEventAttributeWidget() override;

public slots:
    void Name(const QString& name);
    void Name(const std::string& name);
    const std::string& Name() const { return mName; }
    const orvane::SimEventAttribute& Attribute();
    void Attribute(const orvane::SimEventAttribute& attr);
    void Update();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The parameter pages, in the order of the stack.
    enum Page { GaussPage = 0, ExponentialPage = 1, UniformPage = 2 };
    QWidget* NewPage(const QStringList& labels, int firstEdit, int timeEdits);
    static int PageOf(orvane::SimEventAttribute::DensityType density);
    // The edits of a page: tmin and tmax first, then the decimal parameters.
    QList<QLineEdit*> PageEdits(int page) const;
    // The page of the density the combo box shows.
    int ChosenPage() const;
    // The level, the type, the density and its fields as for an event without attribute.
    void ShowFresh();
    // The density combo box chose another density: its page takes the bounds shown.
    void DensityChosen();
    // Whether a commit reads the stochastic parameters: the box of that kind is the one
    // that wins.
    bool ReadsStochastic() const;
    // Why the parameters of the chosen page cannot be taken, and the edit to mend; an
    // empty reason when they can.
    QString Refusal(QLineEdit*& edit) const;
    void ShowRefusal(QLineEdit* edit, const QString& reason);

    SimWidget* mpSimulator;
    orvane::SimEventAttribute mAttribute;
    std::string mName;
    MokSymbolEdit* mpNameEdit;
    QCheckBox* mpPriorityCheck;
    QLineEdit* mpLevelEdit;
    QWidget* mpPriorityPanel;
    QCheckBox* mpStochasticCheck;
    QComboBox* mpTypeCombo;
    QComboBox* mpDensityCombo;
    QWidget* mpPages[3];
    // Gauss tmin, tmax, mue, sigma; Exponential tmin, tmax, lambda; Uniform tmin, tmax.
    QLineEdit* mpParameterEdits[9];
    QWidget* mpStochasticPanel;
    QStackedWidget* mpStack;
    // Below the parameters: why the last commit was not taken.
    QLabel* mpRefusalLabel;
};
