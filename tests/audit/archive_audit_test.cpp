// The archive audit over real folders with real key files: a sound archive
// passes, and each kind of damage gives the problem an auditor must see.
#include "archive/archive_audit.h"
#include "archive/key_files.h"

#include "capabilities.h"
#include "temp_dir.h"
#include "text_files.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kDisk = "ABC_12345678.007";
const std::string kDay1 = kDisk + "/2012/02/25/";
const std::string kDay2 = kDisk + "/2012/02/26/";
const std::string kDiskKey = kDisk + "/ABC_12345678_007.skt";

TKeyBlock PrinterKey() {
    TKeyBlock key;
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(0xA0 + i);
    return key;
}

// An archive as the program leaves it: a root report, four stored reports on
// two days, two labels in upper and lower case (their key files in another
// case than the labels), a part file still arriving, and the disk key.
class AuditTest : public ::testing::Test {
  public: // the damage table below works on the archive through these
    TempDir dir;
    THashManager hash;
    TBlowfish_cipher cipher;

    fs::path At(const std::string& relative) const { return dir.path() / relative; }

    void WriteKey(const std::string& keyRelative, const TSha1Digest& digest) {
        WriteKeyFile(At(keyRelative), PrinterKey(), EncodeDigest(digest, cipher));
    }
    void WriteItem(const std::string& relative, const std::string& contents, const std::string& keyRelative) {
        WriteText(At(relative), contents);
        WriteKey(keyRelative, hash.HashFile(At(relative)));
    }
    void WriteReport(const std::string& relative, const std::string& contents) {
        WriteItem(relative, contents, relative.substr(0, relative.size() - 3) + "skt");
    }
    // SHA-1 of the concatenated digests of the reports, in this order.
    void WriteDiskKey(const std::vector<std::string>& reports) {
        std::vector<std::uint8_t> digests;
        for (const auto& r : reports) {
            const auto d = hash.HashFile(At(r));
            digests.insert(digests.end(), d.begin(), d.end());
        }
        WriteKey(kDiskKey, hash.HashBytes(digests.data(), digests.size()));
    }

    void SetUp() override {
        WriteReport("ABC_12345678_0000.txt", "Raport zerowy\r\n");
        WriteReport(kDay1 + "0001.txt", "Raport dobowy 1\r\n");
        WriteReport(kDay1 + "0002.txt", "Raport dobowy 2\r\n");
        WriteReport(kDay1 + "0003.txt", "");
        WriteReport(kDay2 + "0004.txt", "Raport dobowy 4\r\n");
        WriteItem(kDisk + "/ETYKIETA_001.TXT", "Etykieta pierwsza", kDisk + "/etykieta_001.skt");
        WriteItem(kDisk + "/etykieta_002.txt", "Etykieta druga", kDisk + "/ETYKIETA_002.SKT");
        WriteText(At(kDisk + "/0005.txt"), "Raport w drodze");
        WriteDiskKey({kDay1 + "0001.txt", kDay1 + "0002.txt", kDay1 + "0003.txt", kDay2 + "0004.txt"});
    }

    std::vector<std::pair<std::string, std::string>> Problems(const AuditResult& result) const {
        std::vector<std::pair<std::string, std::string>> problems;
        for (const auto& f : result.Findings)
            if (f.Severity == AuditSeverity::Problem)
                problems.emplace_back(f.Kind, f.Path.lexically_relative(dir.path()).generic_string());
        return problems;
    }
};

TEST_F(AuditTest, SoundArchivePassesWithLabelsInEitherCaseAndNotesThePartFile) {
    WriteText(At(".brantovel.lock"), ""); // the archiver's lock is no archive file
    const AuditResult result = AuditArchive(dir.path());
    EXPECT_TRUE(result.Ok()) << FormatSummary(result);
    // root report, four reports, two labels, the disk key; the part file is not an item
    EXPECT_EQ(result.Items, 8u);
    EXPECT_EQ(result.ItemsOk, 8u);
    ASSERT_EQ(result.Findings.size(), 1u);
    EXPECT_EQ(result.Findings[0].Kind, "PART");
    EXPECT_EQ(result.Findings[0].Path, At(kDisk + "/0005.txt"));
    EXPECT_EQ(FormatSummary(result), "verified 8 items: 8 ok, 0 problems, 1 note");
}

