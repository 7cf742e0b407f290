// The layout program: reads graphs, one after another, each with its node radii (MokGraph,
// QVector<qreal>), and answers each with its layout (QString error, MokGraphLayout); each
// message is its size (qint64) and its bytes. It ends at the end of its input and dies with
// the thread that started it.

#include "mokgraphviz.h"

#include "orvane/base/exception.h"

#include <QDataStream>

#include <sys/prctl.h>

#include <climits>
#include <csignal>
#include <cstdio>

namespace {

QByteArray Answer(const QByteArray& job)
{
    QDataStream in(job);
    MokGraph graph;
    QVector<qreal> radii;
    in >> graph >> radii;
    QString error;
    MokGraphLayout layout;
    if (in.status() != QDataStream::Ok) {
        error = QStringLiteral("The layout program got an incomplete graph.");
    } else {
        try {
            layout = MokGraphvizLayout(graph, radii);
        } catch (const orvane::Exception& e) {
            error = QString::fromStdString(e.Message());
        }
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << error << layout;
    return bytes;
}

} // namespace

int main()
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    qint64 size = 0;
    while (std::fread(&size, sizeof size, 1, stdin) == 1 && size >= 0 && size <= INT_MAX) {
        QByteArray job(int(size), Qt::Uninitialized);
        if (std::fread(job.data(), 1, job.size(), stdin) != size_t(job.size()))
            return 1;
        const QByteArray answer = Answer(job);
        const qint64 length = answer.size();
        if (std::fwrite(&length, sizeof length, 1, stdout) != 1 ||
            std::fwrite(answer.data(), 1, answer.size(), stdout) != size_t(answer.size()) || std::fflush(stdout) != 0)
            return 1;
    }
    return 0;
}
