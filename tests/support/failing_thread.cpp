// Preloaded into zolt by the tests: with ZOLT_TEST_FAIL_THREAD=main every
// thread the main thread starts fails to start (EAGAIN), as when the process
// is out of threads or memory; with ZOLT_TEST_FAIL_THREAD=other, every thread
// that another thread starts.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    const char* which = std::getenv("ZOLT_TEST_FAIL_THREAD");
    if (which != nullptr) {
        const bool onMain = ::syscall(SYS_gettid) == ::getpid();
        if (std::strcmp(which, onMain ? "main" : "other") == 0) return EAGAIN;
    }
    return real(thread, attr, start, arg);
}
