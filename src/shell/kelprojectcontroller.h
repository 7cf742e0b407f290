#pragma once

#include "shell/kelprojectfile.h"
#include "shell/kelwindowstate.h"

#include "gui/kelfilestamp.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>

class KelProjectBrowser;

// The project behind the main window: its file with a section for each component, the
// current file name with the window title and the recent-file list, the window geometry kept
// per project, and the commands New, Open, Open Recent, Save and Save As with the question
// about unsaved changes. The components and the modified flag are the main window's.
class KelProjectController : public QObject {
    Q_OBJECT

public:
    explicit KelProjectController(KelProjectBrowser* browser);

    const QString& CurrentFile() const { return mCurrentFile; }
    // The current file's name without directory and without any suffix.
    QString ProjectBaseName() const;
    // The first entries of the recent-file list, most recent first.
    static QStringList RecentFiles();

    void New();
    void Open();
    void OpenRecentFile(const QString& fileName);
    // Replaces the workspace by the file's project; the callers ask about unsaved changes.
    void LoadProject(const QString& fileName);
    // 1 when saved, 2 when cancelled or failed.
    int SaveProject(const QString& fileName);
    int Save();
    int SaveAs();
    // Stores the window geometry, then asks about unsaved changes: false keeps the window
    // and the project as they are. While a project opens there is nothing to ask about.
    bool MayClose();

    // Settings keys.
    static const char* const msRecentFiles;
    static const char* const msGeometry;
    static const char* const msFileDialog;
    static const int msMaxRecentFiles = 5;

private:
    void CreateSections();
    // The only way the current file changes.
    void SetCurrentFile(const QString& fileName);
    // Asks whether to save a modified project; false cancels the command that asked.
    bool MaybeSave();
    void StoreGeometry();
    void ReportNotRead(const QString& fileName);
    // What Discard drops beside the project: the linked items with unsaved changes, as a
    // paragraph of a question; empty when there are none.
    QString DiscardedLinkedItems() const;
    // Another program or instance wrote over what this one saved or read: the project is
    // modified again, so that no command drops this instance's state unasked.
    void CheckProjectOnDisk();
    void WatchCurrentFile();

    KelProjectBrowser* mpBrowser;
    QString mCurrentFile;
    KelProjectFile mProjectFile;
    KelWindowState mWindowState;
    // The project file as last read or written, to tell whether another program or another
    // instance changed it since.
    KelFileStamp mProjectStamp;
    QFileSystemWatcher* mpWatcher;
    // While LoadProject runs.
    bool mLoading = false;
};
