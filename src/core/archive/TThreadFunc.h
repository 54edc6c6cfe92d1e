#pragma once
// A background job of the archiver: one of five kinds of work, run on its own
// thread against a parameter record whose Result publishes the outcome.
//
//   1 disk wipe (TthrRemoveDirectoryParams)   2 disk label (TthrDiskLabelParams)
//   3 report key (TthrReportSHA1Params)       4 file verification (TthrFileSHA1Params)
//   5 disk key (TthrDiskKeyParams)
//
// Start sets the record's Result to -1 before the thread runs, so a poll that
// arrives at once sees a running job. The job writes its outputs first and its
// final Result last (release); readers load Result first (acquire).
//
// The job object stays alive while its thread runs, also when every owner has
// let go of it; owners may keep the returned handle to ask it to stop and to
// wait for it, so that two jobs never work on one record and shutdown does not
// cut a job off mid-write.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "archive/TBlowfish_cipher_class.h"
#include "archive/THashManager.h"

class TQor_Params;

class TThreadFunc : public std::enable_shared_from_this<TThreadFunc> {
  public:
    // Starts job `aCommand` (1..5) on `aCmdParams`, a pointer to the record of that
    // kind. A job number outside 1..5 ends with Result 9999 (when Result was below 0).
    static std::shared_ptr<TThreadFunc> Start(std::int32_t aCommand, void* aCmdParams, TQor_Params& aParams);

    ~TThreadFunc();
    TThreadFunc(const TThreadFunc&) = delete;
    TThreadFunc& operator=(const TThreadFunc&) = delete;

    // Asks the job to stop; the disk key job honours it between two reports.
    void Terminate();
    bool Terminated() const { return terminated_.load(std::memory_order_acquire); }

    // Waits until the job's thread has finished its work; false on time-out.
    bool WaitFor(std::chrono::milliseconds timeout = std::chrono::milliseconds::max());
    bool Finished() const;

    std::int32_t Command() const { return fCommand; }

  private:
    TThreadFunc(std::int32_t aCommand, void* aCmdParams, TQor_Params& aParams);
    void Execute();

    // Runs the job of fCommand inside the error guard: any exception ends it with Result 1.
    void RunJob();
    void MarkDone();

    std::int32_t fCommand;
    void* fCmdParams; // the record; not owned
    TQor_Params& fParams;
    THashManager fsha1;         // the job's own SHA-1 calculator (file verification)
    TBlowfish_cipher fblowfish; // the job's own cipher with the built-in key
    std::atomic<bool> terminated_{false};
    mutable std::mutex doneMutex_;
    std::condition_variable doneCv_;
    bool done_ = false;
};
