#include "archive/TThreadFunc.h"

#include "archive/job_steps.h"
#include "archive/key_records.h"
#include "platform/system_thread.h"

#include <system_error>

std::shared_ptr<TThreadFunc> TThreadFunc::Start(TthrRemoveDirectoryParams& record, TQor_Params& aParams) {
    return Launch([&record](TJobContext& c) { RunDiskWipeJob(record, c); }, record.Result, aParams);
}
std::shared_ptr<TThreadFunc> TThreadFunc::Start(TthrDiskLabelParams& record, TQor_Params& aParams) {
    return Launch([&record](TJobContext& c) { RunDiskLabelJob(record, c); }, record.Result, aParams);
}
std::shared_ptr<TThreadFunc> TThreadFunc::Start(TthrReportSHA1Params& record, TQor_Params& aParams) {
    return Launch([&record](TJobContext& c) { RunReportKeyJob(record, c); }, record.Result, aParams);
}
std::shared_ptr<TThreadFunc> TThreadFunc::Start(TthrFileSHA1Params& record, TQor_Params& aParams) {
    return Launch([&record](TJobContext& c) { RunFileVerifyJob(record, c); }, record.Result, aParams);
}
std::shared_ptr<TThreadFunc> TThreadFunc::Start(TthrDiskKeyParams& record, TQor_Params& aParams) {
    return Launch([&record](TJobContext& c) { RunDiskKeyJob(record, c); }, record.Result, aParams);
}

std::shared_ptr<TThreadFunc> TThreadFunc::Launch(TWork work, TJobResult& result, TQor_Params& aParams) {
    std::shared_ptr<TThreadFunc> job(new TThreadFunc(std::move(work), result, aParams));
    // The thread holds its own reference: the job lives until its work is
    // done even when every owner has let go of it.
    try {
        StartDetachedThread([self = job->shared_from_this()] {
            self->Execute();
            self->MarkDone();
        });
    } catch (const std::system_error&) {
        // No thread to be had: the job cannot run, and a poll must not see it
        // running for ever.
        result.store(kResultFailed, std::memory_order_release);
        job->MarkDone();
    }
    return job;
}

TThreadFunc::TThreadFunc(TWork work, TJobResult& result, TQor_Params& aParams)
    : fWork(std::move(work)), fResult(result), fParams(aParams) {
    // Before the thread runs, so that a poll arriving at once sees a running job.
    fResult.store(kResultRunning, std::memory_order_release);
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
    try {
        TJobContext context{fParams, fsha1, fblowfish, [this] { return Terminated(); }};
        fWork(context);
    } catch (...) {
        // Whatever failed - a file, a folder, memory - the printer learns it
        // from the record; the outputs written so far stay as they are.
        fResult.store(kResultFailed, std::memory_order_release);
    }
}
