// A user's file read once for one action. Every step of the action (the
// kind of input, the size and header checks before any dialog, the reading,
// a copy of it) takes these bytes, so a file that changes while the action
// runs cannot pass one check and fail the next, and it is opened once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct UserFile {
    std::string path;
    std::vector<std::uint8_t> bytes;  // the file's first bytes, at most the limit read
    std::uintmax_t size = 0;          // the file's size; more than bytes when it passed the limit
    int error = 0;                    // the errno of an open or read that failed; 0 when read

    bool Opened() const { return error == 0; }
    bool Whole() const { return error == 0 && bytes.size() == size; }
    // The first bytes, at most count of them.
    std::span<const std::uint8_t> Head(std::size_t count) const {
        return std::span<const std::uint8_t>(bytes).first(std::min(count, bytes.size()));
    }
};

// Reads the file at path once: at most limit bytes of it. A file longer than
// the limit keeps its size, so that it can be refused as too large. A pipe
// or device is never waited on.
UserFile ReadUserFile(const std::string& path, std::size_t limit);
