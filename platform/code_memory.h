// The page that holds generated machine code. No address of it is ever writable and executable
// at once, and outside a command nothing can write it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t CodePageSize = 4096;

// The process keeps one page of shared memory, mapped once as it starts for execution (read and
// execute, never writable) between two inaccessible guard pages and never unmapped. A CodePage maps a second,
// writable view of the same memory for its lifetime, which the command's frame holds: taking the
// page is one mapping, giving it back one unmapping, and opening and sealing in between change no
// protection. The compiled code names only data (absolute addresses, indirect calls), so bytes
// written through the view run unchanged at the executable address.
//
// One CodePage at a time: a second holder would wipe the first one's code under it. The debug
// build stops the program at the second one.
class CodePage {
 public:
  // The page as a fresh one: a lone ret at byte 0 and zeros after it, so that called, it returns
  // at once. Throws std::bad_alloc when the system has no page or view to give.
  CodePage();
  // Unmaps the writable view.
  ~CodePage();
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;

  // The writable view (read and write, never executable) for the next code, as a fresh page:
  // nothing that an earlier Open wrote is left in it.
  unsigned char* Open();
  // The executable address of what was written; no system call.
  const unsigned char* Seal();

  // The page at its executable address.
  const unsigned char* Bytes() const;

  // The code at byte 0 as a function of type Function (void() for compiled formulas).
  template <class Function>
  Function* Entry() const {
    return reinterpret_cast<Function*>(reinterpret_cast<std::uintptr_t>(Bytes()));
  }

 private:
  unsigned char* writable_;
  bool written_;  // Open handed out the view since it was last wiped
};
