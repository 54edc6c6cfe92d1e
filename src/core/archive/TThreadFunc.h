#pragma once
// A background job of the archiver: one of five kinds of work, run on its own
// thread against a parameter record whose Result publishes the outcome. The
// record's type chooses the work:
//
//   TthrRemoveDirectoryParams  disk wipe     TthrDiskLabelParams  disk label
//   TthrReportSHA1Params       report key    TthrFileSHA1Params   file verification
//   TthrDiskKeyParams          disk key
//
// Start sets the record's Result to -1 before the thread runs, so a poll that
// arrives at once sees a running job. The job writes its outputs first and its
// final Result last (release); readers load Result first (acquire).
//
// The job object stays alive while its thread runs, also when every owner has
// let go of it; owners may keep the returned handle to ask it to stop and to
// wait for it, so that two jobs never work on one record and shutdown does not
// cut a job off mid-write.
#include "archive/TBlowfish_cipher_class.h"
#include "archive/THashManager.h"
#include "archive/key_records.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class TQor_Params;
struct TJobContext;

class TThreadFunc : public std::enable_shared_from_this<TThreadFunc> {
  public:
    // Starts the job of the record's kind on `record`, which must outlive it.
    static std::shared_ptr<TThreadFunc> Start(TthrRemoveDirectoryParams& record, TQor_Params& aParams);
    static std::shared_ptr<TThreadFunc> Start(TthrDiskLabelParams& record, TQor_Params& aParams);
    static std::shared_ptr<TThreadFunc> Start(TthrReportSHA1Params& record, TQor_Params& aParams);
    static std::shared_ptr<TThreadFunc> Start(TthrFileSHA1Params& record, TQor_Params& aParams);
    static std::shared_ptr<TThreadFunc> Start(TthrDiskKeyParams& record, TQor_Params& aParams);

    ~TThreadFunc();
    TThreadFunc(const TThreadFunc&) = delete;
    TThreadFunc& operator=(const TThreadFunc&) = delete;

    // Asks the job to stop; the disk key job honours it between two reports.
    void Terminate();
    bool Terminated() const { return terminated_.load(std::memory_order_acquire); }

    // Waits until the job's thread has finished its work; false on time-out.
    bool WaitFor(std::chrono::milliseconds timeout = std::chrono::milliseconds::max());
    bool Finished() const;

  private:
    using TWork = std::function<void(TJobContext&)>;
    TThreadFunc(TWork work, TJobResult& result, TQor_Params& aParams);
    // The start behind the typed ones: runs `work` on a thread of its own.
    static std::shared_ptr<TThreadFunc> Launch(TWork work, TJobResult& result, TQor_Params& aParams);
    // Runs the work inside the error guard: any exception ends it with Result 1.
    void Execute();
    void MarkDone();

    TWork fWork;
    TJobResult& fResult; // the record's Result; the record is not owned
    TQor_Params& fParams;
    THashManager fsha1;         // the job's own SHA-1 calculator (file verification)
    TBlowfish_cipher fblowfish; // the job's own cipher with the built-in key
    std::atomic<bool> terminated_{false};
    mutable std::mutex doneMutex_;
    std::condition_variable doneCv_;
    bool done_ = false;
};
