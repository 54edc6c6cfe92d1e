// Vectors made by an independent implementation of the link's rules, decoded
// and checked with this program's own cipher, Adler-32, frame and key-file
// code: a wrong built-in key, word order or tail rule cannot pass them.
#include "archive/TBlowfish_cipher_class.h"
#include "archive/THashManager.h"
#include "archive/key_files.h"
#include "link/link_frame.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {
using Bytes = std::vector<std::uint8_t>;

// One line of the vectors file: its kind, the first word, and name=value pairs. A missing field is
// reported as a failure and yields the static empty string, so the loop goes on to the next
// vector.
struct Vector {
    int Line = 0;
    std::string Kind;
    std::map<std::string, std::string> Fields;

    const std::string& operator[](const std::string& name) const {
        static const std::string none;
        auto it = Fields.find(name);
        if (it == Fields.end()) ADD_FAILURE() << "line " << Line << ": no field " << name;
        return it == Fields.end() ? none : it->second;
    }
};

// Hex pairs become bytes; a lone trailing digit is dropped and an empty string gives no bytes.
Bytes FromHex(const std::string& hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Reads the whole file on every call and keeps the lines of one kind. Line numbers count blank and
// # lines too, so `Line` matches the file. For "encode plain=00ff", Kind is "encode" and plain is
// "00ff"; a word without '=' is stored with an empty value. `EXPECT_*` is used because gtest's
// `ASSERT_*` needs a function returning void.
std::vector<Vector> LoadVectors(const std::string& kind) {
    std::ifstream in(BRANTOVEL_TEST_DATA_DIR "/link-vectors.txt");
    EXPECT_TRUE(in) << "cannot read " BRANTOVEL_TEST_DATA_DIR "/link-vectors.txt";
    std::vector<Vector> vectors;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        Vector v;
        v.Line = number;
        words >> v.Kind;
        for (std::string word; words >> word;) {
            const auto eq = word.find('=');
            v.Fields[word.substr(0, eq)] = eq == std::string::npos ? "" : word.substr(eq + 1);
        }
        if (v.Kind == kind) vectors.push_back(std::move(v));
    }
    EXPECT_FALSE(vectors.empty()) << "no " << kind << " vectors";
    return vectors;
}

std::uint16_t U16(const std::uint8_t* p) {
    // Little-endian: bytes 34 12 give 0x1234.
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
// A printer number field: the text up to its NUL, with "_" written for the space.
std::string PrinterField(const std::uint8_t* p) {
    // The printer field occupies frame bytes 0..12; `strnlen` caps the text at 13 characters when
    // no NUL ends it.
    std::string text(reinterpret_cast<const char*>(p), ::strnlen(reinterpret_cast<const char*>(p), 13));
    for (char& c : text)
        if (c == ' ') c = '_';
    return text;
}
} // namespace

TEST(LinkVectors, CipherEncodesAsTheIndependentImplementation) {
    for (const auto& v : LoadVectors("encode")) {
        SCOPED_TRACE("line " + std::to_string(v.Line));
        const Bytes plain = FromHex(v["plain"]), coded = FromHex(v["coded"]);
        Bytes buffer = plain;
        SharedCipher().Execute(blf_encode, buffer.data(), static_cast<std::int32_t>(buffer.size()));
        EXPECT_EQ(buffer, coded);
        TBlowfish_cipher own; // a job's own cipher: the same built-in key
        buffer = plain;
        own.Execute(blf_encode, buffer.data(), static_cast<std::int32_t>(buffer.size()));
        EXPECT_EQ(buffer, coded);
        // Only whole blocks round-trip, because a coded tail of fewer than 8 bytes has lost the
        // rest of its padded block.
        if (plain.size() % 8 == 0) { // whole blocks decode back (a short tail does not)
            own.Execute(blf_decode, buffer.data(), static_cast<std::int32_t>(buffer.size()));
            EXPECT_EQ(buffer, plain);
        }
    }
}

TEST(LinkVectors, Adler32AsTheIndependentImplementation) {
    for (const auto& v : LoadVectors("adler32")) {
        SCOPED_TRACE("line " + std::to_string(v.Line));
        const Bytes data = FromHex(v["data"]);
        // The expected sum is stored as hex text.
        EXPECT_EQ(Adler32(data.data(), data.size()), std::stoul(v["sum"], nullptr, 16));
    }
}

