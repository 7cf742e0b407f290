#pragma once

#include "script/scroperation.h"

#include <QThread>

#include <atomic>

class QProgressDialog;

// The execution of one script operation: the first and the last phase in the GUI thread,
// the middle ones in this worker thread, behind an application-modal busy dialog. The GUI
// thread polls until the worker ends; "Cancel" raises the core library's break request
// once and leaves the dialog up until then. Work that Cancel does not stop (one call of a
// C function) makes the dialog say so and let go of the other windows (MokUnstoppable). Made for one execution; the operation is its
// parent.
class ScrExecute : public QThread {
    Q_OBJECT

public:
    explicit ScrExecute(ScrOperation* operation);
    ~ScrExecute() override;

    // The dialog while an execution runs, else null.
    QProgressDialog* Dialog() const { return mpDialog; }

public slots:
    ScrOperation::OperationState Execute();

protected:
    void run() override;

private slots:
    void Operate();

private:
    ScrOperation* mpOperation;
    QProgressDialog* mpDialog = nullptr;
    // Published by the worker when its phases are done: the GUI thread reads what they
    // wrote only after it has seen this (QThread's own wait is opaque to thread checkers).
    std::atomic<bool> mPhasesDone{false};
};
