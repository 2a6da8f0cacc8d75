// POSIX form of the file-system services.
#include "platform/plat_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Turns POSIX calls into file services: folders are made, files opened by kind, names claimed
// without overwriting, and data and folder entries forced to disk. No state is kept between calls;
// what lasts is the descriptor, stream or flock lock handed back. Replacing a file can combine
// several of them: plat_link_target finds the real file, plat_file_attributes reads what
// plat_stream_keep later applies, and plat_stream_sync comes before a rename and
// plat_sync_folder_of after it. The lock functions work as a set, with plat_folder_take held
// around a plat_file_locked probe and the plat_stream_lock that follows.
int plat_make_directories(const char *path)
{
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    std::string p = path;
    // Each prefix ending before a separator, then the whole path.
    for (size_t at = 1; at <= p.size(); at++) {
        if (at < p.size() && p[at] != '/')
            continue;
        // A separator right after another, or at the end, adds no new folder. For "/a//b/" the
        // prefixes made are "/a" and "/a//b".
        if (p[at - 1] == '/')
            continue;
        std::string part = p.substr(0, at);
        // EEXIST also comes back when the name is a plain file, so it only means "go on"; the stat
        // after the loop settles whether the whole path is a folder.
        if (mkdir(part.c_str(), 0777) == 0 || errno == EEXIST)
            continue;
        return -1;
    }
    struct stat st;
    if (stat(path, &st) != 0)
        return -1;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return -1;
    }
    return 0;
}

int plat_stream_sync(FILE *stream)
{
    if (!stream) {
        errno = EBADF;
        return -1;
    }
    // Not every file can be synced (a pipe, some special files): that is
    // no write failure.
    if (fsync(fileno(stream)) != 0 && errno != EINVAL && errno != EROFS)
        return -1;
    return 0;
}

FILE *plat_file_open_log(const char *path)
{
    // Not blocking: a FIFO without a reader fails at once instead of
    // waiting for one.
    int fd = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // ENXIO is also the answer of a socket
        struct stat st;
        if (errno == ENXIO && stat(path, &st) == 0 && !S_ISFIFO(st.st_mode))
            errno = EINVAL;
        return nullptr;
    }
    struct stat st;
    // The kind is read from the open descriptor, not the path, so it describes the very file that
    // will be written.
    int result = fstat(fd, &st);
    // The open carries no O_TRUNC; a regular file is emptied only here, once its kind is known.
    if (result == 0 && S_ISREG(st.st_mode))
        result = ftruncate(fd, 0);
    else if (result == 0 && !S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode))
        result = (errno = EINVAL, -1);
    // once open, a slow reader holds the writes as any file's would
    if (result == 0)
        result = fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *f = result == 0 ? fdopen(fd, "w") : nullptr;
    if (!f) {
        // close may change errno, so the reason for the failure is put aside first. On success the
        // stream owns the descriptor and fclose closes it.
        int e = errno;
        close(fd);
        errno = e;
    }
    return f;
}

FILE *plat_fopen_regular(const char *path, int *not_regular)
{
    *not_regular = 0;
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return NULL;
    struct stat st;
    int fstat_result = fstat(fd, &st);
    if (fstat_result != 0 || !S_ISREG(st.st_mode)) {
        // When fstat worked but the kind is wrong there is no system error to pass on, so EINVAL
        // stands in. *not_regular is 1 in just that case; a failed open or fstat leaves it 0.
        int saved = fstat_result != 0 ? errno : EINVAL;
        *not_regular = fstat_result == 0;
        close(fd);
        errno = saved;
        return NULL;
    }
    // O_NONBLOCK was wanted for the open alone; the stream's reads go back to ordinary blocking.
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        int saved = errno;
        close(fd);
        errno = saved;
        return NULL;
    }
    FILE *f = fdopen(fd, "rb");
    if (!f) {
        int saved = errno;
        close(fd);
        errno = saved;
    }
    return f;
}

int plat_link_target(const char *path, std::string *target)
{
    std::string at = path;
    // The limit is what ends a loop of links. A chain of up to 39 links resolves; at 40 the answer
    // is ELOOP.
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        // A failed lstat ends the walk with success too, which is how a link to a file not yet
        // made yields that file's name.
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = at;
            return 0;
        }
        char link[4096];
        ssize_t n = readlink(at.c_str(), link, sizeof link - 1);
        if (n < 0)
            return -1;
        // readlink writes no terminator; the buffer size passed to it leaves one byte for this.
        link[n] = 0;
        // With "logs/cur" linking to "a.txt", the next name tried is "logs/a.txt".
        size_t slash = at.rfind('/');
        // a relative link is read from the link's own folder
        if (link[0] == '/' || slash == std::string::npos)
            at = link;
        else
            at = at.substr(0, slash + 1) + link;
    }
    errno = ELOOP;
    return -1;
}

