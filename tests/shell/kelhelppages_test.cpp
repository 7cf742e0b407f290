// The help collection the build made from doc/: every page a help request or a
// what's-this link of the example project names is in it, and its contents hold the task
// pages and, under a heading of their own, the reference pages.
#include "browserfixture.h"

#include "gui/kelassistant.h"
#include "lua/wspconsole.h"
#include "lua/wspextensionmanager.h"
#include "lua/wspfunctionpool.h"
#include "simulator/simstatistics.h"
#include "simulator/simtrace.h"
#include "simulator/simwidget.h"
#include "workspace/wspvariablepool.h"

#include "mokrel/mokregistry.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QWidget>
#include <QXmlStreamReader>

namespace {

const QString kExample = QStringLiteral(KEL_SOURCE_DIR "/examples/small-factory/small-factory.pro");
const QString kDoc = QStringLiteral(KEL_BIN_DIR "/../doc");

QStringList Links(const QString& html)
{
    QStringList links;
    static const QRegularExpression href(QStringLiteral("href=\"([^\"]*)\""));
    for (auto it = href.globalMatch(html); it.hasNext();)
        links.append(it.next().captured(1));
    return links;
}

// The page a request for the link shows when the collection has it: no page is the start.
bool Lands(const QString& link)
{
    const QString page = link.isEmpty() ? QString(KelAssistant::msDefaultPage) : link.section('#', 0, 0);
    return KelAssistant::PageExists(kDoc + "/kelnora.qhc", page);
}

using HelpPagesTest = BrowserTest;

TEST_F(HelpPagesTest, EveryHelpRequestAndWhatsThisLinkLandsOnAPage)
{
    mpBrowser->LoadProject(kExample);
    mpBrowser->ShowTrace();
    mpBrowser->ShowStatistics();
    mpBrowser->ShowConsole();
    mpBrowser->ShowExtensionManager();

    QStringList links;
    // "Help on" a variable's type and an operation's function.
    for (const QString& type : MokTypeRegistry::UserTypes())
        links.append("reference/" + MokTypeRegistry::DocumentationHtml(type));
    for (const QString& function : MokFunctionRegistry::Functions())
        links.append("reference/" + MokFunctionRegistry::DocumentationHtml(function));
    // "Online Help" of every item and the link of its what's-this text.
    QList<WspItem*> items = mpBrowser->VariablePool()->Items() + mpBrowser->FunctionPool()->Items();
    items << mpBrowser->Console() << mpBrowser->Simulator()->Trace() << mpBrowser->Simulator()->Statistics()
          << mpBrowser->ExtensionManager();
    for (WspItem* item : items) {
        links.append(item->HelpPage());
        links.append(Links(item->WhatsThis()));
    }
    // The what's-this texts of every control shown.
    for (QWidget* widget : QApplication::allWidgets())
        links.append(Links(widget->whatsThis()));

    for (const QString& link : links)
        EXPECT_TRUE(Lands(link)) << link.toStdString();
    // The task pages are the items' own, not the start page.
    EXPECT_EQ(mpBrowser->Simulator()->Trace()->HelpPage(), "kelnora_trace.html");
    EXPECT_EQ(mpBrowser->Console()->HelpPage(), "kelnora_console.html");
}

TEST(HelpContents, TaskPagesAndAReferenceHeading)
{
    QFile project(kDoc + "/kelnora.qhp");
    ASSERT_TRUE(project.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&project);
    // Each top-level heading of the contents with the pages below it.
    QMap<QString, QStringList> headings;
    QString heading;
    int depth = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("section")) {
            const QString ref = xml.attributes().value("ref").toString();
            if (++depth == 1)
                heading = xml.attributes().value("title").toString();
            else
                headings[heading].append(ref);
            EXPECT_TRUE(Lands(ref)) << ref.toStdString();
        } else if (xml.isEndElement() && xml.name() == QLatin1String("section")) {
            --depth;
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(headings.keys(), (QStringList{"Kelnora", "Reference"}));
    for (const char* task : {"kelnora_generator.html", "kelnora_script.html", "kelnora_animation.html",
                             "kelnora_trace.html", "kelnora_statistics.html", "kelnora_console.html",
                             "kelnora_extensions.html", "kelnora_lua.html"})
        EXPECT_TRUE(headings["Kelnora"].contains(task)) << task;
    for (const QString& ref : headings["Reference"])
        EXPECT_TRUE(ref.startsWith("reference/")) << ref.toStdString();
    EXPECT_TRUE(headings["Reference"].contains("reference/SupConClosed.html"));
    EXPECT_TRUE(headings["Reference"].contains("reference/Generator.html"));
}

} // namespace
