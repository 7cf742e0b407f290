// The layout program: reads graphs, one after another, each with its node radii (MokGraph,
// QVector<qreal>), and answers each with its layout (QString error, MokGraphLayout); each
// message is its size (qint64) and its bytes. It ends at the end of its input and dies with
// the thread that started it. Its one argument is the memory it may take, in MiB: Graphviz
// takes gigabytes for a large graph, and past the bound its allocations fail and the
// program ends, saying "out of memory" on its error output, which the thread reports.

#include "mokgraphviz.h"

#include "orvane/base/exception.h"

#include <QDataStream>

#include <sys/prctl.h>
#include <sys/resource.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>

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

namespace {

// The sanitizers reserve terabytes of address space for themselves.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kBoundable = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kBoundable = false;
#else
constexpr bool kBoundable = true;
#endif
#else
constexpr bool kBoundable = true;
#endif

void BoundMemory(const char* megabytes)
{
    const rlim_t bytes = rlim_t(std::strtoull(megabytes, nullptr, 10)) << 20;
    if (kBoundable && bytes > 0) {
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_AS, &limit);
    }
}

int Serve()
{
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

} // namespace

int main(int argc, char** argv)
{
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc > 1)
        BoundMemory(argv[1]);
    try {
        return Serve();
    } catch (const std::bad_alloc&) {
        std::fputs("out of memory\n", stderr);
        return 1;
    }
}
