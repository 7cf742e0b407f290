/*
 * Builds the editor row for one script operation: a header with the function name and a button
 * that opens or closes details, a compact pane listing the bound variable names, and a detailed
 * pane with the variant box, vector dimension boxes, editable variable boxes per element and
 * option check boxes. Each control carries its indices and bound name in dynamic properties
 * ("ParameterNumI", "ParameterNumJ", "Variable", "OptionNumI"), which the slots read back from
 * sender() to edit the ScrOperation and then call Initialize and State again. The operation's
 * signals drive the rebuilds: NotifySignatureChange runs UpdateAll, VariantChanged runs
 * UpdateVariant, VectorChanged runs UpdateParameter for one parameter, and StateChanged runs
 * UpdateState for the tint and status texts. Until Operation is given an operation that has a
 * variable pool, nearly every method returns at once.
 */
#include "scropwidget.h"

#include "script/scroperation.h"
#include "gui/flowlayout.h"
#include "gui/kelnameentry.h"
#include "gui/kelshowtip.h"
#include "workspace/wspvariable.h"
#include "workspace/wspvariablepool.h"

#include "mokrel/mokstyle.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// The first entry of every variable box; choosing it binds a new variable named after the element.
const QString kNew = QStringLiteral("< new >");
// As many elements as a vector parameter may have.
const int kMaxVectorCount = 1000;

// The label is made without a parent; the layout it is added to gives it one.
QLabel* NewLeftLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

// Zero margins and zero spacing; when a widget is given, the layout is installed on that widget.
template <class Layout>
Layout* NewTightLayout(QWidget* widget = nullptr)
{
    auto* layout = new Layout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// A label or a heading between two spacings of 10.
void AddHeading(QVBoxLayout* layout, const QString& text)
{
    layout->addSpacing(10);
    layout->addWidget(NewLeftLabel(text));
    layout->addSpacing(10);
}

// The text a control names: a line edit's, or a combo box's current one.
QString SenderText(QObject* sender)
{
    // Any other sender gives an empty text, which BindParameter refuses and setVectorCount cannot
    // parse.
    if (auto* edit = qobject_cast<QLineEdit*>(sender))
        return edit->text();
    if (auto* box = qobject_cast<QComboBox*>(sender))
        return box->currentText();
    return QString();
}

// The int a control carries under a property; false when it carries none.
bool IntProperty(QObject* object, const char* name, int& value)
{
    // A null object, an unset property or one of another type reads as absent and leaves value
    // untouched, so callers set it to -1 first.
    const QVariant property = object ? object->property(name) : QVariant();
    if (property.type() != QVariant::Int)
        return false;
    value = property.toInt();
    return true;
}

// Why a typed name names no variable that a parameter can be bound to: a Lua keyword, or
// one against the rule.
QString SymbolRefusal(const QString& name)
{
    // Only called after MokStyle::ValidSymbol refused the name, so a name that ValidName still
    // accepts is reported as a keyword.
    if (MokStyle::ValidName(name))
        return QStringLiteral("\"%1\" is a Lua keyword, not a name").arg(name);
    return QStringLiteral("\"%1\" is no valid name: %2").arg(name, MokStyle::NameRule());
}

// Fills the box with "< new >" and the names, adds the current name when it is missing,
// and selects it.
void FillVariableBox(QComboBox* box, const QStringList& names, const QString& current)
{
    // Example: names {"a","b"} and current "c" give "< new >", "a", "b", "c" with "c" selected; an
    // empty current selects "< new >" (index -1 becomes 0) and leaves the edit empty.
    box->clear();
    box->addItem(kNew);
    box->addItems(names);
    if (!current.isEmpty() && box->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        box->addItem(current);
    const int index = box->findText(current, Qt::MatchExactly | Qt::MatchCaseSensitive);
    box->setCurrentIndex(qMax(0, index));
    box->setEditText(current);
}

} // namespace

// mOpWidget is null when the parent is no ScrOpWidget; the list then holds only "< new >" and the
// tool tip stays empty.
ParameterComboBox::ParameterComboBox(QWidget* parent)
    : QComboBox(parent), mOpWidget(qobject_cast<ScrOpWidget*>(parent))
{
    setMinimumContentsLength(15);
}

// The tool tip is fetched when it is asked for, so it shows the variable as the pool holds it at
// that moment.
bool ParameterComboBox::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip || event->type() == QEvent::WhatsThis)
        UpdateToolTip();
    return QComboBox::event(event);
}

void ParameterComboBox::showPopup()
{
    // The list is built from the pool each time it opens, so variables added or retyped since the
    // box was made are included.
    UpdateList();
    QComboBox::showPopup();
}

void ParameterComboBox::hidePopup()
{
    QComboBox::hidePopup();
}

