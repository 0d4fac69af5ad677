#pragma once

// A full disk as the process sees it: while one of these lives, no file of
// the process can grow past `bytes` (the write fails with EFBIG, the signal
// it would raise is ignored). Works for root too, unlike permissions.

#include <csignal>
#include <sys/resource.h>

class LimiteEscritura {
public:
    explicit LimiteEscritura(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &antes_);
        senal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit r = antes_;
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~LimiteEscritura()
    {
        setrlimit(RLIMIT_FSIZE, &antes_);
        std::signal(SIGXFSZ, senal_);
    }
    LimiteEscritura(const LimiteEscritura&) = delete;
    LimiteEscritura& operator=(const LimiteEscritura&) = delete;

private:
    rlimit antes_{};
    void (*senal_)(int) = nullptr;
};