TEST(LinkVectors, RequestFramesDecodeToTheirFields) {
    for (const auto& v : LoadVectors("frame")) {
        SCOPED_TRACE("line " + std::to_string(v.Line) + " " + v["what"]);
        const Bytes wire = FromHex(v["bytes"]);
        // The smallest accepted frame is 6 bytes; longer wire data would overflow the frame copied
        // into.
        ASSERT_GE(wire.size(), 6u);
        ASSERT_LE(wire.size(), kFrameSize);
        TLinkFrame frame{};
        // The frame is zeroed first, so bytes past the wire length read as zero.
        std::memcpy(frame.Bytes(), wire.data(), wire.size());
        const std::uint16_t cmd = FrameCmd(frame), len = FrameLen(frame);
        EXPECT_EQ(frame.Stx, kStx);
        EXPECT_EQ(wire.back(), kEtx);
        EXPECT_EQ(wire.size(), FrameOverhead(cmd) + len);
        EXPECT_TRUE(IsFrameComplete(frame, wire.size()));
        if (FrameOverhead(cmd) == 10) {
            // The checksum covers wire bytes 1 .. 4 + Len; the data are coded.
            EXPECT_EQ(Adler32(wire.data() + 1, 4u + len), U32(wire.data() + ChecksumOffset(len)));
            // The data are decoded in place before the fields are read, since the coded bytes
            // carry them.
            SharedCipher().Execute(blf_decode, frame.Data, len);
        }
        const std::uint8_t* d = frame.Data;
        const std::string& what = v["what"];
        if (what == "get-datetime") {
            EXPECT_EQ(cmd, 1);
            EXPECT_EQ(len, 0);
        } else if (what == "repeat") {
            EXPECT_EQ(cmd, kRepeatRequest);
            EXPECT_EQ(len, 0);
        } else if (what == "select-speed") {
            EXPECT_EQ(cmd, 165);
            ASSERT_EQ(len, 1);
            EXPECT_EQ(d[0], std::stoi(v["index"]));
        } else if (what == "open-disk") {
            EXPECT_EQ(cmd, 2);
            ASSERT_EQ(len, 16);
            EXPECT_EQ(PrinterField(d), v["printer"]);
            EXPECT_EQ(U16(d + 13), std::stoi(v["disk"]));
            EXPECT_EQ(d[15], std::stoi(v["keep"]));
        } else if (what == "open-report") {
            EXPECT_EQ(cmd, 3);
            ASSERT_EQ(len, 32);
            EXPECT_EQ(PrinterField(d), v["printer"]);
            // Open-report layout: printer 0..12, disk 13..14, report number 15..16, year 17..18,
            // month 19, day 20, size 21..24, mode 25.
            EXPECT_EQ(U16(d + 13), std::stoi(v["disk"]));
            EXPECT_EQ(U16(d + 15), std::stoi(v["report"]));
            char date[16];
            // Builds text such as "2012-02-25" so that it compares with the vector's date field.
            std::snprintf(date, sizeof date, "%04u-%02u-%02u", static_cast<unsigned>(U16(d + 17)),
                          static_cast<unsigned>(d[19]), static_cast<unsigned>(d[20]));
            EXPECT_EQ(date, v["date"]);
            EXPECT_EQ(U32(d + 21), std::stoul(v["size"]));
            EXPECT_EQ(d[25], std::stoi(v["mode"]));
        } else if (what == "write-report-block") {
            EXPECT_EQ(cmd, 4);
            const Bytes text = FromHex(v["text"]);
            ASSERT_GE(static_cast<std::size_t>(len), text.size());
            EXPECT_EQ(Bytes(d, d + text.size()), text);
            // The text must be followed by NUL bytes up to Len.
            EXPECT_EQ(Bytes(d + text.size(), d + len), Bytes(len - text.size(), std::uint8_t{0}))
                << "NUL padding";
        } else {
            ADD_FAILURE() << "a frame this test does not know";
        }
    }
}

TEST(LinkVectors, KeyFilesAsTheIndependentImplementation) {
    TempDir dir;
    for (const auto& v : LoadVectors("keyfile")) {
        SCOPED_TRACE("line " + std::to_string(v.Line));
        const Bytes item = FromHex(v["item"]), printerKey = FromHex(v["printer_key"]),
                    file = FromHex(v["file"]);
        ASSERT_EQ(printerKey.size(), 24u);
        ASSERT_EQ(file.size(), kKeyFileSize);
        THashManager sha1;
        // The SHA-1 of the item is both the input to the written file and the digest the read-back
        // file must match.
        const TSha1Digest digest = sha1.HashBytes(item.data(), item.size());

        TKeyBlock key{};
        std::memcpy(key.data(), printerKey.data(), key.size());
        const auto path = dir.path() / "item.skt";
        WriteKeyFile(path, key, EncodeDigest(digest, SharedCipher()));
        std::ifstream in(path, std::ios::binary);
        // The file written by this program must equal the independent one byte for byte.
        EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), file);

        // The independent file, read back, verifies against the item.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        // The temporary stream above is closed at the end of its statement, so the bytes are on
        // disk before they are read back.
        const TKeyFileContents read = ReadKeyFile(path, SharedCipher());
        EXPECT_EQ(Bytes(read.PrinterKey.begin(), read.PrinterKey.end()), printerKey);
        EXPECT_TRUE(VerifyDigest(read, digest));
    }
}
