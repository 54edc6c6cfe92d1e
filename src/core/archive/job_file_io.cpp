#include "archive/job_file_io.h"

#include "archive/case_insensitive_path.h"
#include "platform/file_sync.h"

namespace fs = std::filesystem;

fs::path WriteDataFile(std::string_view path, std::string_view bytes) {
    const fs::path real = ResolvePath(path);
    ReplaceFileAtomically(real, bytes); // a crash leaves the old label or the whole new one
    return real;
}

void FlushFileAndFolder(const fs::path& path) {
    FlushFile(path);
    FlushFolder(path.parent_path());
}
