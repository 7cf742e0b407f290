#pragma once

#include <QApplication>

// The application object, with the application's style. An orvane::Exception that reaches the event loop shows the
// fatal-error box and ends the process with exit code 1 at once: Qt 5 cannot carry an
// exception out of exec(), so it is caught where every event is delivered.
class KelApplication : public QApplication {
    Q_OBJECT

public:
    KelApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
