// What the About box and --version say of the program.
#pragma once

// QUORVANE_VERSION comes from the build: the version of the package, its metadata and its manual.
constexpr const char* ProgramVersion = QUORVANE_VERSION;
constexpr const char* CopyrightNotice = "Copyright (c) 2026 The Quorvane developers";
