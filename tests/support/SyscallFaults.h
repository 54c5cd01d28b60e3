#pragma once

// Makes chosen system calls fail with a chosen error on the calling thread only, for as long as the
// thread lives: the real code under test meets the failure exactly where the kernel would report it
// (an fsync that says EIO, a rename refused), with no seam in the program. Built on a seccomp filter,
// which a thread can set for itself without privileges; the filter ends with the thread.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <thread>
#include <vector>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace lumivast::test {

#if defined(__x86_64__)
inline constexpr std::uint32_t kThisArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
inline constexpr std::uint32_t kThisArch = AUDIT_ARCH_AARCH64;
#else
#error "the fault injector knows no syscall numbers for this architecture"
#endif

// Runs `body` on a thread of its own on which each of `calls` (syscall numbers, __NR_fsync...) fails
// with `error`. False when the filter could not be set (the kernel has no seccomp).
inline bool withFailingCalls(std::initializer_list<long> calls, int error, const std::function<void()>& body)
{
    std::vector<sock_filter> program{
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kThisArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (long call : calls) {
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, std::uint32_t(call), 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (std::uint32_t(error) & SECCOMP_RET_DATA)));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    bool installed = false;
    std::thread([&] {
        const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
        installed = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
                    && ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
        if (installed)
            body();
    }).join();
    return installed;
}

} // namespace lumivast::test
