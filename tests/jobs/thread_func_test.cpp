// The job thread class: Result -1 before the thread runs, a job that outlives
// its handle, and polls from several threads that read outputs only once the
// Result is final.
#include "job_fixture.h"

#include "archive/archive_names.h"

#include <atomic>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

class ThreadFuncTest : public JobTest {};

TEST_F(ThreadFuncTest, ResultIsRunningAsSoonAsStartReturnsUntilTheJobEnds) {
    WriteKeyedFile(diskDir + "2012/02/25/0001.txt", "report");
    TthrDiskKeyParams record;
    record.DiskDir = diskDir;
    record.FiscalReportStart = record.FiscalReportEnd = 1;
    record.ReportDateStart = record.ReportDateEnd = {2012, 2, 25};
    std::shared_ptr<TThreadFunc> job;
    {
        // The job cannot finish while the shared calculator is held.
        std::lock_guard hold(SharedSHA1Lock());
        job = TThreadFunc::Start(record, params);
        EXPECT_EQ(LoadResult(record), kResultRunning);
        EXPECT_FALSE(job->Finished());
    }
    ASSERT_TRUE(job->WaitFor());
    EXPECT_TRUE(job->Finished());
    EXPECT_EQ(LoadResult(record), kResultDone);
}

TEST_F(ThreadFuncTest, JobOutlivesItsOwnerHandle) {
    WriteKeyedFile(diskDir + "2012/02/25/0001.txt", "report");
    TthrDiskKeyParams record;
    record.DiskDir = diskDir;
    record.FiscalReportStart = record.FiscalReportEnd = 1;
    record.ReportDateStart = record.ReportDateEnd = {2012, 2, 25};
    std::weak_ptr<TThreadFunc> watch;
    {
        std::lock_guard hold(SharedSHA1Lock());
        watch = TThreadFunc::Start(record, params); // the handle is dropped at once
    }
    // The job keeps itself alive until its work is done.
    while (LoadResult(record) < 0)
        std::this_thread::yield();
    EXPECT_EQ(LoadResult(record), kResultDone);
    if (auto job = watch.lock()) job->WaitFor();
}

// Several jobs at once, each on its own record, with pollers that load Result
// and read the outputs only when it is final - as the link's repeat requests do.
TEST_F(ThreadFuncTest, PollersSeeOutputsOnlyWithAFinalResult) {
    fs::create_directories(diskDir);
    for (int n = 1; n <= 6; ++n)
        WriteKeyedFile(diskDir + "2012/02/25/000" + std::to_string(n) + ".txt",
                       "report " + std::to_string(n));
    WriteText(diskDir + "0007.txt", "part file seven");
    params.fCurrentDiskDir = diskDir;
    params.fCurrentReportFile = diskDir + "0007.txt";
    params.fReportSendMode = true;

    std::string expectedDigests;
    for (int n = 1; n <= 6; ++n) {
        const TSha1Digest d = Sha1Of("report " + std::to_string(n));
        expectedDigests.append(d.begin(), d.end());
    }
    const TSha1Digest diskDigest = Sha1Of(expectedDigests);

    for (int round = 0; round < 5; ++round) {
        TthrDiskKeyParams disk;
        disk.DiskDir = diskDir;
        disk.FiscalReportStart = 1;
        disk.FiscalReportEnd = 6;
        disk.ReportDateStart = disk.ReportDateEnd = {2012, 2, 25};
        TthrDiskLabelParams label;
        label.FileName = "ETYKIETA_001.TXT";
        label.Text = "label " + std::to_string(round);
        TthrReportSHA1Params report;
        report.FiscalReport = 7;
        report.ReportDate = {2012, 2, 26};

        auto diskJob = TThreadFunc::Start(disk, params);
        auto labelJob = TThreadFunc::Start(label, params);
        auto reportJob = round == 0 ? TThreadFunc::Start(report, params) : nullptr;

        std::atomic<int> wrong{0};
        std::vector<std::thread> pollers;
        for (int p = 0; p < 3; ++p)
            pollers.emplace_back([&] {
                std::int32_t r;
                while ((r = LoadResult(disk)) < 0)
                    std::this_thread::yield();
                if (r != kResultDone || disk.sha1Key != diskDigest) ++wrong;
                while ((r = LoadResult(label)) < 0)
                    std::this_thread::yield();
                const TSha1Digest d = Sha1Of(label.Text);
                if (r != kResultDone || !std::equal(d.begin(), d.end(), label.sha1Key.begin())) ++wrong;
            });
        for (auto& t : pollers)
            t.join();
        diskJob->WaitFor();
        labelJob->WaitFor();
        if (reportJob) {
            reportJob->WaitFor();
            EXPECT_EQ(LoadResult(report), kResultDone);
            EXPECT_EQ(report.sha1Key, Sha1Of("part file seven"));
        }
        EXPECT_EQ(wrong.load(), 0) << "round " << round;
    }
}

// The printer sends one request after another: the thread of every job in a
// long quick series must run its work and end (each one here is refused at
// once, so threads start and end back to back).
TEST_F(ThreadFuncTest, EveryJobOfALongQuickSeriesRunsAndEnds) {
    for (int n = 0; n < 2000; ++n) {
        TthrRemoveDirectoryParams record{.Directory = "", .CashRegister = kPrinter, .DiskNumber = 7};
        auto job = TThreadFunc::Start(record, params);
        ASSERT_TRUE(job->WaitFor(std::chrono::seconds(10))) << "job " << n << " never ended";
        ASSERT_EQ(LoadResult(record), kResultFailed);
    }
}
