#pragma once
// The HTML help: a folder of Polish pages beside the program (or, installed,
// in share/brantovel/help/ of its prefix), shown in the program's own help
// window at its contents or at the topic of a help context.
#include "host/help_contexts.h"

#include <QUrl>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class THelpFiles {
  public:
    using Opener = std::function<bool(const QUrl&)>;

    // The folders looked in, in order, and what opens a page (the help window).
    THelpFiles();

    void SetFolders(std::vector<std::filesystem::path> folders) { folders_ = std::move(folders); }
    void SetOpener(Opener opener) { opener_ = std::move(opener); }

    // The page of a context (kHelpContents: the contents), if the help is there.
    std::optional<std::filesystem::path> Page(int context) const;
    // Opens that page; does nothing and returns false when it is missing.
    bool Show(int context) const;
    bool ShowContents() const { return Show(kHelpContents); }

    // The file name of a context's page ("index.html" for the contents).
    static const char* PageName(int context) { return HelpPageName(context); }
    // `help/` beside the running program, then share/brantovel/help/ of the
    // prefix it is installed under, then /usr/share/brantovel/help/.
    static std::vector<std::filesystem::path> DefaultFolders();

  private:
    std::vector<std::filesystem::path> folders_;
    Opener opener_;
};

// The application's help, as the dialogs' "Pomoc" buttons use it.
THelpFiles& ApplicationHelp();
