/*
 * Checks THashManager's SHA-1 digests against published values for files, byte buffers and text.
 * It also covers file sizes around the 65536-byte boundary, text converted to windows-1250 before
 * hashing, failed file reads, and the shared calculator used by several threads under its lock.
 * Digest returns the last digest computed, and a failed HashFile leaves that digest in place.
 */
#include "archive/THashManager.h"

#include "temp_dir.h"
#include "text_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Turns a digest into lower-case hex, two characters per byte, to compare with the published
// strings. buf holds two digits plus the terminating null.
std::string Hex(const TSha1Digest& d) {
    std::string s;
    char buf[3];
    for (auto b : d) {
        std::snprintf(buf, sizeof buf, "%02x", b);
        s += buf;
    }
    return s;
}

struct Sha1Vector {
    std::string input;
    const char* digest;
};

// FIPS 180-1 examples and the digest of empty input.
const Sha1Vector kVectors[] = {
    {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
};

TEST(Sha1, FilesTextsAndBytesGiveThePublishedDigests) {
    TempDir dir;
    THashManager hash;
    // Each vector goes through all four entry points, including a file of one million bytes.
    for (const auto& v : kVectors) {
        const auto file = dir.path() / "data.txt";
        WriteText(file, v.input);
        EXPECT_EQ(Hex(hash.HashFile(file)), v.digest) << v.input.size() << " bytes";
        // Digest repeats what the preceding HashFile returned.
        EXPECT_EQ(Hex(hash.Digest()), v.digest);
        EXPECT_EQ(Hex(hash.HashBytes(v.input.data(), v.input.size())), v.digest);
        EXPECT_EQ(Hex(hash.HashText(v.input)), v.digest);
    }
}

TEST(Sha1, FileDigestIsRightAtEveryChunkBoundary) {
    TempDir dir;
    THashManager hash;
    // Sizes one below, at and one above 65536, then twice 65536 and an uneven size. Each file is
    // compared against hashing the same bytes in memory.
    for (std::size_t size : {65535u, 65536u, 65537u, 2u * 65536u, 200001u}) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 7 + i / 251);
        WriteText(dir.path() / "big.bin", bytes);
        const TSha1Digest fromFile = hash.HashFile(dir.path() / "big.bin");
        EXPECT_EQ(fromFile, hash.HashBytes(bytes.data(), bytes.size())) << size;
    }
}

TEST(Sha1, TextIsHashedAsWindows1250Bytes) {
    THashManager hash;
    const std::string ansi = "Etykieta \xA3\xF3\x64\x9F"; // "Etykieta Łódź" in windows-1250
    const TSha1Digest expected = hash.HashBytes(ansi.data(), ansi.size());
    // HashText converts the text to windows-1250 first, so its digest matches the single-byte
    // encoding and not the UTF-8 bytes.
    EXPECT_EQ(hash.HashText("Etykieta Łódź"), expected);
    const std::string utf8 = "Etykieta Łódź";
    EXPECT_NE(hash.HashBytes(utf8.data(), utf8.size()), expected);
}

TEST(Sha1, MissingOrUnreadableFileIsAnErrorAndKeepsTheLastDigest) {
    TempDir dir;
    THashManager hash;
    const TSha1Digest abc = hash.HashText("abc");
    EXPECT_THROW(hash.HashFile(dir.path() / "missing.txt"), std::system_error);
    EXPECT_THROW(hash.HashFile(dir.path()), std::system_error); // a folder is not a file
    // Neither failed call replaces the digest of "abc".
    EXPECT_EQ(hash.Digest(), abc);
}

TEST(Sha1, SharedCalculatorUnderItsLockGivesEachThreadItsOwnDigest) {
    // SharedSHA1Lock returns the shared calculator's own mutex.
    ASSERT_EQ(&SharedSHA1Lock(), &SharedSHA1().Lock());
    THashManager reference;
    const std::string texts[] = {"one", "two", "three", "four"};
    std::vector<TSha1Digest> expected;
    for (const auto& t : texts)
        expected.push_back(reference.HashText(t));

    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Hashing and reading Digest under one lock keeps another thread's hash from
                // landing in between.
                std::lock_guard<std::mutex> lock(SharedSHA1Lock());
                SharedSHA1().HashText(texts[t]);
                if (SharedSHA1().Digest() != expected[t]) ++wrong[t];
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

} // namespace
