// The platform's error classes: what escapes an event handler is shown in the error box.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/fpu.h"

// Base of every error the platform raises; its message is what the error box shows.
class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// message as the error box shows it: with a final "." unless it ends in a character that sorts
// at or before ".".
std::string ErrorBoxText(const std::string& message);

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

// Runs body() under the fault guard (platform/fpu.h says what may run there); a trapped x87
// exception inside it is thrown as EMathError.
template <class Body>
void Guarded(Body&& body) {
  FpuFault fault = RunGuarded([](void* context) { (*static_cast<Body*>(context))(); }, &body);
  if (fault != NoFpuFault) throw EMathError(fault);
}
