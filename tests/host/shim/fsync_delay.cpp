// Preloaded into the program by the quit tests: while the file named by
// ZYLA_TEST_FSYNC_DELAY exists, every fsync or fdatasync of a regular file
// first waits the milliseconds that file holds, as a slow disk would. A
// signal caught meanwhile does not cut the wait short.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

long fsync_delay_ms()
{
    const char *flag = getenv("ZYLA_TEST_FSYNC_DELAY");
    FILE *f = flag ? fopen(flag, "r") : nullptr;
    if (!f)
        return 0;
    long ms = 0;
    if (fscanf(f, "%ld", &ms) != 1)
        ms = 0;
    fclose(f);
    return ms;
}

void fsync_delay_wait(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return;
    long ms = fsync_delay_ms();
    struct timespec left = {ms / 1000, (ms % 1000) * 1000000L};
    int saved = errno;
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    errno = saved;
}

}  // namespace

extern "C" int fsync(int fd)
{
    static int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    fsync_delay_wait(fd);
    return real(fd);
}

extern "C" int fdatasync(int fd)
{
    static int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    fsync_delay_wait(fd);
    return real(fd);
}
