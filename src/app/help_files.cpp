/*
 * Finds a help page by trying each folder in order and hands the first one that exists to the
 * opener, by default THelpWindow::Open. ApplicationHelp holds one instance created on first use.
 */
#include "help_files.h"

#include "platform/program_file.h"

#include "help_window.h"

THelpFiles::THelpFiles() : folders_(DefaultFolders()), opener_(&THelpWindow::Open) {}

std::vector<std::filesystem::path> THelpFiles::DefaultFolders() {
    std::vector<std::filesystem::path> folders;
    const std::filesystem::path program = ProgramFilePath();
    // With no known program path, only the system folder is tried.
    if (!program.empty()) {
        folders.push_back(program.parent_path() / "help");
        // Installed: bin/brantovel and share/brantovel/help below one prefix,
        // whichever it is (/usr, /usr/local, /opt/...).
        folders.push_back((program.parent_path().parent_path() / "share/brantovel/help").lexically_normal());
    }
    folders.emplace_back("/usr/share/brantovel/help");
    return folders;
}

std::optional<std::filesystem::path> THelpFiles::Page(int context) const {
    // With an error code, an unreadable folder counts as a missing page instead of throwing.
    std::error_code ec;
    for (const auto& folder : folders_) {
        const auto page = folder / PageName(context);
        if (std::filesystem::is_regular_file(page, ec)) return page;
    }
    return std::nullopt;
}

bool THelpFiles::Show(int context) const {
    const auto page = Page(context);
    // A missing page or an empty opener gives false.
    if (!page || !opener_) return false;
    return opener_(QUrl::fromLocalFile(QString::fromStdString(page->string())));
}

THelpFiles& ApplicationHelp() {
    static THelpFiles help;
    return help;
}
