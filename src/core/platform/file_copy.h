#pragma once
// Copying one regular file's bytes, as fast as the system allows.
#include <cstdint>
#include <string>

// Copies the regular file `from` to `to`, which is created or replaced, with
// the permission bits of `from`: the bytes it holds when it is opened. Neither
// is opened through a symbolic link as the last part of its path; anything
// but a regular file as `from` is refused. The
// kernel copies in place where it can (no round trip of the bytes through
// this process). Returns the bytes copied; throws std::system_error on failure.
std::uint64_t CopyRegularFile(const std::string& from, const std::string& to);
