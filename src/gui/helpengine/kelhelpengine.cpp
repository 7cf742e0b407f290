// The part of the help launcher that reads the help collection, a module of its own: Qt Help
// and the SQL library under it are loaded when a help page is first asked for, not at
// every start of the program.
#include <QHelpEngineCore>
#include <QUrl>

extern "C" Q_DECL_EXPORT bool KelHelpCollectionHas(const QString& collection, const QUrl& url)
{
    QHelpEngineCore engine(collection);
    return engine.setupData() && !engine.fileData(url).isEmpty();
}
