/*
 * Posts an HTTP request over libcurl and returns the answer, or throws when the exchange fails.
 * HttpPost copies the settings, opens the attachment, sets up one easy handle and performs it for
 * the first address and again for each redirect it follows. During a transfer libcurl calls back
 * into the functions above it, which feed the body, collect the answer and watch the deadline.
 * They leave their reason for stopping in flags that HttpPost reads afterwards to pick the
 * exception. The settings are cached for the whole process behind a mutex.
 */
#include "desk/couplings/clients/platform/uCurlHttp.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSettings>
#include <curl/curl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

namespace {

std::mutex gSettingsMutex;
// Empty means not read yet: the next HttpTransportSettings call fills it. Touch it only with
// gSettingsMutex held.
std::optional<THttpTransportSettings> gSettings;

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// How far the upload has come. Body is borrowed from the caller of HttpPost and must outlive the
// transfer.
struct TReadState {
    const THttpBody* Body = nullptr;
    QFile File;
    qint64 HeadDone = 0;
    qint64 TailDone = 0;
    // Counts bytes handed to libcurl; equal to Total, it means the whole body went out.
    qint64 Sent = 0;
    qint64 Total = 0;
    // True from the start, so that a body without a file goes from Head straight to Tail.
    bool FileDone = true;
    bool Failed = false;
};

// Serves one part per call, filling less than the buffer where a part ends. With a Head of 10
// bytes, a file of 5 and a Tail of 3, and ample room, the calls return 10, 5, 3 and then 0, which
// libcurl takes as the end of the body.
size_t ReadBody(char* Buffer, size_t Size, size_t Count, void* User)
{
    auto& s = *static_cast<TReadState*>(User);
    const qint64 room = qint64(Size * Count);
    qint64 n = 0;
    if (s.HeadDone < s.Body->Head.size()) {
        n = std::min(room, s.Body->Head.size() - s.HeadDone);
        memcpy(Buffer, s.Body->Head.constData() + s.HeadDone, size_t(n));
        s.HeadDone += n;
    } else if (!s.FileDone) {
        n = s.File.read(Buffer, room);
        if (n < 0) {
            s.Failed = true;
            return CURL_READFUNC_ABORT;
        }
        if (n == 0 || s.File.atEnd())
            s.FileDone = true;
        // Returning 0 here would end the body before Tail, so the call starts over, now with
        // FileDone set.
        if (n == 0)
            return ReadBody(Buffer, Size, Count, User);
    } else if (s.TailDone < s.Body->Tail.size()) {
        n = std::min(room, s.Body->Tail.size() - s.TailDone);
        memcpy(Buffer, s.Body->Tail.constData() + s.TailDone, size_t(n));
        s.TailDone += n;
    }
    s.Sent += n;
    return size_t(n);
}

// A redirected POST sends its body again from the start.
int SeekBody(void* User, curl_off_t Offset, int Origin)
{
    auto& s = *static_cast<TReadState*>(User);
    if (Offset != 0 || Origin != SEEK_SET)
        return CURL_SEEKFUNC_CANTSEEK;
    s.HeadDone = s.TailDone = s.Sent = 0;
    if (!s.Body->File.isEmpty()) {
        if (!s.File.seek(0))
            return CURL_SEEKFUNC_FAIL;
        // Worked out again from the size, so that an empty file is skipped on the second sending
        // too.
        s.FileDone = s.File.size() == 0;
    }
    return CURL_SEEKFUNC_OK;
}

// The answer of one post, refused as soon as it is known to be over the cap.
struct TAnswerSink {
    THttpAnswer* Answer = nullptr;
    qint64 Limit = 0;
    bool TooLarge = false;
};

size_t WriteAnswer(char* Data, size_t Size, size_t Count, void* User)
{
    auto& s = *static_cast<TAnswerSink*>(User);
    const qint64 n = qint64(Size * Count);
    // Checked before appending, so Body never grows past the limit. With a cap of 1 MB (1048576),
    // 1048000 bytes held and 1000 arriving make 1049000: refused, and nothing of the block is
    // kept.
    if (s.Answer->Body.size() + n > s.Limit) {
        s.TooLarge = true;
        return 0; // aborts the transfer
    }
    s.Answer->Body.append(Data, qsizetype(n));
    return Size * Count;
}

size_t ReadHeader(char* Data, size_t Size, size_t Count, void* User)
{
    auto& s = *static_cast<TAnswerSink*>(User);
    // libcurl hands over one header line per call, with its line end and without a terminating
    // zero, hence the explicit length and the trim.
    const QByteArray line = QByteArray(Data, qsizetype(Size * Count)).trimmed();
    if (line.startsWith("HTTP/"))
        s.Answer->StatusLine = line; // the last status line (after any 100 Continue)
    else if (line.toLower().startsWith("content-length:")) {
        bool ok = false;
        // 15 is the length of "content-length:". An unreadable number is passed over; WriteAnswer
        // still counts what really arrives.
        const qint64 announced = line.mid(15).trimmed().toLongLong(&ok);
        if (ok && announced > s.Limit) {
            s.TooLarge = true;
            return 0;
        }
    }
    return Size * Count;
}

// Ends the exchange once the deadline has passed, also while nothing arrives.
int Progress(void* User, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto& d = *static_cast<std::pair<QDeadlineTimer, bool>*>(User);
    if (d.first.hasExpired()) {
        // Tells HttpPost that the deadline caused the abort; the result code alone only says that
        // a callback stopped the transfer.
        d.second = true;
        return 1;
    }
    return 0;
}

bool IsHttps(const QByteArray& Url)
{
    return Url.toLower().startsWith("https://");
}

bool IsRedirect(long Status)
{
    // Other 3xx codes, such as 304, count as ordinary answers.
    return Status == 301 || Status == 302 || Status == 303 || Status == 307 || Status == 308;
}

struct TEasyFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct TListFree {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

} // namespace

void VerifyTlsPeer(void* Curl, const THttpTransportSettings& Settings)
{
    curl_easy_setopt(Curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 demands that the certificate matches the host name.
    curl_easy_setopt(Curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(Curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    // libcurl keeps its own copy of the path.
    const QByteArray ca = Settings.CaFile.toLocal8Bit();
    if (!ca.isEmpty())
        curl_easy_setopt(Curl, CURLOPT_CAINFO, ca.constData());
}

THttpTransportSettings HttpTransportSettings()
{
    // Held while reading too, so simultaneous first callers fill the cache once. The result is a
    // copy: a post already running keeps its settings when others are set.
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    if (!gSettings) {
        const QSettings program(QStringLiteral("Jovik"), QStringLiteral("Jovik"));
        THttpTransportSettings s;
        s.CaFile = program.value(QStringLiteral("soap/cafile")).toString();
        // A missing key keeps the default from the struct.
        s.ConnectTimeoutSec =
            program.value(QStringLiteral("soap/connecttimeout"), s.ConnectTimeoutSec).toInt();
        s.LowSpeedTimeSec = program.value(QStringLiteral("soap/lowspeedtime"), s.LowSpeedTimeSec).toInt();
        s.MaxAnswerMB = program.value(QStringLiteral("soap/maxantwoordmb"), s.MaxAnswerMB).toInt();
        s.DeadlineSec = program.value(QStringLiteral("soap/maxduur"), s.DeadlineSec).toInt();
        gSettings = s;
    }
    return *gSettings;
}

void SetHttpTransportSettings(const THttpTransportSettings& Settings)
{
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    gSettings = Settings;
}

void ResetHttpTransportSettings()
{
    std::lock_guard<std::mutex> lock(gSettingsMutex);
    gSettings.reset();
}

QString MailDeadlineText(int DeadlineSec)
{
    return QStringLiteral("Het gesprek met de mailserver duurde langer dan %1 seconden en is afgebroken.")
        .arg(DeadlineSec);
}

QString TlsLibraryVersion()
{
    GlobalInit();
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    // ssl_version is null when libcurl was built without TLS; HttpPost takes the empty result as a
    // reason to refuse https.
    return info && info->ssl_version ? QString::fromLatin1(info->ssl_version) : QString();
}

THttpAnswer HttpPost(const QString& Url, const QList<QByteArray>& Headers, const THttpBody& Body,
                     const THttpPostOptions& Options)
{
    GlobalInit();
    const THttpTransportSettings settings = HttpTransportSettings();
    const bool tls = Url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    if (tls && TlsLibraryVersion().isEmpty())
        throw ETlsSetupError(QStringLiteral("Could not load Open SSL libraries"));

    TReadState state;
    state.Body = &Body;
    // Announced to the server as the Content-Length, so it must cover the same three parts that
    // ReadBody delivers.
    state.Total = Body.Head.size() + Body.Tail.size();
    if (!Body.File.isEmpty()) {
        state.File.setFileName(Body.File);
        if (!state.File.open(QIODevice::ReadOnly))
            throw EHttpTransportError(
                QStringLiteral("Cannot open file \"%1\": %2").arg(Body.File, state.File.errorString()), false,
                false);
        state.Total += state.File.size();
        state.FileDone = state.File.size() == 0;
    }

    std::unique_ptr<CURL, TEasyFree> curl(curl_easy_init());
    if (!curl)
        throw EHttpTransportError(QStringLiteral("libcurl could not start a request."), false, false);
    CURL* c = curl.get();
    std::unique_ptr<curl_slist, TListFree> list;
    auto add = [&](const QByteArray& line) {
        // curl_slist_append returns the head of the list, which is new for the first line.
        // Ownership is let go for the call and taken back with the result.
        list.reset(curl_slist_append(list.release(), line.constData()));
    };
    for (const QByteArray& h : Headers)
        add(h);
    // A name with nothing after the colon makes libcurl leave out its own header. Without Expect,
    // the body does not wait for a 100 Continue.
    add("Accept:");
    add("Expect:");

    char error[CURL_ERROR_SIZE] = {0};
    THttpAnswer answer;
    TAnswerSink sink;
    sink.Answer = &answer;
    // 0 or less: no limit, as for the mail transports.
    const int capMB = settings.MaxAnswerMB;
    // Widened before multiplying: 64 gives 67108864, but 2048 would already overflow a 32-bit int.
    sink.Limit = capMB > 0 ? qint64(capMB) * 1024 * 1024 : std::numeric_limits<qint64>::max();
    const int deadlineSec = settings.DeadlineSec;
    // Started once, before the loop, so all redirects together share the same time.
    std::pair<QDeadlineTimer, bool> deadline{deadlineSec > 0 ? QDeadlineTimer(qint64(deadlineSec) * 1000)
                                                             : QDeadlineTimer(QDeadlineTimer::Forever),
                                             false};
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its time-outs, which would not suit a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(state.Total));
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &ReadBody);
    curl_easy_setopt(c, CURLOPT_READDATA, &state);
    curl_easy_setopt(c, CURLOPT_SEEKFUNCTION, &SeekBody);
    curl_easy_setopt(c, CURLOPT_SEEKDATA, &state);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteAnswer);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &ReadHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &sink);
    // Progress is not called unless this is switched off.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &deadline);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(settings.ConnectTimeoutSec));
    // Together with the next option: a transfer that stays under 1 byte per second for
    // LowSpeedTimeSec ends as a time-out.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, long(settings.LowSpeedTimeSec));
    // The peer is always verified; nothing older than TLS 1.2 is spoken.
    VerifyTlsPeer(c, settings);

