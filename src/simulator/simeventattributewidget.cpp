#include "simeventattributewidget.h"

#include "simwidget.h"

#include "mokrel/mokstyle.h"
#include "mokrel/moksymboledit.h"
#include "mokrel/mokvalidators.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

namespace {

// The type combo box lists the types in their own order, the density combo box the
// densities in this one.
const orvane::SimEventAttribute::DensityType kComboDensities[] = {
    orvane::SimEventAttribute::Exponential, orvane::SimEventAttribute::Gauss, orvane::SimEventAttribute::Uniform};
const int kFirstEdit[] = {0, 4, 7};
const int kEditCount[] = {4, 3, 2};
// What each edit shows for an event that has no value of its own: values the density
// takes (a rate or a deviation of 0 is not taken), in the order of mpParameterEdits.
const char* const kFreshTexts[] = {"0", "0", "0", "1", "0", "0", "1", "0", "0"};
// The refusal below the fields has the room of this many lines, also while none is shown:
// the fields keep their place, and a click aimed at one lands on it.
const int kRefusalLines = 3;

// A row [spacing 10, label, stretch 10, field], the label the field's buddy.
QHBoxLayout* NewRow(const QString& text, QWidget* field)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addSpacing(10);
    auto* label = new QLabel(text);
    label->setBuddy(field);
    row->addWidget(label);
    row->addStretch(10);
    row->addWidget(field);
    return row;
}

QVBoxLayout* NewPanelLayout(QWidget* panel)
{
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// Whole time units, truncated toward zero and held inside the time range.
int TimeUnits(double value)
{
    if (std::isnan(value))
        return 0;
    return int(std::trunc(qBound(double(INT_MIN), value, double(INT_MAX))));
}

} // namespace