int plat_file_attributes(const char *path, PlatFileKeep *keep)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return -1;
    // Drops the file type and keeps the set-id and sticky bits with the permissions: 0100644
    // becomes 0644.
    keep->mode = (unsigned)(st.st_mode & 07777);
    keep->uid = (unsigned)st.st_uid;
    keep->gid = (unsigned)st.st_gid;
    return 0;
}

int plat_file_user_writable(const PlatFileKeep *keep)
{
    // the superuser may write anything: a file is read-only to it when no
    // one may write it
    if (geteuid() == 0)
        return (keep->mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    // The first class that fits decides alone, as in the kernel's own check: an owner without the
    // write bit gets 0 even when group or others have it.
    if ((uid_t)keep->uid == geteuid())
        return (keep->mode & S_IWUSR) != 0;
    bool in_group = (gid_t)keep->gid == getegid();
    if (!in_group) {
        gid_t groups[256];
        int n = getgroups(256, groups);
        for (int i = 0; i < n && !in_group; i++)
            in_group = groups[i] == (gid_t)keep->gid;
    }
    if (in_group)
        return (keep->mode & S_IWGRP) != 0;
    return (keep->mode & S_IWOTH) != 0;
}

int plat_stream_keep(FILE *stream, const PlatFileKeep *keep)
{
    int fd = fileno(stream);
    struct stat st;
    if (fstat(fd, &st) != 0)
        return -1;
    // the owner first: a change of owner may clear set-id bits
    if ((st.st_uid != (uid_t)keep->uid || st.st_gid != (gid_t)keep->gid) &&
        fchown(fd, (uid_t)keep->uid, (gid_t)keep->gid) != 0 && errno != EPERM) {
        // the group alone, where the user is one of its members
        if (fchown(fd, (uid_t)-1, (gid_t)keep->gid) != 0 && errno != EPERM)
            return -1;
    }
    return fchmod(fd, (mode_t)keep->mode) == 0 ? 0 : -1;
}

int plat_sync_folder_of(const char *path)
{
    std::string dir = path;
    size_t slash = dir.rfind('/');
    // "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".".
    dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int result = 0;
    if (fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        result = -1;
    int saved = errno;
    close(fd);
    errno = saved;
    return result;
}

int plat_rename_no_replace(const char *from, const char *to)
{
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    // Only "not supported" answers go on to the fallback; EEXIST and real failures return here.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without the exclusive rename: a second name made
    // exclusively by link(2), then the first removed.
    if (link(from, to) != 0)
        return -1;
    // Until this unlink both names lead to the file. If it fails, the new name is taken back, so
    // the caller finds things as they were.
    if (unlink(from) != 0) {
        int saved = errno;
        unlink(to);
        errno = saved;
        return -1;
    }
    return 0;
}

int plat_link_new(const char *from, const char *to)
{
    if (link(from, to) == 0)
        return 0;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return -1;
    // O_EXCL makes the claim: of several runs trying the same name, one succeeds and the others
    // get EEXIST. Only the name matters, so the descriptor is closed at once.
    int fd = open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    close(fd);
    // This rename replaces the empty file just claimed; if it fails, the claim is removed again so
    // the name does not stay taken.
    if (rename(from, to) == 0)
        return 0;
    int saved = errno;
    unlink(to);
    errno = saved;
    return -1;
}

// The folder part of path: "." for a bare name.
static std::string plat_folder_of(const char *path)
{
    std::string dir = path;
    size_t slash = dir.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
}

int plat_folder_take(const char *path)
{
    int fd = open(plat_folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int result;
    // A signal can interrupt the wait for the lock; it is then simply taken up again.
    while ((result = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void plat_folder_give(int folder)
{
    if (folder >= 0)
        close(folder);   // the lock goes with it
}

int plat_file_locked(const char *path)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    // A shared lock is refused only while another open holds an exclusive one, so two probes do
    // not mistake each other for a writer. An open by this same process counts as another.
    // Failures other than EWOULDBLOCK read as not locked.
    int locked = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return locked;
}

int plat_stream_lock(FILE *stream)
{
    if (!stream) {
        errno = EBADF;
        return -1;
    }
    return flock(fileno(stream), LOCK_EX | LOCK_NB) == 0 ? 0 : -1;
}

void plat_remove_stale_temps(const char *target, int age)
{
    std::string path = target;
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp";
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    time_t now = time(NULL);
    while (struct dirent *e = readdir(d)) {
        size_t length = strlen(e->d_name);
        // For "out/log.txt" the prefix is "log.txt.tmp", 11 characters, so only names of exactly
        // 17 that start with it qualify.
        if (length != prefix.size() + 6 || strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0)
            continue;
        struct stat st;
        // Symbolic links are judged as links and so left alone. With an age of 60, a file 60
        // seconds old stays and one of 61 goes.
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            now - st.st_mtime > age)
            unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
}
