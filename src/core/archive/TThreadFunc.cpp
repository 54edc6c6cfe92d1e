#include "archive/TThreadFunc.h"

#include "archive/job_steps.h"
#include "archive/key_records.h"

#include <system_error>
#include <thread>
#include <type_traits>

namespace {

// Every record begins with its Result; for a job number outside 1..5 the
// record's type is unknown, and only that first field is touched. Standard
// layout makes the record and its first member pointer-interconvertible.
static_assert(std::is_standard_layout_v<TthrRemoveDirectoryParams>);
static_assert(std::is_standard_layout_v<TthrDiskLabelParams>);
static_assert(std::is_standard_layout_v<TthrReportSHA1Params>);
static_assert(std::is_standard_layout_v<TthrFileSHA1Params>);
static_assert(std::is_standard_layout_v<TthrDiskKeyParams>);

TJobResult& ResultOf(void* record) {
    return *static_cast<TJobResult*>(record);
}

} // namespace

std::shared_ptr<TThreadFunc> TThreadFunc::Start(std::int32_t aCommand, void* aCmdParams,
                                                TQor_Params& aParams) {
    std::shared_ptr<TThreadFunc> job(new TThreadFunc(aCommand, aCmdParams, aParams));
    // The thread holds its own reference: the job lives until its work is
    // done even when every owner has let go of it.
    try {
        std::thread([self = job->shared_from_this()] {
            self->Execute();
            self->MarkDone();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the job cannot run, and a poll must not see it
        // running for ever.
        ResultOf(aCmdParams).store(kResultFailed, std::memory_order_release);
        job->MarkDone();
    }
    return job;
}

TThreadFunc::TThreadFunc(std::int32_t aCommand, void* aCmdParams, TQor_Params& aParams)
    : fCommand(aCommand), fCmdParams(aCmdParams), fParams(aParams) {
    // Before the thread runs, so that a poll arriving at once sees a running job.
    ResultOf(fCmdParams).store(kResultRunning, std::memory_order_release);
}

TThreadFunc::~TThreadFunc() = default;

void TThreadFunc::Terminate() {
    terminated_.store(true, std::memory_order_release);
}

bool TThreadFunc::WaitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(doneMutex_);
    if (timeout == std::chrono::milliseconds::max()) {
        doneCv_.wait(lock, [this] { return done_; });
        return true;
    }
    return doneCv_.wait_for(lock, timeout, [this] { return done_; });
}

bool TThreadFunc::Finished() const {
    std::lock_guard lock(doneMutex_);
    return done_;
}

void TThreadFunc::MarkDone() {
    std::lock_guard lock(doneMutex_);
    done_ = true;
    doneCv_.notify_all();
}

void TThreadFunc::Execute() {
    TJobResult& result = ResultOf(fCmdParams);
    if (fCommand < 1 || fCommand > 5) {
        if (result.load(std::memory_order_acquire) < 0)
            result.store(kResultUnknownJob, std::memory_order_release);
        return;
    }
    try {
        RunJob();
    } catch (...) {
        // Whatever failed - a file, a folder, memory - the printer learns it
        // from the record; the outputs written so far stay as they are.
        result.store(kResultFailed, std::memory_order_release);
    }
}

void TThreadFunc::RunJob() {
    TJobContext context{fParams, fsha1, fblowfish, [this] { return Terminated(); }};
    switch (fCommand) {
    case 1:
        RunDiskWipeJob(*static_cast<TthrRemoveDirectoryParams*>(fCmdParams), context);
        break;
    case 2:
        RunDiskLabelJob(*static_cast<TthrDiskLabelParams*>(fCmdParams), context);
        break;
    case 3:
        RunReportKeyJob(*static_cast<TthrReportSHA1Params*>(fCmdParams), context);
        break;
    case 4:
        RunFileVerifyJob(*static_cast<TthrFileSHA1Params*>(fCmdParams), context);
        break;
    case 5:
        RunDiskKeyJob(*static_cast<TthrDiskKeyParams*>(fCmdParams), context);
        break;
    default:
        break;
    }
}
