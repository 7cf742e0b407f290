// The layout program: reads a graph and its node radii (MokGraph, QVector<qreal>) from
// standard input and writes their layout (MokGraphLayout) to standard output; a failure
// goes to standard error with exit code 1. It dies with the thread that started it.

#include "mokgraphviz.h"

#include "orvane/base/exception.h"

#include <QDataStream>
#include <QFile>

#include <sys/prctl.h>

#include <csignal>
#include <cstdio>

int main()
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    QFile in;
    QFile out;
    if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly))
        return 1;
    const QByteArray job = in.readAll();
    QDataStream stream(job);
    MokGraph graph;
    QVector<qreal> radii;
    stream >> graph >> radii;
    if (stream.status() != QDataStream::Ok) {
        std::fputs("The layout program got an incomplete graph.\n", stderr);
        return 1;
    }
    try {
        QByteArray bytes;
        QDataStream layout(&bytes, QIODevice::WriteOnly);
        layout << MokGraphvizLayout(graph, radii);
        return out.write(bytes) == bytes.size() && out.flush() ? 0 : 1;
    } catch (const orvane::Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().c_str());
        return 1;
    }
}