SimEventAttributeWidget::SimEventAttributeWidget(SimWidget* simulator, QWidget* parent)
    : QWidget(parent), mpSimulator(simulator)
{
    mpNameEdit = new MokSymbolEdit(this);
    mpNameEdit->SymbolCompleter(simulator->EventCompleter());
    mpNameEdit->SymbolMode(MokSymbolEdit::KnownSymbol);
    mpPriorityCheck = new QCheckBox(tr("Priority Attribute"), this);
    mpLevelEdit = new QLineEdit(this);
    mpLevelEdit->setValidator(new QIntValidator(-100000, 100000, mpLevelEdit));
    mpPriorityPanel = new QWidget(this);
    mpStochasticCheck = new QCheckBox(tr("Stochastic Attribute"), this);
    mpTypeCombo = new QComboBox(this);
    mpTypeCombo->addItems({tr("Extern"), tr("Trigger"), tr("Delay")});
    mpDensityCombo = new QComboBox(this);
    mpDensityCombo->addItems({tr("Exponential"), tr("Gauss"), tr("Uniform")});
    mpStochasticPanel = new QWidget(this);
    mpStack = new QStackedWidget(this);
    for (QLineEdit*& edit : mpParameterEdits)
        edit = new QLineEdit(this);
    mpPages[GaussPage] = NewPage({tr("tmin:"), tr("tmax:"), tr("mue:"), tr("sigma:")}, kFirstEdit[GaussPage], 2);
    mpPages[ExponentialPage] = NewPage({tr("tmin:"), tr("tmax:"), tr("lambda:")}, kFirstEdit[ExponentialPage], 2);
    mpPages[UniformPage] = NewPage({tr("tmin:"), tr("tmax:")}, kFirstEdit[UniformPage], 2);
    for (QWidget* page : mpPages)
        mpStack->addWidget(page);
    mpRefusalLabel = new QLabel(this);
    mpRefusalLabel->setWordWrap(true);
    mpRefusalLabel->setTextFormat(Qt::PlainText);
    mpRefusalLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mpRefusalLabel->setFixedHeight(kRefusalLines * mpRefusalLabel->fontMetrics().lineSpacing());
    QSizePolicy refusalPolicy = mpRefusalLabel->sizePolicy();
    refusalPolicy.setRetainSizeWhenHidden(true);
    mpRefusalLabel->setSizePolicy(refusalPolicy);
    mpRefusalLabel->hide();
    ShowFresh();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    auto* nameLabel = new QLabel(tr("Event:"), this);
    nameLabel->setBuddy(mpNameEdit);
    nameRow->addWidget(nameLabel);
    nameRow->addStretch(10);
    nameRow->addWidget(mpNameEdit);
    layout->addLayout(nameRow);
    layout->addSpacing(10);
    layout->addWidget(mpPriorityCheck);
    layout->addSpacing(5);
    QVBoxLayout* priority = NewPanelLayout(mpPriorityPanel);
    priority->addLayout(NewRow(tr("Level:"), mpLevelEdit));
    priority->addSpacing(10);
    layout->addWidget(mpPriorityPanel);
    layout->addWidget(mpStochasticCheck);
    layout->addSpacing(5);
    QVBoxLayout* stochastic = NewPanelLayout(mpStochasticPanel);
    stochastic->addLayout(NewRow(tr("Type:"), mpTypeCombo));
    stochastic->addLayout(NewRow(tr("PDF:"), mpDensityCombo));
    stochastic->addWidget(mpStack);
    stochastic->addWidget(mpRefusalLabel);
    stochastic->addSpacing(10);
    layout->addWidget(mpStochasticPanel);
    layout->addStretch(1);

    // The menu that holds the editor gives it the keyboard (Down) only when it takes focus.
    setFocusPolicy(Qt::TabFocus);
    setFocusProxy(mpNameEdit);

    connect(mpNameEdit, &QLineEdit::textChanged, this, qOverload<const QString&>(&SimEventAttributeWidget::Name));
    for (QCheckBox* check : {mpPriorityCheck, mpStochasticCheck})
        connect(check, &QCheckBox::clicked, this, &SimEventAttributeWidget::Update);
    connect(mpTypeCombo, qOverload<int>(&QComboBox::activated), this, &SimEventAttributeWidget::Update);
    connect(mpDensityCombo, qOverload<int>(&QComboBox::activated), this, &SimEventAttributeWidget::DensityChosen);
    connect(mpLevelEdit, &QLineEdit::editingFinished, this, &SimEventAttributeWidget::Update);
    for (QLineEdit* edit : mpParameterEdits)
        connect(edit, &QLineEdit::editingFinished, this, &SimEventAttributeWidget::Update);
}

// A field that has the keyboard finishes its editing when the editor's children go: that
// must not reach the editor, whose own members are gone by then.
SimEventAttributeWidget::~SimEventAttributeWidget()
{
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

QWidget* SimEventAttributeWidget::NewPage(const QStringList& labels, int firstEdit, int timeEdits)
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (int i = 0; i < labels.size(); ++i) {
        QLineEdit* edit = mpParameterEdits[firstEdit + i];
        if (i < timeEdits) {
            edit->setValidator(new MokOtuValidator(edit));
        } else {
            auto* validator = new QDoubleValidator(edit);
            validator->setLocale(QLocale::c());
            edit->setValidator(validator);
        }
        layout->addLayout(NewRow(labels.at(i), edit));
    }
    layout->addStretch(10);
    return page;
}

int SimEventAttributeWidget::PageOf(orvane::SimEventAttribute::DensityType density)
{
    switch (density) {
    case orvane::SimEventAttribute::Gauss:
        return GaussPage;
    case orvane::SimEventAttribute::Exponential:
        return ExponentialPage;
    case orvane::SimEventAttribute::Uniform:
        break;
    }
    return UniformPage;
}

QList<QLineEdit*> SimEventAttributeWidget::PageEdits(int page) const
{
    QList<QLineEdit*> edits;
    for (int i = 0; i < kEditCount[page]; ++i)
        edits.append(mpParameterEdits[kFirstEdit[page] + i]);
    return edits;
}

int SimEventAttributeWidget::ChosenPage() const
{
    return PageOf(kComboDensities[mpDensityCombo->currentIndex()]);
}

