#include "settings/autostart_entry.h"

#include "common/text.h"
#include "platform/atomic_file.h"
#include "platform/file_sync.h"
#include "settings/registry_hive.h"

#include <fstream>
#include <system_error>

namespace {
// Undoes the escapes of a desktop entry's string value (\s \n \t \r \\).
std::string Unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        switch (c) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

// Characters that make an argument of Exec= need quotes (Desktop Entry rules).
constexpr std::string_view kReservedInExec = " \t\n\"'\\><~|&;$*?#()`";

// Exec= for the program file alone: quoted when it holds a reserved character
// (inside the quotes ", `, $ and \ take a backslash), "%" written as "%%" so
// that it is no field code, then the escapes of a string value (\ as \\).
std::string ExecFor(std::string_view program) {
    const bool quote = program.find_first_of(kReservedInExec) != std::string_view::npos;
    std::string argument = quote ? "\"" : "";
    for (char c : program) {
        if (c == '%')
            argument += "%%";
        else if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            argument += {'\\', c};
        else
            argument += c;
    }
    if (quote) argument += '"';
    std::string value;
    for (char c : argument)
        value += c == '\\' ? std::string("\\\\") : c == '\t' ? std::string("\\t") : std::string(1, c);
    return value;
}

// The program of an Exec= value whose string escapes are undone: its first
// argument without quotes and quoting backslashes, "%%" read as "%".
std::string ProgramOfExec(std::string_view exec) {
    std::string argument;
    std::size_t i = 0;
    if (!exec.empty() && exec.front() == '"') {
        for (i = 1; i < exec.size() && exec[i] != '"'; ++i) {
            if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
            argument += exec[i];
        }
    } else {
        argument = std::string(exec.substr(0, exec.find_first_of(" \t")));
    }
    std::string program;
    for (i = 0; i < argument.size(); ++i) {
        program += argument[i];
        if (argument[i] == '%' && i + 1 < argument.size() && argument[i + 1] == '%') ++i;
    }
    return program;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}
} // namespace

TAutostartFolder::TAutostartFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

bool TAutostartFolder::OpenWritable() const {
    return IsFolderWritableOrCreatable(folder_);
}

std::vector<TAutostartFolder::Entry> TAutostartFolder::Entries() const {
    std::vector<Entry> entries;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder_, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const auto& file = it->path();
        if (file.extension() != ".desktop" || !it->is_regular_file(ec)) continue;
        std::ifstream in(file);
        Entry entry{file, {}, {}};
        bool inMainGroup = false, hasName = false;
        for (std::string line; std::getline(in, line);) {
            auto l = Trim(line);
            if (!l.empty() && l.front() == '[') {
                inMainGroup = l == "[Desktop Entry]";
                continue;
            }
            if (!inMainGroup) continue;
            auto eq = l.find('=');
            if (eq == std::string_view::npos) continue;
            auto key = Trim(l.substr(0, eq));
            auto value = Trim(l.substr(eq + 1));
            if (key == "Name") {
                entry.Name = Unescape(value);
                hasName = true;
            } else if (key == "Exec") {
                entry.Exec = std::string(value);
            }
        }
        if (hasName) entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<std::string> TAutostartFolder::ValueNames() const {
    std::vector<std::string> names;
    for (auto& e : Entries())
        names.push_back(e.Name);
    return names;
}

std::optional<std::string> TAutostartFolder::ReadValue(std::string_view name) const {
    for (auto& e : Entries())
        if (EqualsIgnoreCase(e.Name, name)) return ProgramOfExec(Unescape(e.Exec));
    return std::nullopt;
}

void TAutostartFolder::WriteValue(std::string_view name, std::string_view data) const {
    if (name.find_first_of("\r\n") != std::string_view::npos ||
        data.find_first_of("\r\n") != std::string_view::npos)
        throw ERegistryException("An autostart entry cannot hold a line break");
    if (!EnsureWritableFolder(folder_)) throw ERegistryException("Failed to create key Run");
    // An entry of that name under another file name is rewritten in place, so
    // that the folder never holds two entries for this program.
    std::filesystem::path target = folder_ / std::string(kAutostartFileName);
    bool found = false;
    for (auto& e : Entries()) {
        if (!EqualsIgnoreCase(e.Name, name)) continue;
        if (!found) {
            target = e.File;
            found = true;
        } else {
            std::error_code ec;
            std::filesystem::remove(e.File, ec);
        }
    }
    // The value's data is the program's plain path; Exec= carries it in the
    // form a desktop session runs (quoted when needed), and ReadValue gives the
    // plain path back.
    std::string content = "[Desktop Entry]\nType=Application\nName=" + std::string(name) +
                          "\nExec=" + ExecFor(data) + "\nX-GNOME-Autostart-enabled=true\n";
    try {
        ReplaceFileAtomically(target, content);
    } catch (const std::system_error& e) {
        throw ERegistryException(std::string("Cannot write the autostart entry: ") + e.what());
    }
}

bool TAutostartFolder::DeleteValue(std::string_view name) const {
    bool any = false;
    for (auto& e : Entries()) {
        if (!EqualsIgnoreCase(e.Name, name)) continue;
        std::error_code ec;
        if (!std::filesystem::remove(e.File, ec) && ec)
            throw ERegistryException("Cannot delete the autostart entry " + e.File.string() + ": " +
                                     ec.message());
        any = true;
    }
    return any;
}
