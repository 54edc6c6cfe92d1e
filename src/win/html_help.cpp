#include "html_help.h"

#include "win_support.h"

namespace {
// From the HTML Help headers, which MinGW's runtime cannot link statically.
constexpr UINT kHhDisplayToc = 0x0001;
constexpr UINT kHhHelpContext = 0x000F;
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

bool THtmlHelp::Call(HWND owner, UINT command, DWORD_PTR data) const {
    const DWORD attributes = ::GetFileAttributesW(file_.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    const HtmlHelpWFn htmlHelp = HtmlHelpFunction();
    return htmlHelp && htmlHelp(owner, file_.c_str(), command, data) != nullptr;
}

bool THtmlHelp::ShowContents(HWND owner) const {
    return Call(owner, kHhDisplayToc, 0);
}

bool THtmlHelp::ShowContext(HWND owner, int context) const {
    return Call(owner, kHhHelpContext, static_cast<DWORD_PTR>(context));
}

const THtmlHelp& ApplicationHelp() {
    static const THtmlHelp help;
    return help;
}