void ParameterComboBox::UpdateList()
{
    clear();
    addItem(kNew);
    ScrOperation* operation = mOpWidget ? mOpWidget->Operation() : nullptr;
    if (!operation)
        return;
    const QString name = property("Variable").toString();
    // The indices and the bound name come from the properties that UpdateParameter set on the box.
    const int i = property("ParameterNumI").toInt();
    const int j = property("ParameterNumJ").toInt();
    // Only variables that pass TypeCheck for this element are offered; FillVariableBox still adds
    // the bound name when it fails, so the current binding stays visible.
    QStringList fitting;
    if (WspVariablePool* pool = operation->VariablePool())
        for (const QString& variable : pool->Names())
            if (operation->TypeCheck(variable, i, j))
                fitting.append(variable);
    FillVariableBox(this, fitting, name);
}

// The variable's tool tip is the text it keeps, not one made from a value that a running
// step may be replacing.
void ParameterComboBox::UpdateToolTip()
{
    // Cleared first so that a box whose variable is no longer in the pool shows no tip.
    setToolTip(QString());
    ScrOperation* operation = mOpWidget ? mOpWidget->Operation() : nullptr;
    WspVariablePool* pool = operation ? operation->VariablePool() : nullptr;
    WspItem* variable = pool ? pool->At(property("Variable").toString()) : nullptr;
    if (!variable)
        return;
    setToolTip(variable->ToolTip());
    setWhatsThis(variable->WhatsThis());
}

// Keeps the current text as the only item and as the edit text; an empty text leaves the box with
// no items.
void ResetComboBox(QComboBox* box)
{
    const QString text = box->currentText();
    box->clear();
    if (!text.isEmpty())
        box->addItem(text);
    box->setEditText(text);
}

// The outer layout holds one content widget that UpdateAll replaces; nothing else is built until
// Operation is called.
ScrOpWidget::ScrOpWidget(QWidget* parent) : QWidget(parent)
{
    mOuterLayout = NewTightLayout<QHBoxLayout>(this);
    setMinimumWidth(150);
    setAutoFillBackground(true);
}

// Taken out of its layout and hidden at once so it stops taking space; deletion waits for the
// event loop, so a widget whose own signal led here is not destroyed while it is still emitting.
void ScrOpWidget::Discard(QWidget* widget)
{
    if (!widget)
        return;
    if (QWidget* parent = widget->parentWidget(); parent && parent->layout())
        parent->layout()->removeWidget(widget);
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

// Initialize runs before the first build, so the first state shown reflects the bindings the
// operation was read with; a freshly attached widget then counts as unmodified.
void ScrOpWidget::Operation(ScrOperation* operation)
{
    if (!operation || !operation->VariablePool())
        return;
    mOperation = operation;
    mOperation->Initialize();
    UpdateAll();
    connect(mOperation, &ScrOperation::NotifySignatureChange, this, &ScrOpWidget::UpdateAll);
    connect(mOperation, &ScrOperation::TextMessage, this, &ScrOpWidget::TextMessage);
    Modified(false);
}

// Rebuilds the whole row; it runs again on every signature change of the operation.
void ScrOpWidget::UpdateAll()
{
    if (!mOperation)
        return;
    if (mContent) {
        mOuterLayout->removeWidget(mContent);
        Discard(mContent);
    }
    mContent = new QWidget(this);
    mOuterLayout->addWidget(mContent);
    setToolTip(mOperation->ToolTip());
    setWhatsThis(mOperation->WhatsThis());
    // These pointed into the discarded content; they are reset so that nothing uses them before
    // the rebuild below creates them anew.
    mVariantBox = nullptr;
    mParameterWidgets.clear();
    mParameterLayouts.clear();
    mDimensionBoxes.clear();
    mOptionBoxes.clear();
    mDetailedParams = nullptr;
    mCompactParams = nullptr;

    auto* contentLayout = NewTightLayout<QHBoxLayout>(mContent);
    // A thick vertical line on the left whose palette UpdateState sets; its color shows whether
    // the row is selected.
    mSelectionBar = new QFrame;
    mSelectionBar->setFrameShape(QFrame::VLine);
    mSelectionBar->setFrameShadow(QFrame::Plain);
    mSelectionBar->setLineWidth(5);
    contentLayout->addWidget(mSelectionBar);
    contentLayout->addSpacing(1);
    mMainLayout = new QVBoxLayout;
    mMainLayout->setContentsMargins(5, 5, 5, 5);
    mMainLayout->setSpacing(0);
    contentLayout->addLayout(mMainLayout);
    contentLayout->addSpacing(1);
    contentLayout->addWidget(new QFrame);

    auto* header = new QHBoxLayout;
    mNameLabel = NewLeftLabel(mOperation->FunctionName());
    header->addWidget(mNameLabel);
    header->addStretch(10);
    mMoreButton = new QToolButton;
    mMoreButton->setArrowType(Qt::DownArrow);
    mMoreButton->setIconSize(QSize(8, 8));
    // Tab reaches it, and Space opens the parameter boxes.
    mMoreButton->setFocusPolicy(Qt::StrongFocus);
    connect(mMoreButton, &QToolButton::clicked, this, &ScrOpWidget::More);
    header->addWidget(mMoreButton);
    mMainLayout->addLayout(header);

    // mDetailed survives a rebuild: the detailed pane is built again here only when it was open,
    // else on the first More.
    mDetailedPane = nullptr;
    mDetailedStatusLabel = nullptr;
    mDetailLabel = nullptr;
    mCompactPane = new QWidget;
    mCompactLayout = NewTightLayout<QVBoxLayout>(mCompactPane);
    mMainLayout->addWidget(mCompactPane);
    mCompactPane->setVisible(!mDetailed);
    mCompactLayout->addSpacing(0);
    mCompactParamsLayout = NewTightLayout<QVBoxLayout>();
    mCompactLayout->addLayout(mCompactParamsLayout);
    if (mDetailed)
        BuildDetailedPane();
    mMoreButton->setArrowType(mDetailed ? Qt::UpArrow : Qt::DownArrow);
    // Fills the parameter panes before the status row is added, so the parameter list sits above
    // the status.
    UpdateVariant();

    auto* compactStatus = new QHBoxLayout;
    compactStatus->addWidget(new QLabel(QStringLiteral("Status:")));
    compactStatus->addStretch(1);
    mStatusLabel = new QLabel;
    mStatusLabel->setWordWrap(true);
    compactStatus->addWidget(mStatusLabel);
    mCompactLayout->addLayout(compactStatus);
    // A right click on the status label is passed, with its position, to the global gKelShowTip.
    WatchStatusLabel(mStatusLabel);

    // UniqueConnection, because UpdateAll runs again on each signature change and would otherwise
    // stack duplicate connections to the same operation.
    connect(mOperation, &ScrOperation::StateChanged, this, &ScrOpWidget::UpdateState, Qt::UniqueConnection);
    // Needs mStatusLabel, so it comes after the status row exists.
    UpdateState();
    connect(mOperation, &ScrOperation::VariantChanged, this, &ScrOpWidget::UpdateVariant, Qt::UniqueConnection);
    connect(mOperation, &ScrOperation::VectorChanged, this, qOverload<int>(&ScrOpWidget::UpdateParameter),
            Qt::UniqueConnection);
    // As high as its text wraps at its width (its row in the program editor), and no
    // higher: free space below the operations is not its.
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);
    // The rebuilt row counts as unselected until Selected(true) is called.
    mSelected = false;
    emit NotifyTabControls();
}

