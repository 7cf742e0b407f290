/*
 * Builds the script page: the program widget in a "List of Operations" group, above Init., Step
 * and Exec. buttons wired to its Initialize, Execute and Run. The browser keeps its own modified
 * flag. The editor's changes raise it, and reading or writing clears it, which also clears the
 * editor's flag. Status texts pass straight through.
 */
#include "scrprogbrowser.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Gives a group box a tight vertical layout with 2-pixel margins and spacing; both groups use it.
QVBoxLayout* NewBoxLayout(QGroupBox* box)
{
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    return layout;
}

} // namespace

ScrProgBrowser::ScrProgBrowser(WspVariablePool* variables, WspFunctionPool* functions, QWidget* parent)
    : QWidget(parent)
{
    mProgWidget = new ScrProgWidget(variables, functions, this);
    auto* init = new QPushButton(QStringLiteral("Init."));
    auto* step = new QPushButton(QStringLiteral("Step"));
    auto* exec = new QPushButton(QStringLiteral("Exec."));
    connect(init, &QPushButton::pressed, mProgWidget, &ScrProgWidget::Initialize);
    // qOverload<> picks Execute's no-argument overload, since pressed carries no argument.
    connect(step, &QPushButton::pressed, mProgWidget, qOverload<>(&ScrProgWidget::Execute));
    connect(exec, &QPushButton::pressed, mProgWidget, &ScrProgWidget::Run);

    auto* operations = new QGroupBox(QStringLiteral("List of Operations"));
    NewBoxLayout(operations)->addWidget(mProgWidget);
    operations->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);

    mControls = new QGroupBox(QStringLiteral("Controls"));
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    buttons->addWidget(init);
    buttons->addWidget(step);
    // The stretch pushes Exec. to the right edge, apart from Init. and Step.
    buttons->addStretch(10);
    buttons->addWidget(exec);
    NewBoxLayout(mControls)->addLayout(buttons);
    // A fixed vertical policy keeps the controls at their height, so the operations group takes
    // any extra room.
    mControls->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    layout->addWidget(operations);
    layout->addWidget(mControls);

    // A step runs behind its busy dialog; a press queued meanwhile must not start another.
    connect(mProgWidget, &ScrProgWidget::NotifyBusy, mControls, &QWidget::setDisabled);
    connect(mProgWidget, &ScrProgWidget::NotifyModified, this, &ScrProgBrowser::ChildModified);
    connect(mProgWidget, &ScrProgWidget::TextMessage, this, &ScrProgBrowser::TextMessage);
}

// Emits only when the flag actually changes, so repeated calls with the same value stay silent.
void ScrProgBrowser::Modified(bool modified)
{
    if (modified && !mModified) {
        mModified = true;
        emit NotifyModified(true);
    } else if (!modified && mModified) {
        mProgWidget->Modified(false);
        mModified = false;
        emit NotifyModified(false);
    }
}

// Only a raised flag passes up; the browser is cleared solely by Read or Write.
void ScrProgBrowser::ChildModified(bool modified)
{
    if (modified)
        Modified(true);
}

void ScrProgBrowser::Clear()
{
    mProgWidget->Clear();
}

void ScrProgBrowser::Read(orvane::TokenReader& rTr)
{
    mProgWidget->Read(rTr);
    // A program just read matches its file, so it counts as unmodified.
    Modified(false);
}

void ScrProgBrowser::Write(orvane::TokenWriter& rTw)
{
    mProgWidget->Write(rTw);
    Modified(false);
}

ScrProgWidget::ProgramState ScrProgBrowser::Initialize()
{
    return mProgWidget->Initialize();
}

ScrProgWidget::ProgramState ScrProgBrowser::Step()
{
    return mProgWidget->Step();
}

ScrProgWidget::ProgramState ScrProgBrowser::Run()
{
    return mProgWidget->Run();
}
