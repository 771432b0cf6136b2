// The page that holds generated machine code. It is never writable and executable at once: it is
// open for writing while code is written into it and sealed (read and execute) before it runs.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t CodePageSize = 4096;

// The process keeps one page, mapped by the first CodePage and never unmapped, so a command costs
// two protection changes per compilation and no mapping. Taking the page brings it back to the
// state of a fresh one; giving it back seals it, however the taker's frame ends. One CodePage at
// a time: taking the page again wipes what the last one wrote.
class CodePage {
 public:
  // The page, open for writing, holding a lone ret at byte 0 and zeros after it: called, it
  // returns at once. Throws std::bad_alloc when the system has no page to give.
  CodePage();
  // Seals the page.
  ~CodePage();
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;

  // Read and write, not executable; returns the bytes.
  unsigned char* Open();
  // Read and execute, not writable; returns the bytes. Throws std::bad_alloc when the system
  // refuses the change.
  const unsigned char* Seal();

  const unsigned char* Bytes() const;

  // The code at byte 0 as a function of type Function (void() for compiled formulas).
  template <class Function>
  Function* Entry() const {
    return reinterpret_cast<Function*>(reinterpret_cast<std::uintptr_t>(Bytes()));
  }
};