void ScrOpWidget::WatchStatusLabel(QLabel* label)
{
    label->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(label, &QWidget::customContextMenuRequested, &gKelShowTip, qOverload<const QPoint&>(&KelShowTip::Show));
}

// The detailed view is built the first time it is shown: most operations are only ever
// seen compact, and a rebuild of the program then makes far fewer widgets.
void ScrOpWidget::BuildDetailedPane()
{
    // Inserted just before the compact pane, so either view sits in the same place under the
    // header.
    mDetailedPane = new QWidget;
    mDetailedLayout = new QVBoxLayout(mDetailedPane);
    mDetailedLayout->setContentsMargins(0, 0, 0, 0);
    mDetailedLayout->setSpacing(2);
    mMainLayout->insertWidget(mMainLayout->indexOf(mCompactPane), mDetailedPane);
    mDetailedPane->setVisible(mDetailed);
    mDetailedLayout->addSpacing(10);

    // Only with more than one variant; otherwise mVariantBox stays null and setVariant does
    // nothing.
    if (mOperation->VariantsSize() > 1) {
        mVariantBox = new QComboBox;
        for (int i = 0; i < mOperation->VariantsSize(); ++i)
            mVariantBox->addItem(mOperation->VariantName(i));
        mVariantBox->setEditable(false);
        // activated fires only on a user's choice, so UpdateVariant's setCurrentIndex does not
        // loop back into setVariant.
        connect(mVariantBox, qOverload<int>(&QComboBox::activated), this, &ScrOpWidget::setVariant);
        auto* variants = new QHBoxLayout;
        variants->addWidget(NewLeftLabel(QStringLiteral("Variants")));
        variants->addSpacing(10);
        variants->addWidget(mVariantBox);
        mDetailedLayout->addSpacing(10);
        mDetailedLayout->addLayout(variants);
    }

    // UpdateVariant places the detailed parameter rows here through NewParamsWidget.
    mDetailedParamsLayout = NewTightLayout<QVBoxLayout>();
    mDetailedLayout->addLayout(mDetailedParamsLayout);

    auto* detailedStatus = new QHBoxLayout;
    detailedStatus->addWidget(new QLabel(QStringLiteral("Status")));
    detailedStatus->addStretch(1);
    mDetailedStatusLabel = new QLabel;
    detailedStatus->addWidget(mDetailedStatusLabel);
    mDetailedLayout->addSpacing(10);
    mDetailedLayout->addLayout(detailedStatus);
    mDetailedLayout->addSpacing(5);
    // Hidden until UpdateState finds a non-empty detail.
    mDetailLabel = new QLabel;
    mDetailLabel->setWordWrap(true);
    mDetailLabel->setFrameShape(QFrame::Panel);
    mDetailLabel->setFrameShadow(QFrame::Sunken);
    mDetailLabel->hide();
    mDetailedLayout->addWidget(mDetailLabel);
    WatchStatusLabel(mDetailedStatusLabel);
}

