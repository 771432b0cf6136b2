/*
 * Spells out the x86 code that compiler tests expect and runs the compiler with its global hooks
 * set for one call. The builders return byte strings joined with +, up to a whole program; they
 * embed addresses of live objects, so the bytes hold only within this process. The compile helpers
 * clear their hook whether CompileGuarded returns or throws, and copy results out of shared
 * globals.
 */
#include "tests/compiler/compiled_code.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "compiler/reading.h"
#include "mathlib/mathlib.h"

Bytes operator+(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

std::string Hex(const unsigned char* bytes, std::size_t count) {
  std::string text;
  char digits[4];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(digits, sizeof digits, i ? " %02X" : "%02X", bytes[i]);
    text += digits;
  }
  return text;
}

std::string Hex(const Bytes& bytes) { return Hex(bytes.data(), bytes.size()); }

Bytes Int32(std::uint32_t value) {
  // Least significant byte first, as x86 stores it: 256 becomes 00 01 00 00.
  return {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
          static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
}

// Int32 keeps the low 32 bits, a whole address only in a 32-bit process.
Bytes Address(const void* address) { return Int32(reinterpret_cast<std::uintptr_t>(address)); }

Bytes WithAddress(unsigned char first, unsigned char second, const void* address) {
  return Bytes{first, second} + Address(address);
}

Bytes Load(const void* slot) { return WithAddress(0xDD, 0x05, slot); }

Bytes HandlerCall(int function) {
  return Bytes{0xB8} + Int32(function) + Bytes{0xFF, 0x14, 0x85} + Address(HandlerTable);
}

Bytes ExtendedCall(int function) {
  return WithAddress(0xFF, 0x15, &ExternalFunctionTable[function - FirstExtendedFunction].routine) +
         Bytes{0x83, 0xC4, 0x08};
}

Bytes PushSlot(const double* slot) {
  // The stack grows downwards, so pushing the upper half first leaves the double in its normal
  // memory order.
  return WithAddress(0xFF, 0x35, reinterpret_cast<const char*>(slot) + 4) + WithAddress(0xFF, 0x35, slot);
}

Bytes Program(const Bytes& body) {
  return Bytes{0x90} + body + WithAddress(0xDD, 0x1D, &ResultSlot) + Bytes{0xC3};
}

double* Variable(const char* name) { return FindVariable(name); }

namespace {

std::string captured_trace;

void CaptureTraceLine(const char* line, int length) { captured_trace.append(line, length); }

}  // namespace

Compiled CompileCapturing(const char* text, unsigned char* code) {
  Compiled compiled{NoError, -1, ""};
  captured_trace.clear();
  CompilerTrace = CaptureTraceLine;
  try {
    compiled.status = CompileGuarded(text, code, &compiled.position);
  } catch (...) {
    // Otherwise later compilations would go on appending to captured_trace.
    CompilerTrace = nullptr;
    throw;
  }
  CompilerTrace = nullptr;
  compiled.trace = captured_trace;
  return compiled;
}

ReadCompilation CompileReading(const std::string& text) {
  // The fixed fill makes bytes the compiler does not write equal between runs, so whole buffers
  // can be compared.
  ReadCompilation compilation{NoError, Bytes(CodeBufferSize, 0xA5), {}, ""};
  FormulaReading reading;
  CompilerReading = StartReading(&reading);
  int position;
  try {
    compilation.status = CompileGuarded(text.c_str(), compilation.code.data(), &position);
  } catch (...) {
    // The hook was made from the address of a local, so it must not outlive this call.
    CompilerReading = {};
    throw;
  }
  CompilerReading = {};
  compilation.constants.resize(ConstantPoolSize);
  // Copied as bits, so that comparing tells 0 from -0 and finds identical NaNs equal.
  std::memcpy(compilation.constants.data(), ConstantPool, sizeof ConstantPool);
  if (compilation.status == NoError && FormulaAsRead(reading)) compilation.reading = FormulaAsRead(reading);
  return compilation;
}

// For example, "exp(-x^2)" reads as "exp((-x)^2)", which must compile to the same bytes and read
// unchanged.
void ExpectReadingCompilesAlike(const std::string& formula, const ReadCompilation& original) {
  const ReadCompilation again = CompileReading(original.reading);
  EXPECT_EQ(again.status, NoError) << formula << " read as " << original.reading;
  EXPECT_EQ(Hex(again.code), Hex(original.code)) << formula << " read as " << original.reading;
  EXPECT_EQ(again.constants, original.constants) << formula << " read as " << original.reading;
  EXPECT_EQ(again.reading, original.reading) << formula;
}
