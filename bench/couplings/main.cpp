// Prints the transport's figures: 1,000 posts of 10 KB to a local server (time of the calling
// thread per post; goal under 5 ms) and a 50 MB MTOM upload (MB/s, and how much the peak
// resident memory grew, which must stay far below the file's size).
#include "bench/BenchSupport.h"
#include "desk/couplings/clients/platform/uCurlHttp.h"
#include "desk/couplings/clients/uQorSoapClient.h"
#include "tests/support/TestHttpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

namespace {

// Looks for the first line that starts with Field and returns its number: "VmHWM: 12345 kB" gives
// 12345. Field must include the colon, as what follows it is read as the number. Returns -1 when
// the file cannot be opened or has no such line; if that happens both times, the growth prints as
// 0.
long StatusKb(const char* Field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(Field))
            return line.mid(qsizetype(strlen(Field))).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testsupport::TestHttpServer server;
    // The server runs in this same process, so bodies it kept would raise the peak memory measured
    // later.
    server.SetKeepBodies(false);

    // The two tags take 7 characters, so the whole text is exactly 10,240.
    const QString request = QStringLiteral("<a>") + QString(10 * 1024 - 7, u'x') + QStringLiteral("</a>");
    TQorSoapClient client;
    client.SetServerAddress(server.Url(QStringLiteral("/bench")));
    client.SetSoapAction(QStringLiteral("bench"));
    constexpr int Posts = 1000;
    QElapsedTimer wall;
    wall.start();
    // Processor time of this thread is taken beside the wall clock, because the wall time also
    // holds the waiting for the server.
    const double cpu0 = ThreadCpuMs();
    for (int i = 0; i < Posts; ++i) {
        int code = 0;
        QString message;
        client.SendRequest(request, code, message);
        // One failed post ends the run, since the averages divide by the full 1,000.
        if (code != 0) {
            std::fprintf(stderr, "post %d failed: %d\n", i, code);
            return 1;
        }
    }
    const double cpu = ThreadCpuMs() - cpu0;
    std::printf("posts of 10 KB: %d, wall %.3f ms/post, caller's own time %.3f ms/post (goal < 5)\n", Posts,
                double(wall.elapsed()) / Posts, cpu / Posts);

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("groot.bin"));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        // Written block by block, so creating the file does not itself push the peak up by 50 MB
        // and hide what the upload uses.
        const QByteArray block(1024 * 1024, 'm');
        for (int i = 0; i < 50; ++i)
            f.write(block);
    }
    // VmHWM is the highest resident size so far and does not drop when memory is freed. The
    // difference therefore shows only what the upload added above the earlier peak.
    const long peakBefore = StatusKb("VmHWM:");
    wall.restart();
    TQorSoapClient::SimplySendMtomRequest(server.Url(QStringLiteral("/mtom")), QStringLiteral("upload"),
                                          QStringLiteral("--grens\n"), QStringLiteral("grens"), file);
    const double seconds = double(wall.elapsed()) / 1000.0;
    const long peakAfter = StatusKb("VmHWM:");
    // The upload was the last request, so this is its size as it arrived, with the MTOM parts
    // around the file counted in.
    const qint64 received = server.Requests().last().BodySize;
    std::printf(
        "MTOM upload of 50 MB: %.1f MB/s, %lld bytes received, peak resident +%ld KB (file 51200 KB)\n",
        50.0 / seconds, static_cast<long long>(received), peakAfter - peakBefore);
    return 0;
}