    // Redirects are followed here rather than by libcurl, so that each step is checked: the
    // body never goes on in the clear once it went over TLS.
    QByteArray current = Url.toUtf8();
    for (int hops = 0;; ++hops) {
        // A fresh answer for each hop, so the body of a redirect neither ends up in the final
        // answer nor counts towards its cap. The sink points to this same object and stays valid.
        answer = THttpAnswer();
        if (hops > 0 && SeekBody(&state, 0, SEEK_SET) != CURL_SEEKFUNC_OK)
            throw EHttpTransportError(
                QStringLiteral("Cannot read file \"%1\": %2").arg(Body.File, state.File.errorString()), false,
                false, true);
        curl_easy_setopt(c, CURLOPT_URL, current.constData());
        // A backstop only: the progress callback ends the exchange at the deadline.
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS,
                         deadline.first.isForever() ? 0L : long(deadline.first.remainingTime() + 500));
        error[0] = 0;
        const CURLcode rc = curl_easy_perform(c);
        const QString address = QString::fromUtf8(current);
        // An empty body never counts as sent whole.
        const bool sentWhole = state.Total > 0 && state.Sent == state.Total;
        if (rc != CURLE_OK) {
            // The flags come before the result code, since an abort by a callback gives only a
            // general libcurl error.
            if (sink.TooLarge)
                throw EHttpTransportError(
                    QStringLiteral("Het antwoord van %1 is groter dan %2 MB.").arg(address).arg(capMB),
                    sentWhole, false, true);
            // Either Progress saw the deadline or the backstop fired after it. A connect or
            // low-speed time-out before the deadline falls through to the last throw: timed out,
            // but not final.
            if (deadline.second || (rc == CURLE_OPERATION_TIMEDOUT && deadline.first.hasExpired()))
                throw EHttpTransportError(QStringLiteral("%1 heeft niet binnen %2 seconden geantwoord.")
                                              .arg(address)
                                              .arg(deadlineSec),
                                          sentWhole, true, true);
            // libcurl does not fill the buffer for every error; the general text of the code then
            // stands in.
            const QString text =
                error[0] ? QString::fromUtf8(error).trimmed() : QString::fromUtf8(curl_easy_strerror(rc));
            // These codes concern the local TLS setup. A peer whose certificate is refused is
            // reported as a transport error below.
            switch (rc) {
            case CURLE_SSL_CACERT_BADFILE:
            case CURLE_SSL_ENGINE_INITFAILED:
            case CURLE_SSL_ENGINE_NOTFOUND:
            case CURLE_SSL_CRL_BADFILE:
                throw ETlsSetupError(QStringLiteral("Could not load Open SSL libraries"));
            default: break;
            }
            if (state.Failed)
                throw EHttpTransportError(
                    QStringLiteral("Cannot read file \"%1\": %2").arg(Body.File, state.File.errorString()),
                    false, false);
            throw EHttpTransportError(text, sentWhole, rc == CURLE_OPERATION_TIMEDOUT);
        }
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.Status);
        char* next = nullptr;
        // With MaxRedirects at 0, or without a target address, the redirect itself is returned as
        // the answer. libcurl gives the target as an absolute address, also when the server sent a
        // relative one.
        if (Options.MaxRedirects > 0 && IsRedirect(answer.Status) &&
            curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &next) == CURLE_OK && next && *next) {
            // Copied, because the string belongs to the handle and does not outlast the next
            // transfer.
            const QByteArray target(next);
            // hops is the number of redirects already followed: with a maximum of 2, the third
            // redirect arrives at hops 2 and throws.
            if (hops >= Options.MaxRedirects)
                throw EHttpTransportError(
                    QStringLiteral("%1 verwijst vaker dan %2 keer door.").arg(Url).arg(Options.MaxRedirects),
                    sentWhole, false, true);
            // Compares with the current hop, not the first address: once http has led to https,
            // there is no way back.
            if (IsHttps(current) && !IsHttps(target))
                throw EHttpTransportError(QStringLiteral("%1 verwijst door naar %2, zonder TLS; het bericht "
                                                         "gaat niet onversleuteld verder.")
                                              .arg(address, QString::fromUtf8(target)),
                                          sentWhole, false, true);
            current = target;
            continue;
        }
        break;
    }
    char* type = nullptr;
    // Null when the server sent no Content-Type; ContentType then stays empty.
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        answer.ContentType = QByteArray(type);
    return answer;
}