struct Damage {
    const char* name;
    std::function<void(AuditTest&)> apply;
    std::vector<std::pair<std::string, std::string>> problems; // kind, path below the archive
};

class AuditDamageTest : public AuditTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(AuditDamageTest, ReportsExactlyTheDamage) {
    GetParam().apply(*this);
    const AuditResult result = AuditArchive(dir.path());
    EXPECT_FALSE(result.Ok());
    EXPECT_EQ(Problems(result), GetParam().problems);
    EXPECT_EQ(result.ItemsOk + result.Count(AuditSeverity::Problem), result.Items);
}

void FlipFirstByte(const fs::path& path) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    char c = 0;
    f.get(c);
    f.seekp(0);
    f.put(static_cast<char>(c ^ 0x01));
}

INSTANTIATE_TEST_SUITE_P(
    Archive, AuditDamageTest,
    ::testing::Values(
        // A changed report breaks its own key and the disk key over it.
        Damage{"TamperedReport",
               [](AuditTest& t) { FlipFirstByte(t.At(kDay1 + "0002.txt")); },
               {{"MISMATCH", kDay1 + "0002.txt"}, {"MISMATCH", kDiskKey}}},
        // Changed and keyed again: only the disk key still knows.
        Damage{"ReportRekeyed",
               [](AuditTest& t) { t.WriteReport(kDay2 + "0004.txt", "Raport dobowy 4 poprawiony\r\n"); },
               {{"MISMATCH", kDiskKey}}},
        Damage{"ShortKeyFile",
               [](AuditTest& t) { fs::resize_file(t.At(kDay1 + "0003.skt"), 30); },
               {{"SHORT_KEY", kDay1 + "0003.skt"}}},
        Damage{"LongKeyFile",
               [](AuditTest& t) { fs::resize_file(t.At("ABC_12345678_0000.skt"), 49); },
               {{"LONG_KEY", "ABC_12345678_0000.skt"}}},
        Damage{"MissingReportKey",
               [](AuditTest& t) { fs::remove(t.At(kDay1 + "0001.skt")); },
               {{"NO_KEY", kDay1 + "0001.txt"}}},
        Damage{"MissingLabelKey",
               [](AuditTest& t) { fs::remove(t.At(kDisk + "/ETYKIETA_002.SKT")); },
               {{"NO_KEY", kDisk + "/etykieta_002.txt"}}},
        Damage{"MissingLabel",
               [](AuditTest& t) { fs::remove(t.At(kDisk + "/ETYKIETA_001.TXT")); },
               {{"NO_ITEM", kDisk + "/etykieta_001.skt"}}},
        Damage{"MissingRootReport",
               [](AuditTest& t) { fs::remove(t.At("ABC_12345678_0000.txt")); },
               {{"NO_ITEM", "ABC_12345678_0000.skt"}}},
        // A report gone from the middle leaves a gap: the disk key cannot be checked.
        Damage{"MissingReport",
               [](AuditTest& t) { fs::remove(t.At(kDay1 + "0002.txt")); },
               {{"NO_ITEM", kDay1 + "0002.skt"}, {"INCOMPLETE", kDiskKey}}},
        // Report and key both gone from the end: the range shrinks and the disk key no longer fits.
        Damage{"LastReportRemovedWithKey",
               [](AuditTest& t) {
                   fs::remove(t.At(kDay2 + "0004.txt"));
                   fs::remove(t.At(kDay2 + "0004.skt"));
               },
               {{"MISMATCH", kDiskKey}}},
        Damage{"ShortDiskKey",
               [](AuditTest& t) { fs::resize_file(t.At(kDiskKey), 47); },
               {{"SHORT_KEY", kDiskKey}}},
        // 9999.txt is transient, but a key beside it must still fit.
        // Every disk folder is checked, also one whose name begins with a dot
        // (the printer number "..  12345678" passes the number check).
        Damage{"DotNamedDiskFolder",
               [](AuditTest& t) {
                   WriteText(t.At(".. _12345678.001/2012/02/25/0001.txt"), "changed");
                   t.WriteKey(".. _12345678.001/2012/02/25/0001.skt", t.hash.HashBytes("x", 1));
               },
               {{"MISMATCH", ".. _12345678.001/2012/02/25/0001.txt"}}},
        // What a copy cut off by a crash or a power cut left beside its place.
        Damage{"CopyLeftover",
               [](AuditTest& t) { WriteText(t.At(".brantovel-copy-" + kDisk + ".0a/0001.txt"), "half"); },
               {{"LEFTOVER", ".brantovel-copy-" + kDisk + ".0a"}}},
        Damage{"Report9999WithWrongKey",
               [](AuditTest& t) {
                   WriteText(t.At(kDisk + "/9999.txt"), "Raport 9999");
                   t.WriteKey(kDisk + "/9999.skt", t.hash.HashBytes("x", 1));
               },
               {{"MISMATCH", kDisk + "/9999.txt"}}}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// Links and special files are reported, never followed nor opened (a link to
// /dev/zero would be read without end, a FIFO would wait for a writer).
TEST_F(AuditTest, LinksAndSpecialFilesAreReportedNeverFollowed) {
    fs::create_directory_symlink("/", At(kDisk + "/2024"));
    fs::create_symlink("/dev/zero", At(kDay1 + "0006.txt"));
    fs::rename(At(kDay1 + "0001.skt"), At("elsewhere.skt"));
    fs::create_symlink(At("elsewhere.skt"), At(kDay1 + "0001.skt"));
    ASSERT_EQ(::mkfifo(At(kDay2 + "0007.txt").c_str(), 0600), 0);
    const AuditResult result = AuditArchive(dir.path());
    const std::vector<std::pair<std::string, std::string>> expected = {{"NOT_REGULAR", kDisk + "/2024"},
                                                                       {"NOT_REGULAR", kDay1 + "0001.skt"},
                                                                       {"NOT_REGULAR", kDay1 + "0006.txt"},
                                                                       {"NO_KEY", kDay1 + "0001.txt"},
                                                                       {"NOT_REGULAR", kDay2 + "0007.txt"}};
    EXPECT_EQ(Problems(result), expected);
    EXPECT_EQ(result.ItemsOk + result.Count(AuditSeverity::Problem), result.Items);
}
#endif

TEST_F(AuditTest, TransientAndForeignFilesAreNotesOnly) {
    WriteText(At(kDisk + "/9999.txt"), "Raport 9999");
    WriteText(At(kDisk + "/notatki.doc"), "?");
    WriteText(At(kDay1 + "kopia.bak"), "?");
    // Temporary files of key file writes a crash cut off: not archive files at all.
    WriteText(At(kDay1 + "0001.skt.0123456789abcdef7.tmp"), "?");
    WriteText(At(kDisk + "/ETYKIETA_001.skt.0123456789abcdef8.tmp"), "?");
    fs::create_directories(At(kDisk + "/2012/13"));
    fs::create_directories(At("inne"));
    const AuditResult result = AuditArchive(dir.path());
    EXPECT_TRUE(result.Ok());
    std::vector<std::string> notes;
    for (const auto& f : result.Findings)
        notes.push_back(f.Kind + " " + f.Path.lexically_relative(dir.path()).generic_string());
    std::sort(notes.begin(), notes.end());
    std::vector<std::string> expected{"PART " + kDisk + "/0005.txt",    "PART " + kDisk + "/9999.txt",
                                      "UNKNOWN " + kDisk + "/2012/13",  "UNKNOWN " + kDisk + "/notatki.doc",
                                      "UNKNOWN " + kDay1 + "kopia.bak", "UNKNOWN inne"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(notes, expected);
}

TEST_F(AuditTest, OpenDiskWithoutDiskKeyIsNotAProblem) {
    fs::remove(At(kDiskKey));
    const AuditResult result = AuditArchive(dir.path());
    EXPECT_TRUE(result.Ok());
    EXPECT_EQ(result.Items, 7u);
    EXPECT_EQ(result.Count(AuditSeverity::Note), 2u); // the part file and the missing disk key
}

TEST_F(AuditTest, DiskKeyOfAnEmptyDiskIsTheDigestOfNothing) {
    fs::remove_all(At(kDisk + "/2012"));
    WriteDiskKey({});
    EXPECT_TRUE(AuditArchive(dir.path()).Ok());
}

TEST_F(AuditTest, DiskKeyRangeStartsAtTheLowestStoredReport) {
    // A later disk of the same printer continues the numbering.
    const std::string disk = "ABC_12345678.008";
    const std::string day = disk + "/2012/03/01/";
    WriteReport(day + "0101.txt", "a");
    WriteReport(day + "0102.txt", "b");
    std::vector<std::uint8_t> digests;
    for (const char* n : {"0101.txt", "0102.txt"}) {
        const auto d = hash.HashFile(At(day + n));
        digests.insert(digests.end(), d.begin(), d.end());
    }
    WriteKey(disk + "/ABC_12345678_008.skt", hash.HashBytes(digests.data(), digests.size()));
    const AuditResult result = AuditArchive(dir.path());
    EXPECT_TRUE(result.Ok()) << FormatSummary(result);
    EXPECT_EQ(result.Items, 11u);
}

TEST_F(AuditTest, DuplicateReportNumberWarnsAndTheDiskKeyTakesTheEarlierOne) {
    WriteReport(kDisk + "/2012/03/01/0002.txt", "Raport dobowy 2 jeszcze raz\r\n");
    const AuditResult result = AuditArchive(dir.path());
    EXPECT_TRUE(result.Ok()) << FormatSummary(result);
    ASSERT_EQ(result.Count(AuditSeverity::Warning), 1u);
}

TEST_F(AuditTest, UnreadableFolderIsAProblemNotAnEmptyFolder) {
    fs::permissions(At(kDisk + "/2012/02"), fs::perms::all, fs::perm_options::remove);
    std::error_code ec;
    fs::directory_iterator probe(At(kDisk + "/2012/02"), ec);
    if (!ec) GTEST_SKIP() << "permissions do not bind this user";
    const AuditResult result = AuditArchive(dir.path());
    fs::permissions(At(kDisk + "/2012/02"), fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(Problems(result), (std::vector<std::pair<std::string, std::string>>{
                                    {"ERROR", kDisk + "/2012/02"}, {"INCOMPLETE", kDiskKey}}));
}

TEST(AuditArchiveTest, MissingFolderIsRefused) {
    TempDir dir;
    EXPECT_THROW(AuditArchive(dir.path() / "brak"), std::invalid_argument);
}

// The real command line program over the same archive: exit status 0, 1, 2.
struct CliRun {
    int status = -1;
    std::string output;
};

CliRun RunCli(const std::string& arguments) {
    const std::string command = std::string(BRANTOVEL_BINARY_DIR "/brantovel-cli ") + arguments + " 2>&1";
    CliRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        run.output.append(buffer, got);
    const int raw = pclose(pipe);
    run.status = raw >= 0 && (raw & 0x7f) == 0 ? (raw >> 8) & 0xff : -1; // the exit code of a normal end
    return run;
}

TEST_F(AuditTest, CommandLineExitStatusTellsTheOutcome) {
    if (!HasPosixShell()) GTEST_SKIP() << "needs a POSIX shell to run the program";
    const std::string folder = "'" + dir.path().string() + "'";

    CliRun good = RunCli("verify " + folder);
    EXPECT_EQ(good.status, 0) << good.output;
    EXPECT_NE(good.output.find("PART: "), std::string::npos);
    EXPECT_NE(good.output.find("verified 8 items: 8 ok, 0 problems"), std::string::npos);

    FlipFirstByte(At(kDay2 + "0004.txt"));
    CliRun bad = RunCli("verify --quiet " + folder);
    EXPECT_EQ(bad.status, 1) << bad.output;
    EXPECT_EQ(bad.output, "MISMATCH: " + At(kDay2 + "0004.txt").string() +
                              ": digest differs from its key file\n" + "MISMATCH: " + At(kDiskKey).string() +
                              ": disk digest of reports 0001..0004 differs from the disk key file\n" +
                              "verified 8 items: 6 ok, 2 problems, 1 note\n");

    EXPECT_EQ(RunCli("verify '" + (dir.path() / "brak").string() + "'").status, 2);
    EXPECT_EQ(RunCli("verify").status, 2);
}

} // namespace
