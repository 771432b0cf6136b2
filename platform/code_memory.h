// Pages for generated machine code. A page is never writable and executable at once: it is
// opened for writing while code is written into it and sealed (read and execute) before it runs.
#pragma once

#include <cstddef>

constexpr std::size_t CodePageSize = 4096;

// A fresh sealed page; throws std::bad_alloc when the system has none.
unsigned char* AllocateCodePage();

// Read and write, not executable.
void OpenCodePage(unsigned char* page);

// Read and execute, not writable.
void SealCodePage(unsigned char* page);

void FreeCodePage(unsigned char* page);
