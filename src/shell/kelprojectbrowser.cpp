#include "kelprojectbrowser.h"

KelProjectBrowser::KelProjectBrowser(QWidget* parent) : QMainWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Kelnora"));
}

void KelProjectBrowser::LoadProject(const QString&)
{
}
