#pragma once
// A small archive stored by the printer simulator through the real archiver:
// one disk (ABC 12345678, disk 7) with six reports over two days, the root
// report, a label and the disk key. Built once per test program; each test
// gets its own copy to change.
#include "archiver_harness.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

class SimulatedArchive : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (source_) return;
        source_ = std::make_unique<TempDir>();
        ArchiverHarness h;
        SessionOptions o;
        o.Disk = 7;
        o.Reports = 6;
        RunSession(h.Link(), o);
        std::filesystem::copy(h.ArchiveDir(), source_->path() / "archiwum",
                              std::filesystem::copy_options::recursive);
    }

    void SetUp() override {
        std::filesystem::copy(source_->path() / "archiwum", Archive(),
                              std::filesystem::copy_options::recursive);
    }

    std::filesystem::path Archive() const { return copy_.path() / "archiwum"; }
    std::filesystem::path Disk() const { return Archive() / "ABC_12345678.007"; }
    std::filesystem::path Report(unsigned n) const {
        // Four reports a day from 2012-02-25.
        const char* day = n <= 4 ? "25" : "26";
        char name[16];
        std::snprintf(name, sizeof name, "%.4u.txt", n);
        return Disk() / "2012" / "02" / day / name;
    }

    TempDir copy_;
    static inline std::unique_ptr<TempDir> source_;
};
