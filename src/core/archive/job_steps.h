#pragma once
// The five background jobs as plain functions over their records, run by
// TThreadFunc on the job's thread. Each writes its outputs first and its final
// Result last; an exception leaves the record to the caller's error guard,
// which publishes Result 1.
#include "archive/TBlowfish_cipher_class.h"
#include "archive/THashManager.h"
#include "archive/key_records.h"

#include <functional>

class TQor_Params;

struct TJobContext {
    TQor_Params& Params;                 // read and written under Params.SettingsLock
    THashManager& OwnSha1;               // the job's own calculator
    const TBlowfish_cipher& OwnCipher;   // the job's own cipher
    std::function<bool()> StopRequested; // a stop asked of the job's thread
};

void RunDiskWipeJob(TthrRemoveDirectoryParams& record, TJobContext& context);
void RunDiskLabelJob(TthrDiskLabelParams& record, TJobContext& context);
void RunReportKeyJob(TthrReportSHA1Params& record, TJobContext& context);
void RunFileVerifyJob(TthrFileSHA1Params& record, TJobContext& context);
void RunDiskKeyJob(TthrDiskKeyParams& record, TJobContext& context);

// Finishes a part file's move into its dated folder that the report key job
// began before the program ended: the job saves the report's new path before
// it moves the file, so a saved path in a dated folder whose part file still
// lies at the top of the disk folder means the move did not happen. Call at
// start, before the current report file is reopened. Throws on failure.
void FinishInterruptedPartFileMove(TQor_Params& params);
