// The call that runs compiled code in the tests reports what wrong code does, rather than
// crashing on it or passing it.
#include "tests/support/run_code.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/code_memory.h"
#include "platform/fpu.h"

namespace {

struct CodeCase {
  const char* what;
  std::vector<unsigned char> code;
  RunEffect effect;
};

TEST(RunCode, ReportsTheStackPointerMovedAndValuesLeftOnTheRegisterStack) {
  // The second case pops the return address, pushes it twice and returns through one copy, so 4
  // bytes stay on the stack: -4. The third drops one extra word: +4.
  const CodeCase cases[] = {
      {"ret",                             {0xC3},                         {0,  0}},
      {"pop ecx; push ecx; push ecx; ret", {0x59, 0x51, 0x51, 0xC3},       {-4, 0}},
      {"pop ecx; pop edx; push ecx; ret",  {0x59, 0x5A, 0x51, 0xC3},       {4,  0}},
      {"fld1; ret",                        {0xD9, 0xE8, 0xC3},             {0,  1}},
      {"fld1; fldz; ret",                  {0xD9, 0xE8, 0xD9, 0xEE, 0xC3}, {0,  2}},
  };
  CodePage page;
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Copies just the bytes of the case; LoadCode would read CodeBufferSize bytes, past the end of
    // the vector.
    std::memcpy(page.Open(), c.code.data(), c.code.size());
    // 99 matches no case, so an effect left unwritten fails.
    RunEffect effect{99, 99};
    ASSERT_EQ(RunCodeGuarded(page.Bytes(), &effect), NoFpuFault);
    EXPECT_EQ(effect.stack_pointer_change, c.effect.stack_pointer_change);
    EXPECT_EQ(effect.fpu_depth_after, c.effect.fpu_depth_after);
    // Without this, the 1 left by the fourth case would make the fifth report 3.
    ResetFpu();
  }
}

}  // namespace
