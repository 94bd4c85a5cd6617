// Preloaded into a station's process by the fault trials (LD_PRELOAD): the file system under the
// station's database turns read-only while the station runs, as ext4 does after an error when mounted
// with errors=remount-ro, and writable again later. While the file named by KAPRO_READONLY_SWITCH
// exists, every write, sync, truncation, removal and opening for writing of a file whose path starts
// with KAPRO_READONLY_FILES fails with EROFS, as the kernel's own calls do on such a file system; the
// library above (SQLite) takes the failure as it would from the kernel. Everything else passes through.
// These are the calls SQLite's file layer makes; mapped pages (its shared-memory index) are written in
// memory, as on a real file system turned read-only.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const char* setting(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

bool readOnlyNow() {
    static const char* const flag = setting("KAPRO_READONLY_SWITCH");
    return flag && access(flag, F_OK) == 0;
}

bool onReadOnlyFiles(const char* path) {
    static const char* const prefix = setting("KAPRO_READONLY_FILES");
    return prefix && path && std::strncmp(path, prefix, std::strlen(prefix)) == 0;
}

bool onReadOnlyFiles(int fd) {
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return false;
    path[n] = '\0';
    return onReadOnlyFiles(path);
}

// Whether the call is refused; errno is EROFS when it is and as it was when it is not.
template <typename Target> bool refused(Target target) {
    const int saved = errno;
    const bool refuse = readOnlyNow() && onReadOnlyFiles(target);
    errno = refuse ? EROFS : saved;
    return refuse;
}

template <typename Function> Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    return refused(fd) ? -1 : real(fd, data, size);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    static const auto real = next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    return refused(fd) ? -1 : real(fd, data, size, offset);
}

int ftruncate64(int fd, off64_t length) {
    static const auto real = next<int (*)(int, off64_t)>("ftruncate64");
    return refused(fd) ? -1 : real(fd, length);
}

int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    return refused(fd) ? -1 : real(fd);
}

int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    return refused(fd) ? -1 : real(fd);
}

int unlink(const char* path) {
    static const auto real = next<int (*)(const char*)>("unlink");
    return refused(path) ? -1 : real(path);
}

int open64(const char* path, int flags, ...) {
    static const auto real = next<int (*)(const char*, int, ...)>("open64");
    mode_t mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    if ((flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) && refused(path))
        return -1;
    return real(path, flags, mode);
}

} // extern "C"
