/*
 * Writes chosen archive items out either as one PDF or as a folder of copies with a manifest. Both
 * first refuse any output inside the archive, then walk the items in order: they check for a
 * cancel before each item, skip disk keys, run CheckItem, write the item, count it and its
 * authenticity in the summary and report progress.
 */
#include "tools/archive_export.h"

#include "common/text.h"
#include "platform/file_copy.h"
#include "tools/pdf_document.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The "%.*u" precision pads with zeros to at least `width` digits: Digits(7, 3) gives "007",
// Digits(1234, 3) gives "1234".
std::string Digits(unsigned n, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%.*u", width, n);
    return text;
}

// Two lower-case digits per byte, high nibble first, so 0xA5 gives "a5" and the 20-byte digest
// gives 40 characters.
std::string Hex(const std::array<std::uint8_t, 20>& digest) {
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (const auto b : digest) {
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

// Whether `path` lies in `folder` or is it (both resolved as far as they exist).
bool Inside(const fs::path& path, const fs::path& folder) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::absolute(path), ec);
    const fs::path f = fs::weakly_canonical(fs::absolute(folder), ec);
    // An empty result (no common root) counts as outside. "." (the folder itself) counts as
    // inside. /a/b/c against /a/b gives "c", inside; /a/x gives "../x", outside.
    const fs::path relative = p.lexically_relative(f);
    return !relative.empty() && *relative.begin() != "..";
}

// Called first by both exports, before any file or folder is created.
void RefuseInsideArchive(const fs::path& archiveDir, const fs::path& out) {
    if (Inside(out, archiveDir))
        throw EExportRefused("the archive is never written to: " + out.string() + " lies in " +
                             archiveDir.string());
}

// A null Cancel never cancels. Only the flag itself is read, so a relaxed load is enough.
bool Cancelled(const ExportProgress& progress) {
    return progress.Cancel != nullptr && progress.Cancel->load(std::memory_order_relaxed);
}

} // namespace

// Parts are joined by two spaces. The disk is left out when 0 and the date when absent.
std::string ItemHeading(const ArchiveItem& item) {
    std::string text = item.Printer;
    if (item.Disk != 0) text += "  dysk " + Digits(item.Disk, 3);
    if (item.Date) text += "  " + FormatIsoDate(*item.Date);
    return text + "  " + ItemTitle(item);
}

ExportSummary ExportPdf(const fs::path& archiveDir, const std::vector<ArchiveItem>& items,
                        const fs::path& pdf, const ExportProgress& progress) {
    RefuseInsideArchive(archiveDir, pdf);
    ExportSummary summary;
    TPdfDocument document(pdf);
    std::size_t done = 0;
    for (const auto& item : items) {
        if (Cancelled(progress)) {
            summary.Cancelled = true;
            return summary; // the document removes its unfinished file
        }
        // `done` also counts skipped disk keys, so it stays comparable to items.size().
        ++done;
        if (item.Kind == ArchiveItemKind::DiskKey) continue;
        const ItemCheck check = CheckItem(item);
        std::string text;
        try {
            text = ReadItemBytes(item.Path);
        } catch (const std::system_error& e) {
            text = Utf8ToAnsi(std::string("(nie można odczytać: ") + e.what() + ")");
        }
        document.BeginPage();
        document.AddLine(Utf8ToAnsi(ItemHeading(item)), true);
        std::string result = "Kontrola: " + std::string(CheckResultText(check.Result));
        // KeyMissing's result text says enough by itself, so its detail is not added.
        if (!check.Authentic() && !check.Detail.empty() && check.Result != ItemCheckResult::KeyMissing)
            result += " - " + check.Detail;
        document.AddLine(Utf8ToAnsi(result), true);
        document.AddLine(std::string(TPdfDocument::kColumns, '-'));
        // Each '\n' ends a line and a '\r' before it is dropped: "a\r\nb" gives "a", "b". A final
        // '\n' adds no empty line, and empty text adds none.
        std::size_t begin = 0;
        while (begin < text.size()) {
            std::size_t end = text.find('\n', begin);
            if (end == std::string::npos) end = text.size();
            std::size_t lineEnd = end;
            if (lineEnd > begin && text[lineEnd - 1] == '\r') --lineEnd;
            document.AddLine(std::string_view(text).substr(begin, lineEnd - begin));
            begin = end + 1;
        }
        ++summary.Items;
        if (check.Authentic()) ++summary.Authentic;
        if (progress.OnItem) progress.OnItem(done, items.size());
    }
    // Reached only when no cancel came.
    document.Finish();
    summary.Pages = document.Pages();
    return summary;
}

ExportSummary ExportFolder(const fs::path& archiveDir, const std::vector<ArchiveItem>& items,
                           const fs::path& folder, const ExportProgress& progress) {
    RefuseInsideArchive(archiveDir, folder);
    std::error_code ec;
    // symlink_status does not follow a link, so a link at `folder`, even to an empty folder, is
    // refused.
    const auto status = fs::symlink_status(folder, ec);
    if (fs::exists(status)) {
        if (!fs::is_directory(status) || !fs::is_empty(folder, ec))
            throw EExportRefused("not an empty folder: " + folder.string());
    }
    fs::create_directories(folder);
    // Normalised the same way as the item paths below, so that lexically_relative can compare
    // them.
    const fs::path archive = fs::absolute(archiveDir).lexically_normal();

    std::ofstream manifest(folder / kManifestName, std::ios::binary);
    manifest << "# Brantovel: items exported from the archive " << archive.string() << "\n"
             << "# place\tSHA-1\tcheck result (authentic, changed, key-missing, unreadable)\n";
    ExportSummary summary;
    std::size_t done = 0;
    for (const auto& item : items) {
        if (Cancelled(progress)) {
            summary.Cancelled = true;
            // Unlike the PDF, a cancelled folder keeps what was copied, and the manifest lists
            // those items.
            break;
        }
        ++done;
        if (item.Kind == ArchiveItemKind::DiskKey || item.InProgress) continue;
        const ItemCheck check = CheckItem(item);
        // With the archive at /srv/a, /srv/a/ABC_12345678.001/x gives "ABC_12345678.001/x". An
        // item outside gives "../…" and is skipped without a manifest line.
        const fs::path place = fs::absolute(item.Path).lexically_normal().lexically_relative(archive);
        if (place.empty() || *place.begin() == "..") continue; // not of this archive
        fs::create_directories((folder / place).parent_path());
        CopyRegularFile(item.Path.string(), (folder / place).string());
        // The key file goes beside the copy under its own name, and only when it is a regular
        // file.
        if (!item.KeyPath.empty() && fs::is_regular_file(fs::symlink_status(item.KeyPath, ec)))
            CopyRegularFile(item.KeyPath.string(),
                            ((folder / place).parent_path() / item.KeyPath.filename()).string());
        // "-" marks an item without a digest. generic_string writes '/' separators.
        manifest << place.generic_string() << '\t' << (check.Digest ? Hex(*check.Digest) : "-") << '\t'
                 << CheckResultWord(check.Result) << '\n';
        ++summary.Items;
        if (check.Authentic()) ++summary.Authentic;
        if (progress.OnItem) progress.OnItem(done, items.size());
    }
    manifest.flush();
    // Write errors are only seen here, from the stream's state after the flush.
    if (!manifest) throw std::system_error(EIO, std::generic_category(), "cannot write the manifest");
    return summary;
}
