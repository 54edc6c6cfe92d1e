#pragma once
// Handing archive items over: as a PDF to print or send (each report from a
// new page, with a header naming it and its check result), or as a folder
// of the items with their key files and a manifest, which an auditor checks
// with `brantovel-cli verify`.
//
// Both read the archive only: an output inside the archive folder is refused.
#include "archive/archive_reader.h"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// An output that must not be written (inside the archive, a folder that is
// not empty, ...); its text says why.
class EExportRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct ExportSummary {
    std::size_t Items = 0;     // items written
    std::size_t Authentic = 0; // of them, those that matched their key files
    std::size_t Pages = 0;     // PDF pages
    bool Cancelled = false;
};

// Called after each item with the number done so far; `cancel` is looked at
// before each item.
struct ExportProgress {
    std::function<void(std::size_t done, std::size_t total)> OnItem;
    const std::atomic<bool>* Cancel = nullptr;
};

// The header line of an item as the PDF and the printed copy show it:
// "ABC 12345678  dysk 007  2012-02-25  raport 0025". UTF-8.
std::string ItemHeading(const ArchiveItem& item);

// Writes the items' texts to `pdf` (A4, Courier), each from a new page under
// a header of printer, disk, date, number and check result. Disk keys have
// no text and are left out. A cancelled export leaves no file. Throws
// EExportRefused for a file inside `archiveDir`, std::system_error when it
// cannot be written.
ExportSummary ExportPdf(const std::filesystem::path& archiveDir, const std::vector<ArchiveItem>& items,
                        const std::filesystem::path& pdf, const ExportProgress& progress = {});

// The name of the manifest at the top of an exported folder.
inline constexpr const char* kManifestName = "manifest.txt";

// Copies the items with their key files into `folder` (created; it must not
// exist or be empty) under the same places they have in the archive, and
// writes the manifest: one line per item, "<place>\t<SHA-1>\t<check result>".
// Items in progress and disk keys (which cover a whole disk) are left out.
// Throws EExportRefused or std::system_error.
ExportSummary ExportFolder(const std::filesystem::path& archiveDir, const std::vector<ArchiveItem>& items,
                           const std::filesystem::path& folder, const ExportProgress& progress = {});
