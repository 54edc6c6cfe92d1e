#include "archive/job_file_io.h"

#include "archive/case_insensitive_path.h"
#include "platform/file_sync.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;

namespace {
struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

[[noreturn]] void ThrowFileError(const fs::path& path, const char* what) {
    const int code = errno != 0 ? errno : EIO;
    throw std::system_error(code, std::generic_category(), std::string(what) + " " + path.string());
}
} // namespace

fs::path WriteDataFile(std::string_view path, std::string_view bytes) {
    const fs::path real = ResolvePath(path);
    errno = 0;
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(real.c_str(), "wb"));
    if (!file) ThrowFileError(real, "cannot create");
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
        std::fflush(file.get()) != 0)
        ThrowFileError(real, "cannot write");
    errno = 0;
    if (std::fclose(file.release()) != 0) ThrowFileError(real, "cannot close");
    FlushFileAndFolder(real);
    return real;
}

void FlushFileAndFolder(const fs::path& path) {
    FlushFile(path);
    FlushFolder(path.parent_path());
}