// On the first opening the pane is built and UpdateState fills its labels, which did not exist at
// the last update; UpdateVariant then builds the detailed rows, since they are only made while the
// detailed view is shown.
void ScrOpWidget::More()
{
    if (!mOperation || !mContent)
        return;
    mDetailed = !mDetailed;
    if (mDetailed && !mDetailedPane) {
        BuildDetailedPane();
        UpdateState();
    }
    mCompactPane->setVisible(!mDetailed);
    mDetailedPane->setVisible(mDetailed);
    mMoreButton->setArrowType(mDetailed ? Qt::UpArrow : Qt::DownArrow);
    UpdateVariant();
}

// Opens the detailed view and focuses the first variable box; without one it takes the control
// after the More button, e.g. the variant box, else the More button itself; false only when no
// control exists.
bool ScrOpWidget::EnterParameters()
{
    if (!mOperation || !mContent)
        return false;
    if (!mDetailed)
        More();
    const QList<QWidget*> controls = TabControls();
    QWidget* first = nullptr;
    for (QWidget* control : controls)
        if (qobject_cast<ParameterComboBox*>(control)) {
            first = control;
            break;
        }
    if (!first)
        first = controls.value(controls.size() > 1 ? 1 : 0);
    if (!first)
        return false;
    first->setFocus(Qt::TabFocusReason);
    return true;
}

// The boxes are made when they are shown, after every widget that was there before: their
// creation does not give their order.
QList<QWidget*> ScrOpWidget::TabControls() const
{
    // The order is the More button, the variant box, then per parameter its dimension box and its
    // element boxes, then the options; a closed detailed view gives only the More button.
    QList<QWidget*> controls;
    if (!mMoreButton)
        return controls;
    controls.append(mMoreButton);
    if (!mDetailed || !mDetailedPane)
        return controls;
    if (mVariantBox)
        controls.append(mVariantBox);
    for (int i = 0; i < mParameterWidgets.size(); ++i) {
        if (QComboBox* dimension = mDimensionBoxes.value(i))
            controls.append(dimension);
        // The element boxes are direct children of the parameter's rows widget, added in element
        // order.
        if (QWidget* rows = mParameterWidgets.at(i))
            for (ParameterComboBox* box : rows->findChildren<ParameterComboBox*>(QString(), Qt::FindDirectChildrenOnly))
                controls.append(box);
    }
    for (QCheckBox* box : mOptionBoxes)
        controls.append(box);
    return controls;
}

// The widget is replaced through the reference, so the caller's member names the new one; on the
// first call it is null and Discard ignores it.
QVBoxLayout* ScrOpWidget::NewParamsWidget(QVBoxLayout* container, QWidget*& widget)
{
    Discard(widget);
    widget = new QWidget;
    container->addWidget(widget);
    return NewTightLayout<QVBoxLayout>(widget);
}

// A variant outside the range, such as -1 before a function is set, leaves the panes as they are.
void ScrOpWidget::UpdateVariant()
{
    if (!mOperation || !mContent)
        return;
    const int variant = mOperation->Variant();
    if (variant < 0 || variant >= mOperation->VariantsSize())
        return;
    if (mVariantBox)
        mVariantBox->setCurrentIndex(variant);
    // These lists index the detailed controls by parameter; they are emptied since both panes are
    // rebuilt.
    mParameterWidgets.clear();
    mParameterLayouts.clear();
    mDimensionBoxes.clear();
    mOptionBoxes.clear();
    BuildCompactParameters(NewParamsWidget(mCompactParamsLayout, mCompactParams));
    // The detailed container is renewed whenever the pane exists but filled only while it is
    // shown; a hidden pane keeps an empty widget until More calls here again.
    if (mDetailedPane) {
        QVBoxLayout* detailed = NewParamsWidget(mDetailedParamsLayout, mDetailedParams);
        if (mDetailed)
            BuildDetailedParameters(detailed);
    }
    emit NotifyTabControls();
}