void SimEventAttributeWidget::DensityChosen()
{
    const int page = ChosenPage();
    if (page != mpStack->currentIndex()) {
        const QList<QLineEdit*> from = PageEdits(mpStack->currentIndex());
        const QList<QLineEdit*> to = PageEdits(page);
        for (int i = 0; i < 2; ++i)
            to.at(i)->setText(from.at(i)->text());
        mpStack->setCurrentIndex(page);
    }
    Update();
}

bool SimEventAttributeWidget::ReadsStochastic() const
{
    if (mpPriorityCheck->isChecked() && mpStochasticCheck->isChecked())
        return !mAttribute.Stochastic();
    return mpStochasticCheck->isChecked();
}

QString SimEventAttributeWidget::Refusal(QLineEdit*& edit) const
{
    const QList<QLineEdit*> edits = PageEdits(ChosenPage());
    const int tmin = MokStyle::OtuFromQStr(edits.at(0)->text());
    const int tmax = MokStyle::OtuFromQStr(edits.at(1)->text());
    for (int i = 0; i < 2; ++i) {
        edit = edits.at(i);
        if ((i == 0 ? tmin : tmax) < 0)
            return tr("Not taken: %1 must not be negative").arg(i == 0 ? tr("tmin") : tr("tmax"));
    }
    if (tmin > tmax) {
        // The bound just finished is the one to mend.
        edit = sender() == edits.at(1) ? edits.at(1) : edits.at(0);
        return tr("Not taken: tmin (%1) is above tmax (%2)").arg(edits.at(0)->text(), edits.at(1)->text());
    }
    if (edits.size() > 2) {
        // Exponential: lambda; Gauss: mue, then sigma.
        edit = edits.last();
        if (QLocale::c().toDouble(edit->text()) <= 0)
            return edits.size() == 3 ? tr("Not taken: lambda (the rate) must be above 0")
                                     : tr("Not taken: sigma must be above 0");
    }
    edit = nullptr;
    return QString();
}

void SimEventAttributeWidget::ShowRefusal(QLineEdit* edit, const QString& reason)
{
    // What was typed stays, on a page the user can mend it in.
    mpStack->setCurrentIndex(ChosenPage());
    mpStochasticPanel->setEnabled(true);
    mpStochasticPanel->show();
    mpRefusalLabel->setText(reason);
    mpRefusalLabel->show();
    edit->setToolTip(reason);
    edit->selectAll();
}

void SimEventAttributeWidget::Name(const QString& name)
{
    Name(MokStyle::StrFromQStr(name));
}

void SimEventAttributeWidget::ShowFresh()
{
    const orvane::SimEventAttribute fresh;
    mpLevelEdit->setText(QStringLiteral("%1").arg(fresh.PriorityLevel()));
    mpTypeCombo->setCurrentIndex(fresh.Stochastics());
    const auto* density = std::find(std::begin(kComboDensities), std::end(kComboDensities), fresh.Density());
    mpDensityCombo->setCurrentIndex(int(density - std::begin(kComboDensities)));
    static_assert(std::size(kFreshTexts) == sizeof(mpParameterEdits) / sizeof(*mpParameterEdits));
    for (int i = 0; i < int(std::size(mpParameterEdits)); ++i)
        mpParameterEdits[i]->setText(QString::fromLatin1(kFreshTexts[i]));
    mpStack->setCurrentIndex(ChosenPage());
}

// What the controls show of another event (a level, a density's fields) is not this
// event's: it starts from fresh values and then shows its own attribute.
void SimEventAttributeWidget::Name(const std::string& name)
{
    if (!mpSimulator->Alphabet().Exists(name))
        return;
    mName = name;
    const QString text = MokStyle::QStrFromStr(name);
    if (mpNameEdit->text() != text)
        mpNameEdit->setSymbol(text);
    ShowFresh();
    Attribute(mpSimulator->EventAttribute(name));
}

