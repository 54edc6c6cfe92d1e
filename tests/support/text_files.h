#pragma once
// The files of the tests' archives, cards and settings, written and read whole
// and byte for byte (no line-end translation on any system).
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Writes `bytes` to `path`, replacing the file and creating the folders above it.
void WriteText(const std::filesystem::path& path, std::string_view bytes);
void WriteBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The whole content of `path`; empty when it cannot be read.
std::string ReadText(const std::filesystem::path& path);
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
