#pragma once

#include <QString>
#include <QStringList>

class QProcess;

// Shows pages of the documentation in Qt Assistant, run as a child process with the help
// collection "kelnora.qhc" and driven through its remote-control channel. The first
// request finds the browser and the collection, registers the collection and starts the
// browser; every request then sends one "setSource" command. A browser the user closed is
// started again by the next request.
class KelAssistant {
public:
    // Searches the standard places (below the application directory, Qt's binaries, /usr/bin).
    KelAssistant() = default;
    // Searches the given candidates, in this order.
    KelAssistant(const QStringList& browsers, const QStringList& collections);
    ~KelAssistant();
    KelAssistant(const KelAssistant&) = delete;
    KelAssistant& operator=(const KelAssistant&) = delete;

    // True when the browser runs (it was running or has been started now).
    bool startProcess();
    void showDocumentation(const QString& page);

    const QProcess* Process() const { return mpProcess; }

    // Whether the collection holds the page (a name relative to the documentation root).
    static bool PageExists(const QString& collection, const QString& page);
    // The page to show for a request: the page itself, or the introduction when the
    // collection lacks it (and then the notice for the user in notice).
    static QString PageToShow(const QString& collection, const QString& page, QString* notice);

    static QStringList BrowserCandidates();
    static QStringList CollectionCandidates();
    // The namespace under which doc/ is built into the help collection.
    static const char* const msNamespace;
    static const char* const msDefaultPage;

private:
    QStringList mBrowsers;
    QStringList mCollections;
    QProcess* mpProcess = nullptr;
    QString mCollection;
};

extern KelAssistant gKelAssistant;

// Opens a help page, named relative to the documentation root ("" the introduction).
void KelShowDocumentation(const QString& page);
