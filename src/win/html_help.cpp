#include "html_help.h"

#include "host/help_contexts.h"
#include "win_support.h"

namespace {
// From the HTML Help headers, which MinGW's runtime cannot link statically.
constexpr UINT kHhDisplayTopic = 0x0000;
constexpr UINT kHhDisplayToc = 0x0001;
using HtmlHelpWFn = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);

HtmlHelpWFn HtmlHelpFunction() {
    // Loaded once and kept: the viewer's windows live as long as the program.
    static const HtmlHelpWFn function = [] {
        const HMODULE library = ::LoadLibraryW(L"hhctrl.ocx");
        return library ? reinterpret_cast<HtmlHelpWFn>(
                             reinterpret_cast<void*>(::GetProcAddress(library, "HtmlHelpW")))
                       : nullptr;
    }();
    return function;
}
} // namespace

THtmlHelp::THtmlHelp() : file_(ProgramFolder() + L"Brantovel.chm") {}

bool THtmlHelp::Call(HWND owner, const std::wstring& target, UINT command, DWORD_PTR data) const {
    const DWORD attributes = ::GetFileAttributesW(file_.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    const HtmlHelpWFn htmlHelp = HtmlHelpFunction();
    return htmlHelp && htmlHelp(owner, target.c_str(), command, data) != nullptr;
}

bool THtmlHelp::ShowContents(HWND owner) const {
    return Call(owner, file_, kHhDisplayToc, 0);
}

bool THtmlHelp::ShowContext(HWND owner, int context) const {
    // The page is named inside the file ("<file>::/<page>") rather than looked
    // up through the file's context map: the help compiler records the map's
    // pages under the build folder's absolute path, which no viewer finds.
    const char* page = HelpPageName(context);
    return Call(owner, file_ + L"::/" + std::wstring(page, page + std::char_traits<char>::length(page)),
                kHhDisplayTopic, 0);
}

const THtmlHelp& ApplicationHelp() {
    static const THtmlHelp help;
    return help;
}
