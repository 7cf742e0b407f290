#pragma once

#include <QMainWindow>
#include <QString>

// The main window: the project browser. It deletes itself when closed.
class KelProjectBrowser : public QMainWindow {
    Q_OBJECT

public:
    explicit KelProjectBrowser(QWidget* parent = nullptr);

public slots:
    // Loads the project file into the window; a project that fails to load reports itself
    // and leaves an empty project. The project file's reader is not part of this build yet:
    // the window stays on an empty project.
    void LoadProject(const QString& fileName);
};
