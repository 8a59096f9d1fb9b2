// Prints the time of one mail with a 1 MB attachment to a local SMTP sink (goal under
// 500 ms): the attachment read, the MIME text built, delivered and stored as the sent mail.
#include "desk/couplings/clients/platform/uCurlSmtp.h"
#include "desk/couplings/mail/uYolMailText.h"
#include "tests/support/TestSmtpServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

// Times each mail from reading the attachment to the stored copy, and ends with exit code 1 as
// soon as a step fails, so figures are printed only when all runs worked.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testsupport::TestSmtpServer sink;
    QTemporaryDir dir;
    const QString attachment = dir.filePath(QStringLiteral("besluit.pdf"));
    {
        // The array starts uninitialised because the loop overwrites each byte with a random value
        // from 0 to 255.
        QByteArray bytes(1024 * 1024, Qt::Uninitialized);
        for (char& b : bytes)
            b = char(QRandomGenerator::global()->bounded(256));
        // The file closes at the end of this block, so its content is written out before the first
        // run reads it.
        QFile f(attachment);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 1;
    }
    constexpr int Runs = 20;
    std::vector<double> ms;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer t;
        t.start();
        QFile f(attachment);
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        TMailMessage mail;
        mail.From = QStringLiteral("vergunningen@gemeente.nl");
        mail.To = QStringLiteral("aanvrager@example.nl");
        mail.Subject = QStringLiteral("Besluit op uw aanvraag – café ‘De Hoek’");
        mail.Body = {QStringLiteral("Geachte heer,"), QString(), QStringLiteral("Bijgaand het besluit.")};
        mail.Attachments << TMailAttachment{QStringLiteral("besluit.pdf"), f.readAll()};
        // The same bytes are sent and stored, so the saved copy matches what was delivered.
        const QByteArray text = BuildMimeMessage(mail);
        TSmtpEnvelope envelope;
        envelope.Host = QStringLiteral("127.0.0.1");
        envelope.Port = sink.Port();
        envelope.From = mail.From.toUtf8();
        envelope.Recipients << mail.To.toUtf8();
        try {
            SmtpSend(envelope, text);
        } catch (const Exception& e) {
            std::fprintf(stderr, "send failed: %s\n", qPrintable(e.Message()));
            return 1;
        }
        // QSaveFile writes to a temporary file and puts it in place at commit, so a failed write
        // leaves no half mail behind.
        QSaveFile out(dir.filePath(QStringLiteral("mail%1.txt").arg(i)));
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
            return 1;
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // Checks at the receiving end too: a send that reported no error but did not arrive would
    // otherwise count as a fast run.
    if (sink.Mails().size() != Runs) {
        std::fprintf(stderr, "the sink got %d mails\n", int(sink.Mails().size()));
        return 1;
    }
    // The two figures below rely on this order: with 20 runs index 10 is the eleventh fastest, the
    // upper of the two middle values, and the last one is the slowest.
    std::sort(ms.begin(), ms.end());
    std::printf(
        "mail with a 1 MB attachment to the local sink: median %.1f ms, worst %.1f ms (goal < 500 ms)\n",
        ms[ms.size() / 2], ms.back());
    return 0;
}
