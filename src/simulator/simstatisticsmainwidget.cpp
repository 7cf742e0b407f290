/*
 * Builds the statistics window's main view: a scrollable table of rows, one per shown condition,
 * each a bold name above two density charts. Statistics() binds the view to a SimStatistics item
 * and switches it on. The item's NotifyReset and NotifyConditionsEdited signals rebuild the rows
 * through Reset, and NotifyUpdate redraws the charts through Update. Reset and Update walk the
 * executor's conditions in the same order and skip the same ones through Shown, so the n-th row
 * matches the n-th shown condition. A click on a row passes its condition index on through
 * MousePressCondition.
 */
#include "simstatisticsmainwidget.h"

#include "simdensitywidget.h"
#include "simstatistics.h"
#include "simwidget.h"

#include "gui/tablelayout.h"
#include "mokrel/mokstyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

SimConditionStatisticsWidget::SimConditionStatisticsWidget(QWidget* parent) : QWidget(parent)
{
    mpName = new QLabel;
    QFont bold = mpName->font();
    bold.setBold(true);
    mpName->setFont(bold);
    mpLeft = new SimDensityWidget;
    mpRight = new SimDensityWidget;
    // The fixed vertical policy keeps each row at its hinted height while its width may grow.
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
    auto* charts = new QHBoxLayout;
    charts->setContentsMargins(0, 0, 0, 0);
    charts->setSpacing(0);
    charts->addWidget(mpLeft);
    charts->addWidget(mpRight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mpName);
    layout->addLayout(charts);
}

QSize SimConditionStatisticsWidget::sizeHint() const
{
    // For example, a name label 16 pixels high gives a hint of 500 by 166.
    return QSize(500, 150 + mpName->sizeHint().height());
}

void SimConditionStatisticsWidget::Name(const QString& name)
{
    mpName->setText(name);
}

QString SimConditionStatisticsWidget::Name() const
{
    return mpName->text();
}

void SimConditionStatisticsWidget::Condition(const orvane::SimConditionAttribute& attribute, orvane::Idx index)
{
    mCondition = index;
    // The densities are copied so that Compile works on the local copy and leaves the const
    // attribute as it is; the same local is then reused for the period density.
    orvane::SampledDensityFunction density = attribute.mDurationDensity;
    density.Compile();
    mpLeft->Scene()->Draw(density);
    density = attribute.mPeriodDensity;
    density.Compile();
    mpRight->Scene()->Draw(density);
}

void SimConditionStatisticsWidget::mousePressEvent(QMouseEvent* event)
{
    emit MousePressCondition(mCondition);
    QWidget::mousePressEvent(event);
}

SimStatisticsMainWidget::SimStatisticsMainWidget(QWidget* parent) : QWidget(parent)
{
    mpLayout = new TableLayout(-1);
    mpLayout->setSpacing(0);
    mpLayout->setContentsMargins(0, 0, 0, 0);
    mpContents = new QWidget;
    mpContents->setLayout(mpLayout);
    mpContents->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    mpScrollArea = new QScrollArea(this);
    mpScrollArea->setWidgetResizable(true);
    mpScrollArea->setWidget(mpContents);
    mpScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // With no horizontal scroll bar, the resizable contents follow the scroll area's width, and
    // the layout must fit its columns into it.
    mpScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mpScrollArea->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    mpScrollArea->setMinimumSize(300, 300);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mpScrollArea);
}

SimStatisticsMainWidget::~SimStatisticsMainWidget()
{
    // Unbinding here switches the item off and drops its connections, so it no longer signals a
    // view that is being destroyed.
    Statistics(nullptr);
}

void SimStatisticsMainWidget::Statistics(SimStatistics* statistics)
{
    if (mpStatistics) {
        disconnect(mpStatistics, nullptr, this, nullptr);
        // Only a full unbind switches the old item off; binding straight to another item leaves
        // the old item's switch as it was.
        if (!statistics) {
            mpStatistics->StatisticsEnable(false);
            mpStatistics = nullptr;
            return;
        }
    }
    mpStatistics = statistics;
    if (!statistics)
        return;
    // Enabling with true does not reset the item, so the explicit Reset below builds the first
    // rows.
    statistics->StatisticsEnable(true);
    connect(statistics, &SimStatistics::NotifyReset, this, &SimStatisticsMainWidget::Reset);
    connect(statistics, &SimStatistics::NotifyUpdate, this, &SimStatisticsMainWidget::Update);
    connect(statistics, &SimStatistics::NotifyConditionsEdited, this, &SimStatisticsMainWidget::Reset);
    Reset();
}

bool SimStatisticsMainWidget::Shown(orvane::Idx condition) const
{
    SimWidget* simulator = mpStatistics->Simulator();
    // A condition deleted from the simulator's set fails the second test even while the executor
    // still holds it.
    return simulator->Executor().Condition(condition).Enabled() && simulator->Conditions()->Exists(condition);
}

void SimStatisticsMainWidget::Reset()
{
    // The placeholder label is kept in mRows as well, so it is removed here like any row.
    for (QWidget* row : qAsConst(mRows)) {
        mpLayout->removeWidget(row);
        delete row;
    }
    mRows.clear();
    if (!mpStatistics)
        return;
    const orvane::DeviceExecutor& executor = mpStatistics->Simulator()->Executor();
    for (auto it = executor.ConditionsBegin(); it != executor.ConditionsEnd(); ++it) {
        if (!Shown(*it))
            continue;
        auto* row = new SimConditionStatisticsWidget(mpContents);
        row->Name(MokStyle::QStrFromStr(executor.Conditions().SymbolicName(*it)));
        mpLayout->addWidget(row);
        connect(row, &SimConditionStatisticsWidget::MousePressCondition, this,
                &SimStatisticsMainWidget::MousePressCondition);
        mRows.append(row);
    }
    // The label goes into mRows, so the next Reset deletes it; Update then finds no chart row at
    // position 0 and draws nothing.
    if (mRows.isEmpty()) {
        auto* label = new QLabel(tr("No conditions defined/enabled/initialised"), mpContents);
        mpLayout->addWidget(label);
        mRows.append(label);
    }
    Update();
}

void SimStatisticsMainWidget::Update()
{
    if (!mpStatistics)
        return;
    const orvane::DeviceExecutor& executor = mpStatistics->Simulator()->Executor();
    int position = 0;
    for (auto it = executor.ConditionsBegin(); it != executor.ConditionsEnd(); ++it) {
        if (!Shown(*it))
            continue;
        // The cast yields null for the placeholder label, and the bounds test yields null past the
        // last row.
        auto* row = position < mRows.size() ? qobject_cast<SimConditionStatisticsWidget*>(mRows.at(position)) : nullptr;
        // This stops where the rows no longer match the shown conditions, for example when a
        // condition became shown after the last Reset; the remaining rows keep their old charts
        // until the next Reset.
        if (!row)
            return;
        row->Condition(executor.Condition(*it), *it);
        ++position;
    }
}
