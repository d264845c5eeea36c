/*
 * Opens a file once and takes both its facts and its bytes from that one descriptor. The two
 * public readers share a template, which opens, checks type, owner, the caller's own test and size
 * in that order, and then reads to the end under the same bound. A refusal comes back as a kind
 * for code and a reason for people, which describeFailure() words to follow a file name.
 */
#include "Platform/System/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Platform/System/OwnedDescriptor.h"

namespace tarnhollow::platform::system {

namespace {

// ENOTDIR counts as missing too: a part of the path that should be a folder is something else.
// When links are followed, ELOOP means too many of them and ends as unreadable.
RegularFileFailure openFailure(int error, bool followLinks) {
    if (error == ENOENT || error == ENOTDIR) return {RegularFileFailure::Kind::missing, std::strerror(error)};
    // O_NOFOLLOW on a link gives ELOOP.
    if (error == ELOOP && !followLinks) return {RegularFileFailure::Kind::notRegular, "is a symbolic link"};
    return {RegularFileFailure::Kind::unreadable, std::strerror(error)};
}

RegularFileFailure tooLarge(std::uintmax_t bound) {
    return {RegularFileFailure::Kind::tooLarge, "is larger than " + describeByteCount(bound)};
}

}  // namespace

std::string describeByteCount(std::uintmax_t bytes) {
    constexpr std::uintmax_t kilobyte = 1024, megabyte = 1024 * kilobyte;
    // Zero divides evenly by both units, so the test for more than zero keeps it at "0 bytes".
    // 1536 leaves 512 over a whole kilobyte and stays "1536 bytes".
    if (bytes > 0 && bytes % megabyte == 0) return std::to_string(bytes / megabyte) + " MB";
    if (bytes > 0 && bytes % kilobyte == 0) return std::to_string(bytes / kilobyte) + " KB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

namespace {

// Bytes or text, from one descriptor.
template <class Bytes>
std::expected<Bytes, RegularFileFailure> readInto(const RegularFileRead& read) {
    // Without O_NONBLOCK, opening a pipe for reading waits for a writer.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (!read.followLinks) flags |= O_NOFOLLOW;
    const OwnedDescriptor fd(::open(read.file.c_str(), flags));
    if (fd.get() < 0) return std::unexpected(openFailure(errno, read.followLinks));

    struct stat facts {};
    if (::fstat(fd.get(), &facts) != 0) {
        return std::unexpected(RegularFileFailure{RegularFileFailure::Kind::unreadable, std::strerror(errno)});
    }
    if (!S_ISREG(facts.st_mode)) {
        return std::unexpected(RegularFileFailure{RegularFileFailure::Kind::notRegular, "is not a regular file"});
    }
    if (read.owner && facts.st_uid != *read.owner) {
        return std::unexpected(RegularFileFailure{RegularFileFailure::Kind::otherOwner, "belongs to another user"});
    }
    // Runs after the type and owner checks, so the callback sees the facts of a regular file whose
    // owner was accepted.
    if (read.refuse) {
        if (auto reason = read.refuse(facts)) {
            return std::unexpected(RegularFileFailure{RegularFileFailure::Kind::refused, std::move(*reason)});
        }
    }
    // A size equal to the bound passes. Files under /proc commonly report size 0 whatever they
    // hold, so the loop below has to count for itself.
    if (facts.st_size < 0 || std::uintmax_t(facts.st_size) > read.maximumBytes) {
        return std::unexpected(tooLarge(read.maximumBytes));
    }

    Bytes bytes;
    bytes.reserve(std::size_t(facts.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            return std::unexpected(RegularFileFailure{RegularFileFailure::Kind::unreadable, std::strerror(errno)});
        }
        if (got == 0) break;
        // Tested before the bytes are added: with a bound of 100000, a first full chunk of 65536
        // is kept, and a second would make 131072 and is refused.
        if (bytes.size() + std::size_t(got) > read.maximumBytes) return std::unexpected(tooLarge(read.maximumBytes));
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, RegularFileFailure> readRegularFile(const RegularFileRead& read) {
    return readInto<std::vector<std::uint8_t>>(read);
}

std::expected<std::string, RegularFileFailure> readRegularText(const RegularFileRead& read) {
    return readInto<std::string>(read);
}

std::string describeFailure(const RegularFileFailure& failure) {
    switch (failure.kind) {
        case RegularFileFailure::Kind::missing: return "is missing";
        case RegularFileFailure::Kind::unreadable: return "can't be read (" + failure.reason + ")";
        default: return failure.reason;
    }
}

}  // namespace tarnhollow::platform::system
