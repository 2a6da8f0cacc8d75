// The system's page layer for the guarded allocator, counting its calls and
// refusing on request (install with guardalloc_set_page_ops(&logged_ops)).
#pragma once

#include "base/guardalloc.h"
#include "platform/plat.h"

struct PageLog {
    int reserves, commits, releases;
    bool refuse_reserve, refuse_commit;
};
inline PageLog page_log;

inline void *log_reserve(size_t bytes)
{
    page_log.reserves++;
    return page_log.refuse_reserve ? nullptr : plat_page_reserve(bytes);
}
inline int log_commit(void *addr, size_t bytes)
{
    page_log.commits++;
    return page_log.refuse_commit ? -1 : plat_page_commit(addr, bytes);
}
inline int log_release(void *base, size_t bytes)
{
    page_log.releases++;
    return plat_page_release(base, bytes);
}
inline const GuardPageOps logged_ops = {log_reserve, log_commit, log_release};
