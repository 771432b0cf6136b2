// The platform's error classes: what escapes an event handler is shown in the error box.
#pragma once

#include <stdexcept>

// Base of every error the platform raises; its message is what the error box shows.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The kinds of x87 exception that are unmasked under the program's control word.
enum FpuFault {
  NoFpuFault,
  FpuZeroDivide,
  FpuInvalidOperation,
  FpuOverflow,
};

// Text of a fault as the error box shows it, before the final ".".
const char* FpuFaultMessage(FpuFault fault);

// A trapped floating-point exception, raised at the boundary of a guarded computation.
class EMathError : public Exception {
 public:
  explicit EMathError(FpuFault fault) : Exception(FpuFaultMessage(fault)), fault_(fault) {}
  FpuFault fault() const { return fault_; }

 private:
  FpuFault fault_;
};

// A text that the number conversion does not accept; the message quotes the text as typed.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};