// Example: a vector parameter bound to x and y followed by one bound to z reads "Parameters: x, y;
// z": ", " between elements, "; " after a parameter's last element, nothing after the last
// parameter.
void ScrOpWidget::BuildCompactParameters(QVBoxLayout* layout)
{
    auto* flow = new FlowLayout(0);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(new QLabel(QStringLiteral("Parameters: ")));
    const int parameters = mOperation->ParametersSize();
    for (int i = 0; i < parameters; ++i) {
        const int count = mOperation->VectorCount(i);
        for (int j = 0; j < count; ++j) {
            const QString name = mOperation->ParameterVar(i, j);
            if (name.isEmpty())
                continue;
            QString separator;
            if (j == count - 1)
                separator = i < parameters - 1 ? QStringLiteral("; ") : QString();
            else
                separator = QStringLiteral(", ");
            auto* label = new QLabel(name + separator);
            // VariableContextMenu reads this property to find the variable on a right click.
            label->setProperty("Variable", name);
            label->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(label, &QWidget::customContextMenuRequested, this, &ScrOpWidget::VariableContextMenu);
            flow->addWidget(label);
        }
    }
    layout->addLayout(flow);
}

void ScrOpWidget::BuildDetailedParameters(QVBoxLayout* layout)
{
    const int parameters = mOperation->ParametersSize();
    if (parameters > 0)
        AddHeading(layout, QStringLiteral("Parameters"));
    for (int i = 0; i < parameters; ++i) {
        const QString vector = mOperation->VectorName(i);
        // A null entry for each non-vector parameter keeps mDimensionBoxes indexed by parameter
        // number.
        mDimensionBoxes.append(nullptr);
        if (!vector.isEmpty()) {
            auto* line = new QHBoxLayout;
            line->addWidget(NewLeftLabel(vector));
            line->addSpacing(10);
            line->addWidget(NewLeftLabel(QStringLiteral("dim.: ")));
            auto* dimension = new QComboBox;
            dimension->setEditable(true);
            dimension->setDuplicatesEnabled(false);
            // Typed counts are limited to 0 through kMaxVectorCount; setVectorCount checks the
            // same range again for chosen items.
            dimension->lineEdit()->setValidator(new QIntValidator(0, kMaxVectorCount, dimension));
            dimension->setProperty("ParameterNumI", i);
            // The fill reads "ParameterNumI", so the property is set before it.
            UpdateDimSelectComboBox(dimension);
            connect(dimension, qOverload<int>(&QComboBox::activated), this, &ScrOpWidget::setVectorCount);
            mDimensionBoxes.last() = dimension;
            line->addWidget(dimension);
            line->addStretch(2);
            layout->addSpacing(2);
            layout->addLayout(line);
        }
        auto* rows = NewTightLayout<QVBoxLayout>();
        // A placeholder that UpdateParameter replaces at once; the rows layout is kept so one
        // parameter can be rebuilt alone.
        auto* placeholder = new QWidget;
        rows->addWidget(placeholder);
        layout->addLayout(rows);
        layout->addSpacing(5);
        mParameterWidgets.append(placeholder);
        mParameterLayouts.append(rows);
    }
    // Runs after every placeholder and rows layout is appended, since UpdateParameter checks n
    // against both lists.
    for (int i = 0; i < parameters; ++i)
        UpdateParameter(i);
    const int options = mOperation->OptionsSize();
    if (options > 0)
        AddHeading(layout, QStringLiteral("Options"));
    for (int i = 0; i < options; ++i) {
        auto* box = new QCheckBox(mOperation->OptionName(i));
        box->setProperty("OptionNumI", i);
        connect(box, &QCheckBox::clicked, this, &ScrOpWidget::setOptionValue);
        UpdateOption(box);
        box->setToolTip(mOperation->OptionToolTip(i));
        box->setWhatsThis(mOperation->OptionWhatsThis(i));
        mOptionBoxes.append(box);
        auto* line = new QHBoxLayout;
        line->addWidget(box);
        line->addStretch(1);
        layout->addSpacing(1);
        layout->addLayout(line);
    }
}

