// A formula compiled into its own code page and run the way the window runs its integrand: made
// current, then called through EvaluateIntegrand, which finds x by name, stores the abscissa,
// calls the code and reads ResultSlot.
#pragma once

#include "app/main_window.h"
#include "compiler/compiler.h"
#include "platform/code_memory.h"

#include <stdexcept>
#include <string>

class CompiledFormula {
 public:
  explicit CompiledFormula(const char* text) : code_(AllocateCodePage()) {
    int position;
    if (CompileExpression(text, code_, &ResultSlot, &position) != NoError) {
      FreeCodePage(code_);
      throw std::runtime_error(std::string("does not compile: ") + text);
    }
  }
  ~CompiledFormula() { FreeCodePage(code_); }
  CompiledFormula(const CompiledFormula&) = delete;
  CompiledFormula& operator=(const CompiledFormula&) = delete;

  // Makes this formula the one that EvaluateIntegrand runs.
  void MakeCurrent() const { CurrentCode = reinterpret_cast<void (*)()>(code_); }

  double operator()(double at) const {
    MakeCurrent();
    return EvaluateIntegrand(at);
  }

 private:
  unsigned char* code_;
};
