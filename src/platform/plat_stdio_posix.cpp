// POSIX form of the standard streams.
#include "platform/plat_stdio.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "zytypes.h"

int plat_stdio_fill_closed()
{
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // the lower ones are open: the new descriptor is fd itself
        int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null < 0)
            return -1;
        if (null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
    return 0;
}

int plat_write_no_wait(int fd, const char *text, size_t n)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return -1;
    ssize_t w = -1;
    if (S_ISREG(st.st_mode)) {
        w = write(fd, text, n);
    } else if (S_ISSOCK(st.st_mode)) {
        w = send(fd, text, n, MSG_DONTWAIT | MSG_NOSIGNAL);
    } else {
        // a description of our own that does not block
        // the path made by hand: snprintf is not safe in a signal handler
        char path[32] = "/proc/self/fd/";
        char digits[12];
        int count = 0;
        for (unsigned v = (unsigned)fd; count == 0 || v; v /= 10)
            digits[count++] = (char)('0' + v % 10);
        size_t at = strlen(path);
        while (count)
            path[at++] = digits[--count];
        path[at] = 0;
        int own = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (own >= 0) {
            w = write(own, text, n);
            close(own);
        } else if (errno != ENXIO) {
            struct pollfd p = {fd, POLLOUT, 0};
            if (poll(&p, 1, 0) == 1 && (p.revents & POLLOUT))
                w = write(fd, text, n);
        }
    }
    return w == (ssize_t)n ? 0 : -1;
}