// Returns when the detailed rows were not built, as when VectorChanged arrives while only the
// compact view exists and these lists are empty.
void ScrOpWidget::UpdateParameter(int n)
{
    if (!mOperation || n < 0 || n >= mParameterWidgets.size() || n >= mParameterLayouts.size()
        || !mParameterLayouts.at(n))
        return;
    QWidget*& widget = mParameterWidgets[n];
    QVBoxLayout* rows = NewParamsWidget(mParameterLayouts.at(n), widget);
    const bool vector = !mOperation->VectorName(n).isEmpty();
    const int count = mOperation->VectorCount(n);
    for (int j = 0; j < count; ++j) {
        auto* line = new QHBoxLayout;
        // Vector elements are numbered from #1; other elements show their parameter name.
        QLabel* name = NewLeftLabel(vector ? QStringLiteral("#%1").arg(j + 1) : mOperation->ParameterName(n, j));
        line->addWidget(name);
        line->addSpacing(10);
        line->addWidget(NewLeftLabel(QStringLiteral("[%1]").arg(mOperation->ParameterAttribute(n))));
        line->addStretch(1);
        line->addSpacing(10);
        auto* box = new ParameterComboBox(this);
        box->setEditable(true);
        box->setDuplicatesEnabled(false);
        // No validator: one drops the keys that do not fit where they are typed, so that
        // "1x" typed over "G1" became "G1x". The whole name is judged when it is taken, and
        // a refusal says why.
        box->setProperty("ParameterNumI", n);
        box->setProperty("ParameterNumJ", j);
        box->setProperty("Variable", mOperation->ParameterVar(n, j));
        // The KelNameEntry is attached to the box's edit; its callback refills the box from its
        // "Variable" property.
        new KelNameEntry(box, box->lineEdit(), [this, box] { UpdateVariableComboBox(box); });
        UpdateVariableComboBox(box);
        connect(box, qOverload<int>(&QComboBox::activated), this, &ScrOpWidget::setParameterVar);
        // The box takes what it shows when it is left by Tab or a click, as on Return; not
        // when it loses the keyboard because its row is being rebuilt.
        connect(box->lineEdit(), &QLineEdit::editingFinished, this, [this, box] {
            if (box->isVisible())
                BindParameter(box, box->currentText());
        });
        box->setContextMenuPolicy(Qt::CustomContextMenu);
        // The edit's own menu would hide the variable's.
        box->lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
        connect(box, &QWidget::customContextMenuRequested, this, &ScrOpWidget::VariableContextMenu);
        name->setBuddy(box);
        line->addWidget(box);
        rows->addSpacing(1);
        rows->addLayout(line);
    }
    // The element boxes changed, so the owner is told that TabControls now returns other widgets.
    emit NotifyTabControls();
}

// Rebuilds the parameter named by the sender's "ParameterNumI"; a sender without it is ignored.
void ScrOpWidget::UpdateParameter()
{
    int n = -1;
    if (IntProperty(sender(), "ParameterNumI", n))
        UpdateParameter(n);
}

// Example: a count of 3 fills "< dim >", "0" through "7" and selects "3" at index 4, so the list
// always reaches four beyond the current count; non-vector parameters are left alone.
void ScrOpWidget::UpdateDimSelectComboBox(QComboBox* dimsel)
{
    int n = -1;
    if (!mOperation || !dimsel || !IntProperty(dimsel, "ParameterNumI", n) || n < 0
        || n >= mOperation->ParametersSize() || mOperation->VectorName(n).isEmpty())
        return;
    const int count = mOperation->VectorCount(n);
    dimsel->clear();
    dimsel->addItem(QStringLiteral("< dim >"));
    for (int k = 0; k <= count + 4; ++k)
        dimsel->addItem(QString::number(k));
    dimsel->setCurrentIndex(qMax(0, dimsel->findText(QString::number(count))));
    dimsel->setEditText(QString::number(count));
    const QString tip = QStringLiteral("set dimension of vector %1").arg(mOperation->VectorName(n));
    dimsel->setToolTip(tip);
    dimsel->setWhatsThis(tip);
}

void ScrOpWidget::UpdateDimSelectComboBox()
{
    UpdateDimSelectComboBox(qobject_cast<QComboBox*>(sender()));
}

// Holds only "< new >" and the bound name; the full list of fitting variables is made when the
// popup opens.
void ScrOpWidget::UpdateVariableComboBox(QComboBox* vared)
{
    if (!mOperation || !vared)
        return;
    FillVariableBox(vared, QStringList(), vared->property("Variable").toString());
}

void ScrOpWidget::UpdateVariableComboBox()
{
    UpdateVariableComboBox(qobject_cast<QComboBox*>(sender()));
}

// The check mark follows the operation's value for the box's "OptionNumI".
void ScrOpWidget::UpdateOption(QCheckBox* optbx)
{
    int n = -1;
    if (mOperation && optbx && IntProperty(optbx, "OptionNumI", n))
        optbx->setChecked(mOperation->OptionVal(n));
}

// The text is the line edit's or the combo box's current text, depending on the sender.
void ScrOpWidget::setParameterVar()
{
    BindParameter(sender(), SenderText(sender()));
}

