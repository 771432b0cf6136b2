#include "platform/code_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/errors.h"
#include "tests/support/process_memory.h"

namespace {

const unsigned char ReturnOne[] = {0xB8, 0x01, 0x00, 0x00, 0x00, 0xC3};  // mov eax, 1; ret

int CallReturningEax(const unsigned char* code, int eax) {
  __asm__ volatile("call *%1" : "+a"(eax) : "r"(code) : "ecx", "edx", "memory", "cc");
  return eax;
}

bool IsFresh(const unsigned char* bytes) {
  if (bytes[0] != 0xC3) return false;
  for (std::size_t i = 1; i < CodePageSize; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

// What is written through the writable view runs at the executable address; neither address is
// ever both, and the writable one is inaccessible when the page is given back.
TEST(CodePage, IsWrittenThroughAViewThatIsNeverExecutableAndInaccessibleWhenGivenBack) {
  unsigned char* writable;
  const unsigned char* executable;
  {
    CodePage page;
    executable = page.Bytes();
    writable = page.Open();
    EXPECT_NE(writable, executable);
    EXPECT_EQ(PermissionsOf(writable), "rw-s");
    EXPECT_EQ(PermissionsOf(executable), "r-xs");
    std::memcpy(writable, ReturnOne, sizeof ReturnOne);
    EXPECT_EQ(page.Entry<int()>()(), 1);
    EXPECT_EQ(PermissionsOf(writable), "rw-s");
    EXPECT_EQ(PermissionsOf(executable), "r-xs");
  }
  EXPECT_EQ(PermissionsOf(writable), "---s");
  EXPECT_EQ(PermissionsOf(executable), "r-xs");
  EXPECT_EQ(executable[0], 0xB8);  // the code stays readable, and runs only under a new holder
}

// Each taker, and each compilation of a taker, finds what a fresh page would hold, in the one
// page the process keeps.
TEST(CodePage, IsFreshWhenTakenAndAtEveryOpen) {
  const unsigned char* first;
  {
    CodePage page;
    first = page.Bytes();
    EXPECT_TRUE(IsFresh(first));
    EXPECT_EQ(CallReturningEax(page.Bytes(), 7), 7);
    std::memset(page.Open(), 0xB8, CodePageSize);
    unsigned char* again = page.Open();
    EXPECT_TRUE(IsFresh(again));
    std::memcpy(again, ReturnOne, sizeof ReturnOne);
    EXPECT_EQ(CallReturningEax(page.Bytes(), 7), 1);
  }
  CodePage page;
  EXPECT_EQ(page.Bytes(), first);
  EXPECT_TRUE(IsFresh(page.Bytes()));
  EXPECT_TRUE(IsFresh(page.Open()));
  EXPECT_EQ(CallReturningEax(page.Bytes(), 7), 7);
}

// A view handed out shorter is still a fresh page: the wipe reaches as far as any earlier view
// did, in this taker or the one before.
TEST(CodePage, IsFreshAtAShortOpenAfterALongerWrite) {
  {
    CodePage page;
    std::memset(page.Open(), 0xB8, CodePageSize);
    unsigned char* short_view = page.Open(16);
    EXPECT_TRUE(IsFresh(short_view));
    std::memset(short_view, 0xB8, 16);
    EXPECT_TRUE(IsFresh(page.Open(8)));
    std::memset(page.Open(), 0xB8, CodePageSize);
  }
  CodePage page;
  EXPECT_TRUE(IsFresh(page.Bytes()));
  EXPECT_TRUE(IsFresh(page.Open(16)));
}

TEST(CodePage, BothViewsLieBetweenInaccessibleGuardPages) {
  CodePage page;
  for (const unsigned char* view : {page.Bytes(), static_cast<const unsigned char*>(page.Open())}) {
    EXPECT_EQ(PermissionsOf(view - 1), "---p");
    EXPECT_EQ(PermissionsOf(view + CodePageSize), "---p");
  }
}

// As in the Evaluate command: the page outside the guard, a fault while it is open for writing.
// The guard's jump skips the frames inside it; the page's own frame still closes the view.
TEST(CodePage, ClosesItsWritableViewWhenAFaultEndsTheFrameThatOpenedIt) {
  unsigned char* writable = nullptr;
  try {
    CodePage page;
    Guarded([&] {
      writable = page.Open();
      double one = 1.0, zero = 0.0;
      __asm__ volatile("fldl %0\n\tfdivl %1\n\tfwait\n\tfstp %%st(0)" : : "m"(one), "m"(zero));
    });
    ADD_FAILURE() << "no fault";
  } catch (const EMathError& error) {
    EXPECT_EQ(error.fault(), FpuZeroDivide);
  }
  EXPECT_EQ(PermissionsOf(writable), "---s");
}

// A second holder would wipe the first one's code while it may still run: the debug build stops
// at once. The optimised build goes on, and giving the second back leaves the view writable for
// the first.
TEST(CodePageDeathTest, ASecondHolderStopsTheDebugBuild) {
  CodePage first;
  unsigned char* view = first.Open();
  EXPECT_DEBUG_DEATH({ CodePage second; }, "one CodePage at a time");
  EXPECT_EQ(PermissionsOf(view), "rw-s");
}

}  // namespace