namespace {

// How the text reaches the reader.
enum StdoutWay {
    WAY_PLAIN,    // a file or a device that keeps no one waiting: written as it comes
    WAY_OWN,      // a pipe, FIFO or terminal, through a description of our own
                  // that does not block, put on descriptor 1 (the shell's own
                  // is left as it is)
    WAY_POLLED,   // the same where no description of our own could be had:
                  // pieces of at most PIPE_BUF bytes, each once poll finds room
    WAY_SOCKET,   // a socket: sent without waiting
};

// Room kept in the queue for the line that tells of dropped bytes.
constexpr size_t DROP_LINE_ROOM = 96;
// The shortest such line ("[1 bytes ...]\n") is longer than this, so the
// queue never holds more lines than DROP_LINES_MAX.
constexpr size_t DROP_LINE_MIN = 48;
constexpr size_t DROP_LINES_MAX = PLAT_STDOUT_QUEUE_BYTES / DROP_LINE_MIN;

// Where such a line sits in the queue, so that what is lost at the exit
// counts the text of the run alone.
struct DropLine {
    UINT32 at, length;
};

// The one writer of the process, installed once and never reset.
struct StdoutState {
    const int fd = STDOUT_FILENO;
    StdoutWay way = WAY_PLAIN;
    int closed = 0;        // a write failed: the text is dropped
    int failed = 0;        // ... for a reason other than a reader gone
    int never_wait = 0;    // a run or a prompt is under way
    int exiting = 0;       // the exit's wait for the reader
    int gave_up = 0;       // the exit's wait ran out: no more waiting
    UINT64 dropped = 0;    // bytes dropped since the queue last took any
    size_t queued = 0;
    char queue[PLAT_STDOUT_QUEUE_BYTES];
    size_t lines = 0;      // drop lines in the queue, in order
    DropLine line[DROP_LINES_MAX];
};
StdoutState so;

// Closes the console after a failed write; a reader gone is no news.
void stdout_close(int error)
{
    so.closed = 1;
    so.queued = 0;
    so.lines = 0;
    if (error == EPIPE)
        return;
    so.failed = 1;
    fprintf(stderr, "standard output failed: %s; nothing more is written to it\n",
            strerror(error));
}

// One write that does not wait: the bytes taken, 0 when there is no room,
// -1 with errno set on a failure.
ssize_t stdout_try(const char *data, size_t n)
{
    for (;;) {
        ssize_t w;
        if (so.way == WAY_SOCKET) {
            w = send(so.fd, data, n, MSG_DONTWAIT | MSG_NOSIGNAL);
        } else if (so.way == WAY_POLLED) {
            struct pollfd p = {so.fd, POLLOUT, 0};
            int ready = poll(&p, 1, 0);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return ready;
            // room for PIPE_BUF bytes at least; an error is the write's to tell
            w = write(so.fd, data, n < PIPE_BUF ? n : PIPE_BUF);
        } else {
            w = write(so.fd, data, n);
        }
        if (w >= 0)
            return w;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

// Waits up to `ms` (-1: without end) for room; 0 when none came in time.
int stdout_wait(int ms)
{
    struct pollfd p = {so.fd, POLLOUT, 0};
    int ready = poll(&p, 1, ms);
    return ready != 0;   // room, an error for the write to tell, or EINTR
}

// Writes as much of `data` as the reader takes, waiting `wait_ms` (-1:
// without end, 0: not at all) each time it takes nothing. The bytes written.
size_t stdout_put(const char *data, size_t n, int wait_ms)
{
    size_t done = 0;
    while (done < n && !so.closed) {
        ssize_t w = stdout_try(data + done, n - done);
        if (w < 0) {
            stdout_close(errno);
            break;
        }
        if (w > 0) {
            done += (size_t)w;
            continue;
        }
        if (wait_ms == 0)
            break;
        if (!stdout_wait(wait_ms)) {
            if (so.exiting)
                so.gave_up = 1;
            break;
        }
    }
    return done;
}

// Tells on stderr of `bytes` of the console's text dropped. It never waits
// for stderr's reader while a run goes on; at the exit only as long as for
// standard output's.
void stdout_tell_dropped(UINT64 bytes, int at_exit)
{
    char text[128];
    int len = at_exit ? snprintf(text, sizeof text,
                                 "standard output: %llu bytes dropped at the exit: the reader "
                                 "took none for %u s\n",
                                 (unsigned long long)bytes, PLAT_STDOUT_EXIT_WAIT_MS / 1000)
                      : snprintf(text, sizeof text,
                                 "standard output: %llu bytes dropped: the reader took none\n",
                                 (unsigned long long)bytes);
    if (at_exit) {
        struct pollfd p = {STDERR_FILENO, POLLOUT, 0};
        poll(&p, 1, (int)PLAT_STDOUT_EXIT_WAIT_MS);
    }
    plat_write_no_wait(STDERR_FILENO, text, (size_t)len);
}

// Queues what the reader has no room for, after the line telling of the
// bytes dropped before it (told on stderr too); what does not fit is
// dropped and counted.
void stdout_keep(const char *data, size_t n)
{
    const size_t room = sizeof so.queue - DROP_LINE_ROOM;
    if (so.gave_up) {
        so.dropped += n;   // lost with the rest, told once at the end
        return;
    }
    if (so.dropped) {
        if (so.queued + n > room) {
            so.dropped += n;
            return;
        }
        int len = snprintf(so.queue + so.queued, DROP_LINE_ROOM,
                           "[%llu bytes of output dropped: the reader took none]\n",
                           (unsigned long long)so.dropped);
        if (so.lines < DROP_LINES_MAX)
            so.line[so.lines++] = {(UINT32)so.queued, (UINT32)len};
        so.queued += (size_t)len;
        stdout_tell_dropped(so.dropped, 0);
        so.dropped = 0;
    }
    if (so.queued + n > room) {
        so.dropped += n;
        return;
    }
    memcpy(so.queue + so.queued, data, n);
    so.queued += n;
}

// Takes the first `w` bytes, written, off the queue.
void stdout_unqueue(size_t w)
{
    memmove(so.queue, so.queue + w, so.queued - w);
    so.queued -= w;
    size_t kept = 0;
    for (size_t i = 0; i < so.lines; i++) {
        DropLine l = so.line[i];
        if (l.at + l.length <= w)
            continue;
        if (l.at < w) {
            l.length -= (UINT32)(w - l.at);
            l.at = 0;
        } else {
            l.at -= (UINT32)w;
        }
        so.line[kept++] = l;
    }
    so.lines = kept;
}

// Writes the queue out as far as the reader takes it, then the line of
// bytes dropped after it.
void stdout_drain(int wait_ms)
{
    for (int round = 0; round < 2 && so.queued + so.dropped && !so.closed; round++) {
        size_t w = stdout_put(so.queue, so.queued, wait_ms);
        if (so.closed)
            return;
        stdout_unqueue(w);
        if (so.queued)
            return;
        stdout_keep("", 0);
    }
}

// How long a write waits each time the reader takes nothing: a run's or a
// prompt's not at all but for a while at the exit; any other as long as it
// takes, as the system's own writes do.
int stdout_wait_ms()
{
    if (!so.never_wait)
        return -1;
    if (so.exiting)
        return so.gave_up ? 0 : (int)PLAT_STDOUT_EXIT_WAIT_MS;
    return 0;
}

ssize_t stdout_write(void *, const char *data, size_t n)
{
    if (so.closed)
        return (ssize_t)n;
    const int wait_ms = stdout_wait_ms();
    stdout_drain(wait_ms);
    size_t done = so.queued || so.dropped ? 0 : stdout_put(data, n, wait_ms);
    if (done < n && !so.closed)
        stdout_keep(data + done, n - done);
    return (ssize_t)n;   // kept or dropped, stdio is done with it
}

void stdout_at_exit()
{
    so.exiting = 1;
    fflush(stdout);
    stdout_drain(stdout_wait_ms());
    if (so.closed || (!so.queued && !so.dropped))
        return;
    // The reader took nothing for the whole wait: what is left is lost.
    UINT64 lost = so.dropped + so.queued;
    for (size_t i = 0; i < so.lines; i++)
        lost -= so.line[i].length;
    so.queued = so.lines = 0;
    so.dropped = 0;
    if (lost)
        stdout_tell_dropped(lost, 1);
}

}  // namespace

void plat_stdout_install()
{
    signal(SIGPIPE, SIG_IGN);
    struct stat st;
    if (fstat(STDOUT_FILENO, &st) != 0)
        return;
    cookie_io_functions_t io = {};
    io.write = stdout_write;
    FILE *stream = fopencookie(nullptr, "w", io);
    if (!stream)
        return;
    fflush(stdout);
    if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
        // Put on descriptor 1 itself: no descriptor more is taken, and the
        // original one, shared with the shell, is left in blocking mode.
        int fd = open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY);
        if (fd >= 0 && dup2(fd, STDOUT_FILENO) == STDOUT_FILENO) {
            close(fd);
            so.way = WAY_OWN;
        } else if (fd >= 0) {
            close(fd);
            so.way = WAY_POLLED;
        } else if (errno == ENXIO) {
            so.closed = 1;   // a pipe whose reader is gone
        } else {
            so.way = WAY_POLLED;
        }
    } else if (S_ISSOCK(st.st_mode)) {
        so.way = WAY_SOCKET;
    }
    // buffered as the system buffers standard output
    setvbuf(stream, nullptr, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, BUFSIZ);
    stdout = stream;
    atexit(stdout_at_exit);
}

void plat_stdout_never_wait(int on)
{
    so.never_wait = on;
}

int plat_stdout_flush()
{
    if (fflush(stdout) != 0 && errno != EPIPE && !so.failed) {
        // not our writer (it could not be installed): the stream's own error
        so.failed = 1;
        fprintf(stderr, "standard output failed: %s\n", strerror(errno));
    }
    if (!so.closed)
        stdout_drain(stdout_wait_ms());
    return so.failed ? -1 : 0;
}
