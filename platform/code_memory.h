// The page that holds generated machine code. No address of it is ever writable and executable
// at once, and outside a command nothing can write it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr std::size_t CodePageSize = 4096;

// The process keeps one page of shared memory with two views of it, both mapped once as it
// starts, each between two inaccessible guard pages, and never unmapped: one for execution (read
// and execute, never writable), and one for writing (read and write, never executable), which is
// inaccessible while no CodePage holds it. Taking the page makes the writable view accessible
// and giving it back makes it inaccessible again: two protection changes a command, none per
// formula, as opening it in between changes nothing. The compiled code names only data
// (absolute addresses, indirect calls), so bytes written through the one view run unchanged at
// the other's address.
//
// One CodePage at a time: a second holder would wipe the first one's code under it. The debug
// build stops the program at the second one.
class CodePage {
 public:
  // The page as a fresh one: a lone ret at byte 0 and zeros after it, so that called, it returns
  // at once. Throws std::bad_alloc when the system refuses the page or the writable view.
  CodePage();
  // Makes the writable view inaccessible.
  ~CodePage();
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;

  // The writable view (read and write, never executable) for the next code, as a fresh page:
  // nothing that an earlier Open wrote is left in it. The code goes into its first length bytes
  // (the page by default); only as far as the views handed out reach is wiped again.
  unsigned char* Open(std::size_t length = CodePageSize);

  // The page at its executable address, where what was written runs.
  const unsigned char* Bytes() const;

  // The code at byte 0 as a function of type Function (void() for compiled formulas).
  template <class Function>
  Function* Entry() const {
    return reinterpret_cast<Function*>(reinterpret_cast<std::uintptr_t>(Bytes()));
  }

 private:
  bool written_;  // Open handed out the view since it was last wiped
};
