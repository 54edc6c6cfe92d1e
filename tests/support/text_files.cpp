/*
 * Writes and reads whole files in binary mode; the byte versions only reinterpret or copy into the
 * text versions.
 */
#include "text_files.h"

#include <fstream>
#include <iterator>

void WriteText(const std::filesystem::path& path, std::string_view bytes) {
    // Making the parent folders first lets a test write a deep path like 2012/02/25/0025.txt in
    // one call.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    WriteText(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    const std::string bytes = ReadText(path);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}
