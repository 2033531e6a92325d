#include "core/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace {

// Reads up to count bytes into out at offset; the bytes read, or -1 with
// errno set. A signal does not end the read.
ssize_t ReadSome(int fd, std::uint8_t* out, std::size_t count) {
    for (;;) {
        const ssize_t n = ::read(fd, out, count);
        if (n >= 0 || errno != EINTR) return n;
    }
}

}  // namespace

UserFile ReadUserFile(const std::string& path, std::size_t limit) {
    UserFile file;
    file.path = path;
    // O_NONBLOCK: a pipe named like a tune gives no bytes rather than a wait.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        file.error = errno;
        return file;
    }
    struct stat st {};
    const std::uintmax_t announced =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::uintmax_t>(st.st_size) : 0;
    // One byte past the limit tells a longer file even when it grew after
    // its size was taken.
    const std::size_t wanted = limit == std::numeric_limits<std::size_t>::max() ? limit : limit + 1;
    file.bytes.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(announced, limit)) + 1);
    std::size_t got = 0;
    // Every pass reads at least one byte or ends the loop.
    for (;;) {
        if (got == file.bytes.size()) {
            if (got >= wanted) break;
            file.bytes.resize(std::min(wanted, std::max<std::size_t>(2 * got, 4096)));
        }
        const ssize_t n = ReadSome(fd, file.bytes.data() + got, file.bytes.size() - got);
        if (n < 0 && errno != EAGAIN) file.error = errno;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    file.bytes.resize(std::min(got, limit));
    file.size = got > limit ? std::max<std::uintmax_t>(announced, got) : got;
    if (file.error != 0) file.bytes.clear();
    return file;
}
