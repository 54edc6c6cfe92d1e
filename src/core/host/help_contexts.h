#pragma once
// The help's contexts and the page each one opens, for every program that
// shows the help: the Qt tray opens the page from its help folder, the Windows
// tray opens it inside Brantovel.chm.

// Help contexts of the dialogs.
inline constexpr int kHelpContents = 0;
inline constexpr int kHelpSettings = 3; // "Ustawienia"
inline constexpr int kHelpCopyDisk = 4; // "Kopiuj dysk"
inline constexpr int kHelpCopySd = 5;   // "Kopiowanie zawartości nośnika ..."

// The file name of a context's page; "index.html" (the contents) for
// kHelpContents and for any context that has no page of its own.
constexpr const char* HelpPageName(int context) {
    switch (context) {
    case kHelpSettings:
        return "ustawienia.html";
    case kHelpCopyDisk:
        return "kopiowanie-dysku.html";
    case kHelpCopySd:
        return "karta-sd.html";
    default:
        return "index.html";
    }
}