// The control must carry both indices, with i within the parameters and j not negative; anything
// else is ignored without a message.
void ScrOpWidget::BindParameter(QObject* control, QString text)
{
    int i = -1;
    int j = -1;
    if (!mOperation || !mOperation->VariablePool() || !IntProperty(control, "ParameterNumI", i)
        || !IntProperty(control, "ParameterNumJ", j) || i < 0 || i >= mOperation->ParametersSize() || j < 0)
        return;
    // Skipping requires both matches: if the box's property still names an older variable than the
    // operation holds, the binding below runs and rewrites the property.
    const QString bound = mOperation->ParameterVar(i, j);
    // Leaving a box after Return took its name again: nothing changed.
    if (text == bound && text == control->property("Variable").toString())
        return;
    if (text.isEmpty()) {
        Refuse(control, text,
               QStringLiteral("No name typed: %1 of %2 stays bound to \"%3\".")
                   .arg(mOperation->ParameterName(i, j), mOperation->FunctionName(), bound));
        return;
    }
    // "< new >" stands for a new variable, named after the element.
    if (text == kNew)
        text = mOperation->VariablePool()->UniqueName(mOperation->ParameterName(i, j));
    // The name must pass MokStyle::ValidSymbol; SymbolRefusal tells why it did not.
    if (!MokStyle::ValidSymbol(text)) {
        Refuse(control, text, QStringLiteral("%1: nothing is bound.").arg(SymbolRefusal(text)));
        return;
    }
    // A variable of another type would be bound only for Init. to find it wrong.
    WspVariable* variable = mOperation->VariablePool()->At(text);
    // Only an existing variable that holds an object is type-checked; a name the pool does not
    // hold, or a variable without an object, is bound without a check.
    if (variable && variable->OrvaneObject() && !mOperation->TypeCheck(text, i, j)) {
        Refuse(control, text,
               QStringLiteral("\"%1\" is not bound: it is of type %2, and %3 of %4 takes %5.")
                   .arg(text, variable->OrvaneType(), mOperation->ParameterName(i, j), mOperation->FunctionName(),
                        mOperation->ParameterType(i)));
        return;
    }
    // Binding, then Initialize and State, so the state shown describes the new binding.
    mOperation->ParameterVar(text, i, j);
    mOperation->Initialize();
    mOperation->State();
    // The property now matches the binding, so the editingFinished that follows on leaving the box
    // finds nothing changed.
    control->setProperty("Variable", text);
    UpdateVariableComboBox(qobject_cast<QComboBox*>(control));
    Modified(true);
}

// The keyboard stays in the box, on the refused text, so that what is typed next replaces
// it rather than landing in the next box; the name that was bound stays bound.
void ScrOpWidget::Refuse(QObject* control, const QString& text, const QString& reason)
{
    emit TextMessage(reason, 5000);
    auto* box = qobject_cast<QComboBox*>(control);
    if (!box)
        return;
    // The refill sets the box back to the bound name; the entry's Refuse comes after it, so the
    // refused text is the last one set.
    UpdateVariableComboBox(box);
    if (auto* entry = box->findChild<KelNameEntry*>(QString(), Qt::FindDirectChildrenOnly))
        entry->Refuse(text);
}

// Example: "12" sets twelve elements; "< dim >" or text that is no number fails toInt and changes
// nothing, as does a count above kMaxVectorCount.
void ScrOpWidget::setVectorCount()
{
    QObject* control = sender();
    bool ok = false;
    const int count = SenderText(control).toInt(&ok, 10);
    int i = -1;
    if (!mOperation || !ok || count < 0 || count > kMaxVectorCount || !IntProperty(control, "ParameterNumI", i)
        || i < 0 || i >= mOperation->ParametersSize())
        return;
    // After the count is set, Initialize and State refresh the state, and the dimension list is
    // refilled around the new count.
    mOperation->VectorCount(i, count);
    mOperation->Initialize();
    mOperation->State();
    UpdateDimSelectComboBox(qobject_cast<QComboBox*>(control));
    Modified(true);
}

void ScrOpWidget::setVariant()
{
    if (!mOperation || !mVariantBox)
        return;
    // The box was filled in variant order from 0, so its index is the variant number.
    mOperation->Variant(mVariantBox->currentIndex());
    // The state told of the old variant's parameters.
    mOperation->Initialize();
    mOperation->State();
    Modified(true);
}

// A sender that is no check box sets the option to false.
void ScrOpWidget::setOptionValue()
{
    int n = -1;
    if (!mOperation || !IntProperty(sender(), "OptionNumI", n))
        return;
    auto* box = qobject_cast<QCheckBox*>(sender());
    mOperation->OptionVal(box && box->isChecked(), n);
    Modified(true);
}

// Maps a state to one of MokStyle's numbered colors; every state but Ready, Waiting and Error gets
// the default one, which TintedPalette leaves untinted.
QColor ScrOpWidget::Tint(int state)
{
    switch (state) {
    case ScrOperation::Ready: return MokStyle::Color(6);
    case ScrOperation::Waiting: return MokStyle::Color(8);
    case ScrOperation::Error: return MokStyle::Color(5);
    default: return MokStyle::Color(1);
    }
}

