/*
 * Holds the current report file as an optional TReportFile. OpenPartFile reopens the file named in
 * the settings, CreateReportFile puts a new empty file in its place, and Path, Size and Append
 * work on whichever file is open. Both openers close the previous file first, so at most one is
 * ever held.
 */
#include "link/report_stream.h"

#include "archive/case_insensitive_path.h"
#include "platform/report_file.h"
#include "settings/TQor_Params_class.h"

#include <mutex>
#include <stdexcept>

TReportStream::TReportStream(TQor_Params& aParams) : fParams(aParams) {}

TReportStream::~TReportStream() = default;

void TReportStream::ClosePartFile() {
    fRepStream.reset();
}

void TReportStream::OpenPartFile() {
    ClosePartFile();
    std::string file, archiveDir;
    {
        // The settings are copied under SettingsLock, and the file is opened only after the lock
        // is released.
        std::lock_guard lk(fParams.SettingsLock);
        if (!fParams.fReportSendMode) return;
        file = fParams.fCurrentReportFile;
        archiveDir = fParams.FArchiveDir;
    }
    // With no report named, the stream stays closed after ClosePartFile.
    if (file.empty()) return;
    // Only a part file is reopened (part mode is set): its blocks are flushed one by one.
    fRepStream = std::make_unique<TReportFile>(ResolveBelowArchive(archiveDir, file),
                                               TReportFile::Mode::OpenOrCreate, true);
}

void TReportStream::CreateReportFile(const std::string& resolvedPath, bool partFile) {
    ClosePartFile();
    fRepStream = std::make_unique<TReportFile>(resolvedPath, TReportFile::Mode::CreateEmpty, partFile);
}

std::string TReportStream::Path() const {
    // A closed stream gives an empty path instead of throwing, unlike Size and Append.
    return fRepStream ? fRepStream->Path() : std::string();
}

std::int64_t TReportStream::Size() const {
    if (!fRepStream) throw std::logic_error("no report file is open");
    return fRepStream->Size();
}

void TReportStream::Append(const void* bytes, std::size_t count) {
    if (!fRepStream) throw std::logic_error("no report file is open");
    fRepStream->Append(bytes, count);
}
