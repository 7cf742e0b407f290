// How long Graphviz takes to lay a generator's graph out, by states and transitions: the
// measure behind MokGraphView's limit for layouts that start without the user's request.
// Generators of growing size, with 1, 2 and 3 transitions a state to random targets over
// three events (as an imported composition has them), are laid out in the layout thread
// as the graph view has them laid out; a series ends at the first layout slower than the
// cap, which is stopped there. Prints one line a layout: states, transitions, seconds.
//   mok_layout_limit [cap seconds, default 30]
#include "mokrel/mokgraphlayout.h"
#include "mokrel/mokgraphview.h"
#include "mokrel/moklayoutthread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <cstdio>

namespace {

MokGraph RandomGraph(int states, int perState)
{
    QRandomGenerator random(quint32(states * 10 + perState));
    MokGraph graph;
    for (int i = 0; i < states; ++i)
        graph.mNodes.append({MokElement::Idx(i + 1), QStringLiteral("q%1").arg(i), i == 0, i % 7 == 0});
    const QString events[] = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    for (int i = 0; i < states; ++i)
        for (int k = 0; k < perState; ++k) {
            // The first transition goes on to the next state, so that all are reached.
            const int to = k == 0 ? (i + 1) % states : int(random.bounded(states));
            graph.mEdges.append({i, to, MokElement::Idx(k + 1), events[k % 3], false});
        }
    return graph;
}

// Seconds for the layout, or a negative number when it was stopped at the cap.
double Seconds(const MokGraph& graph, double cap)
{
    QObject client;
    bool done = false;
    MokLayoutThread::Instance().Request(&client, graph, [&done](const MokGraphLayout&, const QString& error) {
        if (!error.isEmpty())
            std::fprintf(stderr, "  %s\n", qPrintable(error));
        done = true;
    });
    QElapsedTimer timer;
    timer.start();
    while (!done) {
        if (timer.elapsed() > cap * 1000) {
            MokLayoutThread::Instance().Cancel(&client);
            return -1;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return timer.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double cap = argc > 1 ? std::atof(argv[1]) : 30;
    std::printf("limit of the view: %d states, %d transitions\n", MokGraphView::msAutoStates,
                MokGraphView::msAutoTransitions);
    std::printf("%8s %12s %10s\n", "states", "transitions", "seconds");
    for (int perState : {1, 2, 3}) {
        for (int states : {100, 200, 300, 400, 500, 700, 1000, 1500, 2000, 3000, 5000}) {
            const MokGraph graph = RandomGraph(states, perState);
            const double seconds = Seconds(graph, cap);
            if (seconds < 0) {
                std::printf("%8d %12d %10s\n", states, int(graph.mEdges.size()), "stopped");
                break;
            }
            std::printf("%8d %12d %10.2f\n", states, int(graph.mEdges.size()), seconds);
            std::fflush(stdout);
        }
    }
    return 0;
}
