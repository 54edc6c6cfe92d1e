// TQor_Arhiver: the link engine and the command families put together, in the
// order of creation and destruction the archiver keeps.
#include "link/TQor_Arhiver_class.h"

#include "common/deadline.h"
#include "link/command_context.h"
#include "link/disk_commands.h"
#include "link/label_commands.h"
#include "link/link_commands.h"
#include "link/link_engine.h"
#include "link/report_commands.h"
#include "link/report_stream.h"

#include <initializer_list>

namespace {
// How long the destruction waits for running jobs before it says so.
constexpr std::chrono::seconds kShutdownJobWait{10};
} // namespace

// Creation: the engine (the port object and the buffers, nothing running yet);
// the command families, whose creation steps reopen the part file a previous
// run left open and set up the job records; then the engine starts its loop
// thread and device watch and tries to open the port.
TQor_Arhiver::TQor_Arhiver(TQor_Params& aParams, TQor_ArhiverOptions options)
    : fEngine(std::make_unique<TLinkEngine>(aParams, std::move(options))),
      fOnNewState(fEngine->Options().OnNewState), fOnDevChange(fEngine->Options().OnDevChange),
      fParams(aParams) {
    fReports = std::make_unique<TReportStream>(fParams);
    const TCommandContext context{fParams, *fReports, *fEngine};
    fLink = std::make_unique<TLinkCommands>(*fEngine, fEngine->Options().Clock);
    fReport = std::make_unique<TReportCommands>(context);
    fDisk = std::make_unique<TDiskCommands>(context, fReport->ReportKeyJob());
    fLabel = std::make_unique<TLabelCommands>(context);
    fEngine->Start({fLink.get(), fDisk.get(), fReport.get(), fLabel.get()});
}

TQor_Arhiver::~TQor_Arhiver() {
    const std::initializer_list<TCommandFamily*> families = {fLink.get(), fDisk.get(), fReport.get(),
                                                             fLabel.get()};
    // Every running job is asked to stop first (the disk key job stops between
    // two reports), so that it winds down while the rest shuts down. The slots
    // change under the link lock, on the port's event thread.
    {
        std::lock_guard link(fEngine->LinkLock());
        for (TCommandFamily* family : families)
            family->AskJobsToStop();
    }
    // No device watch, timer or loop thread any more, then the port closes
    // (joining its event thread), with no lock held.
    fEngine->Stop();
    // Then the jobs are waited for: a job uses the settings, the shared SHA-1
    // and its record, so none may outlive this archiver (its owner frees the
    // settings next). A job that takes long is said to take long, not cut off.
    if (!WaitForJobs(std::chrono::duration_cast<std::chrono::milliseconds>(kShutdownJobWait))) {
        fEngine->ReportError("Waiting for a background job to finish before the archiver ends.");
        for (TCommandFamily* family : families)
            family->WaitForJobs(std::chrono::milliseconds::max());
    }
    fReports->ClosePartFile();
}

bool TQor_Arhiver::WaitForJobs(std::chrono::milliseconds timeout) {
    const Deadline deadline(timeout);
    for (TCommandFamily* family :
         std::initializer_list<TCommandFamily*>{fLink.get(), fDisk.get(), fReport.get(), fLabel.get()})
        if (!family->WaitForJobs(deadline.Remaining())) return false;
    return true;
}

// ---------------------------------------------------------------- the engine

void TQor_Arhiver::TryOpenCom() {
    fEngine->TryOpenCom();
}

void TQor_Arhiver::DeviceChanged() {
    fEngine->DeviceChanged();
}

void TQor_Arhiver::PostDeviceChanged() {
    fEngine->PostDeviceChanged();
}

void TQor_Arhiver::ClosePort() {
    fEngine->ClosePort();
}

bool TQor_Arhiver::ReopenPort() {
    return fEngine->ReopenPort();
}

bool TQor_Arhiver::PortConnected() const {
    return fEngine->PortConnected();
}

void TQor_Arhiver::SetBaudRate(std::uint8_t Rate) {
    fEngine->SetBaudRate(Rate);
}

void TQor_Arhiver::PortRxChar(TCustomComPort& Sender, int Count) {
    fEngine->PortRxChar(Sender, Count);
}

void TQor_Arhiver::StartRxTimer(int milliseconds) {
    fEngine->StartRxTimer(milliseconds);
}

int TQor_Arhiver::State() const {
    return fEngine->State();
}

int TQor_Arhiver::BaudRateIndex() const {
    std::lock_guard lk(fEngine->LinkLock());
    return fLink->BaudRateIndex();
}

std::mutex& TQor_Arhiver::LinkLock() {
    return fEngine->LinkLock();
}

bool TQor_Arhiver::RxTimerArmed() const {
    return fEngine->RxTimerArmed();
}

bool TQor_Arhiver::ExpireRxTimerNow() {
    return fEngine->ExpireRxTimerNow();
}

const TRxBuffer& TQor_Arhiver::RxBufferForTest() const {
    return fEngine->RxBufferForTest();
}

// ---------------------------------------------------------------- the report stream

void TQor_Arhiver::ClosePartFile() {
    fReports->ClosePartFile();
}

void TQor_Arhiver::OpenPartFile() {
    fReports->OpenPartFile();
}

bool TQor_Arhiver::ReportStreamOpen() const {
    return fReports->IsOpen();
}

std::string TQor_Arhiver::ReportStreamPath() const {
    return fReports->Path();
}
