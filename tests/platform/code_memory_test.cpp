#include "platform/code_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/errors.h"
#include "tests/support/process_memory.h"

namespace {

const unsigned char ReturnOne[] = {0xB8, 0x01, 0x00, 0x00, 0x00, 0xC3};  // mov eax, 1; ret

TEST(CodePage, IsWritableOrExecutableNeverBoth) {
  const unsigned char* bytes;
  {
    CodePage page;
    bytes = page.Bytes();
    EXPECT_EQ(PermissionsOf(bytes), "rw-p");
    EXPECT_EQ(page.Seal(), bytes);
    EXPECT_EQ(PermissionsOf(bytes), "r-xp");
    std::memcpy(page.Open(), ReturnOne, sizeof ReturnOne);
    EXPECT_EQ(PermissionsOf(bytes), "rw-p");
    page.Seal();
    EXPECT_EQ(page.Entry<int()>()(), 1);
    EXPECT_EQ(PermissionsOf(bytes), "r-xp");
    page.Open();
  }
  EXPECT_EQ(PermissionsOf(bytes), "r-xp");  // sealed when given back, left open or not
}

// Each taker finds what a fresh page would hold, in the one page the process keeps.
TEST(CodePage, IsTakenAgainAsAFreshPageThatReturnsAtOnce) {
  const unsigned char* first;
  {
    CodePage page;
    first = page.Bytes();
    std::memset(page.Open(), 0xB8, CodePageSize);
    std::memcpy(page.Open(), ReturnOne, sizeof ReturnOne);
    page.Seal();
  }
  CodePage page;
  EXPECT_EQ(page.Bytes(), first);
  EXPECT_EQ(page.Bytes()[0], 0xC3);
  std::size_t nonzero = 0;
  for (std::size_t i = 1; i < CodePageSize; ++i) nonzero += page.Bytes()[i] != 0;
  EXPECT_EQ(nonzero, 0u);
  int eax = 7;
  __asm__ volatile("call *%1" : "+a"(eax) : "r"(page.Seal()) : "ecx", "edx", "memory", "cc");
  EXPECT_EQ(eax, 7);
}

TEST(CodePage, LiesBetweenInaccessibleGuardPages) {
  CodePage page;
  EXPECT_EQ(PermissionsOf(page.Bytes() - 1), "---p");
  EXPECT_EQ(PermissionsOf(page.Bytes() + CodePageSize), "---p");
  page.Seal();
  EXPECT_EQ(PermissionsOf(page.Bytes() - 1), "---p");
  EXPECT_EQ(PermissionsOf(page.Bytes() + CodePageSize), "---p");
}

// As in the Evaluate command: the page outside the guard, a fault while it is open for writing.
// The guard's jump skips the frames inside it; the page's own frame still seals it.
TEST(CodePage, IsSealedWhenAFaultEndsTheFrameThatOpenedIt) {
  const unsigned char* bytes = nullptr;
  try {
    CodePage page;
    bytes = page.Seal();
    Guarded([&] {
      page.Open();
      double one = 1.0, zero = 0.0;
      __asm__ volatile("fldl %0\n\tfdivl %1\n\tfwait\n\tfstp %%st(0)" : : "m"(one), "m"(zero));
    });
    ADD_FAILURE() << "no fault";
  } catch (const EMathError& error) {
    EXPECT_EQ(error.fault(), FpuZeroDivide);
  }
  EXPECT_EQ(PermissionsOf(bytes), "r-xp");
}

}  // namespace
