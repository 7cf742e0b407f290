// How long Graphviz takes to lay a generator's graph out, by states and transitions: the
// measure behind MokGraphView's limit for layouts that start without the user's request.
// Generators of growing size in four shapes are laid out in the layout thread as the graph
// view has them laid out: a ring, the composition of two rings (a grid, two transitions a
// state), and two and three transitions a state to random targets (the worst case for
// Graphviz); a series ends at the first layout slower than the cap, which is stopped
// there. Prints one line a layout: shape, states, transitions, seconds.
//   mok_layout_limit [cap seconds, default 30]
#include "mokrel/mokgraphlayout.h"
#include "mokrel/mokgraphview.h"
#include "mokrel/moklayoutthread.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

#include <cmath>
#include <cstdio>

namespace {

// The composition of two rings of side states: a square grid, wrapped.
MokGraph GridGraph(int states)
{
    const int side = qMax(2, int(std::sqrt(double(states))));
    MokGraph graph;
    for (int i = 0; i < side * side; ++i)
        graph.mNodes.append({MokElement::Idx(i + 1), QStringLiteral("q%1_%2").arg(i / side).arg(i % side), i == 0, false});
    for (int i = 0; i < side * side; ++i) {
        const int row = i / side;
        const int column = i % side;
        graph.mEdges.append({i, row * side + (column + 1) % side, 1, QStringLiteral("a"), false});
        graph.mEdges.append({i, ((row + 1) % side) * side + column, 2, QStringLiteral("b"), false});
    }
    return graph;
}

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
    std::printf("%-10s %8s %12s %10s\n", "shape", "states", "transitions", "seconds");
    struct Shape {
        const char* name;
        MokGraph (*graph)(int states);
    };
    const Shape shapes[] = {
        {"ring", [](int n) { return RandomGraph(n, 1); }},
        {"grid", &GridGraph},
        {"random2", [](int n) { return RandomGraph(n, 2); }},
        {"random3", [](int n) { return RandomGraph(n, 3); }},
    };
    for (const Shape& shape : shapes) {
        for (int states : {50, 100, 150, 200, 300, 400, 500, 700, 1000, 1500, 2000, 3000, 5000}) {
            const MokGraph graph = shape.graph(states);
            const double seconds = Seconds(graph, cap);
            const int nodes = graph.mNodes.size();
            if (seconds < 0) {
                std::printf("%-10s %8d %12d %10s\n", shape.name, nodes, int(graph.mEdges.size()), "stopped");
                break;
            }
            std::printf("%-10s %8d %12d %10.2f\n", shape.name, nodes, int(graph.mEdges.size()), seconds);
            std::fflush(stdout);
        }
    }
    return 0;
}