const orvane::SimEventAttribute& SimEventAttributeWidget::Attribute()
{
    // The kind just checked wins over the one the attribute had.
    if (mpPriorityCheck->isChecked() && mpStochasticCheck->isChecked()) {
        mpPriorityCheck->setChecked(!mAttribute.Priority());
        mpStochasticCheck->setChecked(!mAttribute.Stochastic());
    }
    if (mpPriorityCheck->isChecked()) {
        mAttribute.SetPriority(mpLevelEdit->text().toInt());
    } else if (mpStochasticCheck->isChecked()) {
        const auto type = orvane::SimEventAttribute::StochasticType(mpTypeCombo->currentIndex());
        const orvane::SimEventAttribute::DensityType density = kComboDensities[mpDensityCombo->currentIndex()];
        std::vector<double> parameter;
        const QList<QLineEdit*> edits = PageEdits(PageOf(density));
        for (int i = 0; i < edits.size(); ++i)
            parameter.push_back(i < 2 ? double(MokStyle::OtuFromQStr(edits.at(i)->text()))
                                      : QLocale::c().toDouble(edits.at(i)->text()));
        mAttribute.SetStochastic(type, density, parameter);
    }
    return mAttribute;
}

void SimEventAttributeWidget::Attribute(const orvane::SimEventAttribute& attr)
{
    mAttribute = attr;
    mpRefusalLabel->hide();
    for (QLineEdit* edit : mpParameterEdits)
        edit->setToolTip(QString());
    mpPriorityCheck->setChecked(attr.Priority());
    mpPriorityPanel->setEnabled(attr.Priority());
    if (attr.Priority()) {
        mpLevelEdit->setText(QStringLiteral("%1").arg(attr.PriorityLevel()));
        mpPriorityPanel->show();
    }
    mpStochasticCheck->setChecked(attr.Stochastic());
    mpStochasticPanel->setEnabled(attr.Stochastic());
    if (!attr.Stochastic())
        return;
    const int type = attr.Stochastics();
    if (type >= 0 && type < mpTypeCombo->count())
        mpTypeCombo->setCurrentIndex(type);
    const auto* combo = std::find(std::begin(kComboDensities), std::end(kComboDensities), attr.Density());
    if (combo != std::end(kComboDensities)) {
        const int page = PageOf(attr.Density());
        mpDensityCombo->setCurrentIndex(int(combo - std::begin(kComboDensities)));
        const std::vector<double>& parameter = attr.Parameter();
        const QList<QLineEdit*> edits = PageEdits(page);
        for (int i = 0; i < edits.size(); ++i) {
            edits.at(i)->clear();
            if (std::size_t(i) >= parameter.size())
                continue;
            const double value = parameter.at(std::size_t(i));
            edits.at(i)->setText(i < 2 ? MokStyle::QStrFromOtu(TimeUnits(value))
                                       : QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest));
        }
        mpStack->setCurrentIndex(page);
    }
    mpStochasticPanel->show();
}

// Return finishes a field; passed on, it would trigger the menu entry that holds the
// editor and close the menu. Escape still closes it.
void SimEventAttributeWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

// A click beside the fields stays here: passed on, it would reach the menu that holds the
// editor, which takes it for a choice of its entry and closes.
void SimEventAttributeWidget::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void SimEventAttributeWidget::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void SimEventAttributeWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

// Tab and Backtab go round the editor's own fields: the menu around it would take them to
// walk its entries, of which the editor is the only one.
bool SimEventAttributeWidget::focusNextPrevChild(bool next)
{
    QWidget* start = QApplication::focusWidget();
    if (!start || (start != this && !isAncestorOf(start)))
        return QWidget::focusNextPrevChild(next);
    for (QWidget* w = next ? start->nextInFocusChain() : start->previousInFocusChain(); w != start;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) && w->isEnabled()) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

void SimEventAttributeWidget::Update()
{
    if (ReadsStochastic()) {
        QLineEdit* edit = nullptr;
        const QString reason = Refusal(edit);
        if (!reason.isEmpty()) {
            ShowRefusal(edit, reason);
            return;
        }
    }
    Attribute();
    Attribute(mAttribute);
    mpSimulator->EventAttribute(mName, mAttribute);
}
