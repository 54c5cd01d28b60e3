// Linked into every executable of a ThreadSanitizer build (scripts/sanitize thread), nowhere else.
//
// Qt starts a child process with clone(CLONE_VM | CLONE_VFORK): the child runs in the parent's memory until
// it execs. The sanitizer's clone interceptor treats every child as a copy and, in the child, resets its
// record of threads and file descriptors, which here is the parent's own record: from then on it misses the
// parent's synchronisation and reports races that are not there. This clone, found before the sanitizer's,
// makes such a child a copy (fork semantics, on a stack of its own) and leaves every other clone alone.

#include <dlfcn.h>
#include <sched.h>
#include <sys/mman.h>

#include <cstdarg>
#include <cstddef>

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...)
{
    va_list rest;
    va_start(rest, arg);
    void* parentTid = va_arg(rest, void*);
    void* tls = va_arg(rest, void*);
    void* childTid = va_arg(rest, void*);
    va_end(rest);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const auto next = reinterpret_cast<Clone>(::dlsym(RTLD_NEXT, "clone"));

    constexpr int kSharedMemory = CLONE_VM | CLONE_VFORK;
    if ((flags & kSharedMemory) != kSharedMemory || (flags & CLONE_THREAD) != 0)
        return next(fn, stack, flags, arg, parentTid, tls, childTid);
    // The stack given is sized for Qt's few calls before exec; the sanitizer's own work in the child runs on
    // it too. The child has its copy of this one, so the parent may unmap it at once.
    constexpr std::size_t kChildStackBytes = 1 << 20;
    void* own = ::mmap(nullptr, kChildStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (own == MAP_FAILED)
        return -1;
    const int pid = next(fn, static_cast<char*>(own) + kChildStackBytes, flags & ~kSharedMemory, arg, parentTid, tls, childTid);
    ::munmap(own, kChildStackBytes);
    return pid;
}
