// Runs a program as in a container whose system-call filter answers statx
// with EPERM (older container profiles do): "quiveral_sin_statx PROGRAM
// [ARGUMENTS...]" installs that filter and then becomes the program, which
// keeps the filter (and its children too). Exit code 125 when the filter
// could not be installed or the program not started.
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__x86_64__)
constexpr unsigned kArquitectura = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArquitectura = AUDIT_ARCH_AARCH64;
#else
#error "the statx filter knows no audit architecture for this machine"
#endif

int main(int argc, char** argv)
{
    if (argc < 2)
        return 125;
    sock_filter filtro[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArquitectura, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_statx, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog programa{static_cast<unsigned short>(sizeof filtro / sizeof filtro[0]), filtro};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &programa) != 0) {
        std::perror("quiveral_sin_statx: filter");
        return 125;
    }
    ::execv(argv[1], argv + 1);
    std::perror("quiveral_sin_statx: exec");
    return 125;
}
