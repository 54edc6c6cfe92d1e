#pragma once
// How the copy tools recognise a disk folder (ABC_12345678.007) by its name.
// The search is not anchored: a name holding such a text anywhere counts.
inline constexpr const char* kDiskFolderPattern = "[A-Z]{3}_[0-9]{8}\\.[0-9]{3}";
