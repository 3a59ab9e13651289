// Whole-file reads and atomic writes.
#include "tt/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <atomic>

namespace tt {

// Saves a file so that readers of the path see the old content or the new, and loads a file up to
// a size limit. A save writes a uniquely named temporary file beside the target, flushes it,
// closes it and renames it over the target, and that order is what keeps a half-written file from
// taking the target's name. Both directions report failure by returning false with a message in
// error. The folder test follows symbolic links, since it uses stat.
bool isFolder(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {

std::atomic<unsigned> gTemporarySerial{0};

// A name no other writer uses: this process, a serial and the clock. Two copies
// of the game saving at once never share a temporary file.
std::string temporaryName(const std::string& path, unsigned attempt) {
    size_t slash = path.find_last_of('/');
    // The folder keeps its slash, so the temporary file lands beside the target: rename cannot
    // cross file systems. With process 812, serial 0, 0x3ab nanoseconds and attempt 0,
    // "save/a.json" becomes "save/.a.json.812.0.3ab0.tmp".
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    char unique[80];
    std::snprintf(unique, sizeof unique, ".%ld.%u.%lx%u", static_cast<long>(::getpid()),
                  gTemporarySerial.fetch_add(1), static_cast<unsigned long>(now.tv_nsec), attempt);
    return folder + "." + name + unique + ".tmp";
}

std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // For "/a" the part before the slash is empty, so the root folder is named explicitly.
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
    std::string temporary;
    int fd = -1;
    // O_EXCL with O_NOFOLLOW: an existing name, a planted link included, is never opened.
    for (unsigned attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = temporaryName(path, attempt);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // Only a taken name is worth another attempt; a missing folder or denied permission would
        // fail the same way again.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        error = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    // The message is built before close and unlink, because either may overwrite errno.
    auto fail = [&](const char* what) {
        error = std::string("cannot ") + what + " " + temporary + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    };
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return fail("check");
    size_t written = 0;
    while (written < bytes.size()) {
        // write may accept fewer bytes than asked, so each round resumes at the first unwritten
        // byte.
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("write");
        }
        written += static_cast<size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (::fsync(fd) != 0) return fail("flush");
    int closing = fd;
    // Cleared before closing so that fail() does not close the same descriptor a second time.
    fd = -1;
    if (::close(closing) != 0) return fail("close");
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot rename " + temporary + " to " + path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable.
    int dirFd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: the new file is already in place, so a folder that cannot be opened or flushed
    // does not turn the save into a failure.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool readSmallRegularFile(const std::string& path, size_t limit, std::string& bytes,
                          std::string& error) {
    bytes.clear();
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat info;
    // Asks the open descriptor, not the path, so the checks apply to the very file that is read
    // even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? "a folder, not a file" : "not a regular file";
        ::close(fd);
        return false;
    }
    if (static_cast<unsigned long long>(info.st_size) > limit) {
        error = "larger than " + std::to_string(limit) + " bytes";
        ::close(fd);
        return false;
    }
    // The size may change while reading: never read more than the limit.
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) break;
            error = std::strerror(errno);
            ::close(fd);
            bytes.clear();
            return false;
        }
        if (n == 0) break;
        // Tested before appending: with a limit of 100 and 90 bytes held, a read of 10 is kept and
        // a read of 11 fails with bytes emptied.
        if (bytes.size() + static_cast<size_t>(n) > limit) {
            error = "larger than " + std::to_string(limit) + " bytes";
            ::close(fd);
            bytes.clear();
            return false;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

}  // namespace tt