// A default QPalette is the application's palette; the cache below is shared by every ScrOpWidget
// and emptied whenever the application palette's cache key changes.
QPalette ScrOpWidget::TintedPalette(const QColor& tint)
{
    QPalette palette;
    if (tint == MokStyle::Color(1))
        return palette;
    // The rows of a program share a few tints: each is made once for the application's
    // palette, and widgets given one shared palette compare it at once.
    static qint64 base = 0;
    static QHash<QRgb, QPalette> tinted;
    if (palette.cacheKey() != base) {
        tinted.clear();
        base = palette.cacheKey();
    }
    if (const auto known = tinted.constFind(tint.rgba()); known != tinted.constEnd())
        return *known;
    struct RoleFactor {
        QPalette::ColorRole mRole;
        qreal mFactor;
    };
    // Each role in all three color groups is passed to ColorTaint with its factor: Window gets the
    // largest, Base the smallest.
    static const RoleFactor kRoles[] = {
        {QPalette::Base, 0.1},      {QPalette::Text, 0.4},       {QPalette::Window, 0.6},
        {QPalette::WindowText, 0.4}, {QPalette::Button, 0.4},    {QPalette::ButtonText, 0.4},
        {QPalette::Light, 0.4},      {QPalette::Midlight, 0.4},  {QPalette::Dark, 0.4},
        {QPalette::Shadow, 0.4},     {QPalette::Mid, 0.4}};
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (const RoleFactor& entry : kRoles)
            palette.setBrush(group, entry.mRole,
                             QBrush(MokStyle::ColorTaint(palette.color(group, entry.mRole), tint, entry.mFactor)));
    tinted.insert(tint.rgba(), palette);
    return palette;
}

// Example: an outer call raises the counter to 5; State() announces a new state, whose nested call
// raises it to 6 and paints it; back in the outer call 5 is not 6, so the older state does not
// overwrite it.
void ScrOpWidget::UpdateState()
{
    if (!mOperation || !mContent)
        return;
    // Asking the state may announce a new one, whose update has then done all of this.
    const int updates = ++mStateUpdates;
    const int state = mOperation->State();
    if (updates != mStateUpdates)
        return;
    const QColor tint = Tint(state);
    QPalette palette = TintedPalette(tint);
    setPalette(palette);
    // A failure reads as its reason here: the detailed view shows it below its status.
    mStatusLabel->setText(state == ScrOperation::Error ? mOperation->StateReason() : mOperation->StateMessage());
    const QString detail = mOperation->StateDetail();
    // The detail is HTML-escaped inside a paragraph, so any characters in it show as text.
    const QString html = QStringLiteral("<p>%1</p>").arg(detail.toHtmlEscaped());
    mStatusLabel->setToolTip(html);
    if (mDetailedPane) {
        mDetailedStatusLabel->setText(mOperation->StateMessage());
        mDetailLabel->setText(html);
        mDetailLabel->setVisible(!detail.isEmpty());
    }
    // Unless selected, the bar's line, drawn in WindowText for a plain frame, takes a color made
    // from the window color at factor 1.0; a selected row keeps the tinted palette's text color.
    if (!mSelected)
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setBrush(group, QPalette::WindowText,
                             QBrush(MokStyle::ColorTaint(palette.color(group, QPalette::Window), tint, 1.0)));
    mSelectionBar->setPalette(palette);
}

// An unchanged selection causes no repaint.
void ScrOpWidget::Selected(bool selected)
{
    if (selected == mSelected)
        return;
    mSelected = selected;
    UpdateState();
}

// Serves both the compact labels and the parameter boxes, which carry the variable's name in
// "Variable"; the menu is deleted when exec returns.
void ScrOpWidget::VariableContextMenu(const QPoint& pos)
{
    QObject* control = sender();
    const QVariant name = control ? control->property("Variable") : QVariant();
    if (!mOperation || !mOperation->VariablePool() || name.type() != QVariant::String)
        return;
    QPoint global = pos;
    if (auto* widget = qobject_cast<QWidget*>(control))
        global = widget->mapToGlobal(pos);
    if (WspItem* variable = mOperation->VariablePool()->At(name.toString())) {
        std::unique_ptr<QMenu> menu(variable->NewContextMenu());
        if (menu)
            menu->exec(global);
    }
}

// Only a sender carrying a string "OperationDescr" property opens the operation's menu; it is
// deleted after exec returns.
void ScrOpWidget::OperationContextMenu(const QPoint& pos)
{
    QObject* control = sender();
    if (!mOperation || !control || control->property("OperationDescr").type() != QVariant::String)
        return;
    QPoint global = pos;
    if (auto* widget = qobject_cast<QWidget*>(control))
        global = widget->mapToGlobal(pos);
    std::unique_ptr<QMenu> menu(mOperation->NewContextMenu());
    if (menu)
        menu->exec(global);
}

// NotifyModified is sent only on a change, so a series of edits sends one true.
void ScrOpWidget::Modified(bool modified)
{
    if (modified == mModified)
        return;
    mModified = modified;
    emit NotifyModified(modified);
}

// Only true passes on: a child that reports false does not clear this widget's flag.
void ScrOpWidget::ChildModified(bool modified)
{
    if (modified)
        Modified(true);
}

// Every press goes on to QWidget unchanged.
void ScrOpWidget::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
}
