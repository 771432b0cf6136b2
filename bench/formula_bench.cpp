// Running and compiling formulas: our compiled x87 code, run through the window's own integrand,
// against the same formula written in C++ (the native bound), muParser's bytecode and fparser
// after Optimize; compiling them, with fparser's Parse and Optimize as one engine.
#include "bench/bench_table.h"
#include "bench/compiled_formula.h"
#include "compiler/compiler.h"
#include "platform/code_memory.h"
#include "platform/fpu.h"
#include "platform/trace.h"

#include <fparser.hh>
#include <muParser.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

double Factorial(double v) { return std::tgamma(v + 1.0); }
double GammaOf(double v) { return std::tgamma(v); }

struct Formula {
  const char* name;
  const char* ours;
  const char* muparser;
  const char* fparser;
  double (*native)(double);
  bool integer_power;  // our ^ always calls the pow routine, where the peers multiply
};

// clang-format off
const Formula formulas[] = {
  {"identity",   "x",                        "x",                        "x",                        [](double x) { return x; },                                     false},
  {"polynomial", "x^2+3*x+1",                "x^2+3*x+1",                "x^2+3*x+1",                [](double x) { return x * x + 3 * x + 1; },                     true},
  {"quotient",   "(x+1)/(x*x+2)",            "(x+1)/(x*x+2)",            "(x+1)/(x*x+2)",            [](double x) { return (x + 1) / (x * x + 2); },                 false},
  {"sqrt",       "sqrt(x+1)*x",              "sqrt(x+1)*x",              "sqrt(x+1)*x",              [](double x) { return std::sqrt(x + 1) * x; },                  false},
  {"exp-ln",     "exp(-x)*ln(x+2)",          "exp(-x)*ln(x+2)",          "exp(-x)*log(x+2)",         [](double x) { return std::exp(-x) * std::log(x + 2); },        false},
  {"trig",       "sin(x)*cos(x)+tan(x/3)",   "sin(x)*cos(x)+tan(x/3)",   "sin(x)*cos(x)+tan(x/3)",   [](double x) { return std::sin(x) * std::cos(x) + std::tan(x / 3); }, false},
  {"pow-real",   "x^1.5+2^x",                "x^1.5+2^x",                "x^1.5+2^x",                [](double x) { return std::pow(x, 1.5) + std::pow(2.0, x); },   false},
  {"nested",     "sin(cos(exp(x/4)))",       "sin(cos(exp(x/4)))",       "sin(cos(exp(x/4)))",       [](double x) { return std::sin(std::cos(std::exp(x / 4))); },   false},
  {"atan2",      "atan2(sin(x),cos(x)+2)",   "atan2(sin(x),cos(x)+2)",   "atan2(sin(x),cos(x)+2)",   [](double x) { return std::atan2(std::sin(x), std::cos(x) + 2); }, false},
  {"lorentz",    "1/(1+x*x)",                "1/(1+x*x)",                "1/(1+x*x)",                [](double x) { return 1 / (1 + x * x); },                       false},
  {"factorial",  "(x+1)!",                   "fact(x+1)",                "fact(x+1)",                [](double x) { return Factorial(x + 1); },                      false},
  {"gamma",      "gamma(x+1.5)",             "gamma(x+1.5)",             "gamma(x+1.5)",             [](double x) { return GammaOf(x + 1.5); },                      false},
};
// clang-format on

constexpr int AbscissaCount = 64;
double abscissas[AbscissaCount];

void FillAbscissas() {
  for (int i = 0; i < AbscissaCount; ++i) abscissas[i] = 0.05 + 0.9 * i / (AbscissaCount - 1);
}

mu::Parser MakeMuParser(const char* text, double* x) {
  mu::Parser parser;
  parser.DefineFun("fact", Factorial);
  parser.DefineFun("gamma", GammaOf);
  parser.DefineVar("x", x);
  parser.SetExpr(text);
  return parser;
}

// fparser with the functions that the formulas need beyond its own.
void AddPeerFunctions(FunctionParser& fp) {
  fp.AddFunction("fact", [](const double* v) { return Factorial(v[0]); }, 1);
  fp.AddFunction("gamma", [](const double* v) { return GammaOf(v[0]); }, 1);
}

void MakeFparser(FunctionParser& parser, const char* text) {
  AddPeerFunctions(parser);
  if (parser.Parse(text, "x") >= 0) throw std::runtime_error(std::string("fparser: ") + text);
  parser.Optimize();
}

// Tolerance of the agreement check: the gamma rows compare a Lanczos approximation with libm.
double Tolerance(const Formula& f) {
  return std::string(f.ours).find_first_of("!g") != std::string::npos ? 1e-13 : 1e-15;
}

// Every contender must compute the same values before any of them is timed.
void CheckAgreement(const Formula& f) {
  CompiledFormula ours(f.ours);
  double mu_x = 0;
  mu::Parser mu = MakeMuParser(f.muparser, &mu_x);
  FunctionParser fp;
  MakeFparser(fp, f.fparser);
  for (double at : {0.1, 0.37, 0.8}) {
    double native = f.native(at);
    mu_x = at;
    double values[] = {ours(at), mu.Eval(), fp.Eval(&at)};
    for (double value : values)
      if (!(std::fabs(value - native) <= Tolerance(f) * std::fabs(native)))
        throw std::runtime_error(std::string("contenders disagree on ") + f.name);
  }
}

void RunNative(benchmark::State& state, const Formula* f) {
  double (*volatile function)(double) = f->native;  // called through a pointer, not inlined
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(function(abscissas[i]));
    i = (i + 1) & (AbscissaCount - 1);
  }
}

// The window's path: the integrand the command hands the quadrature, x bound once.
void RunOurs(benchmark::State& state, const Formula* f) {
  CompiledFormula ours(f->ours);
  ours.MakeCurrent();
  const Integrand integrand = CompiledIntegrand();
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(integrand(abscissas[i]));
    i = (i + 1) & (AbscissaCount - 1);
  }
}

void RunMuParser(benchmark::State& state, const Formula* f) {
  double x = 0;
  mu::Parser mu = MakeMuParser(f->muparser, &x);
  mu.Eval();  // the first evaluation builds the bytecode
  int i = 0;
  for (auto _ : state) {
    x = abscissas[i];
    benchmark::DoNotOptimize(mu.Eval());
    i = (i + 1) & (AbscissaCount - 1);
  }
}

void RunFparser(benchmark::State& state, const Formula* f) {
  FunctionParser fp;
  MakeFparser(fp, f->fparser);
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fp.Eval(&abscissas[i]));
    i = (i + 1) & (AbscissaCount - 1);
  }
}

// Compilation. The compiler hands two trace lines per formula to the trace writer, as in the
// program; standard output is /dev/null while this program runs (the table goes to standard error).
void CompileOurs(benchmark::State& state, std::string text) {
  unsigned char code[CodeBufferSize];
  int position;
  for (auto _ : state) benchmark::DoNotOptimize(CompileExpression(text.c_str(), code, &ResultSlot, &position));
  state.counters["chars"] = text.size();
}

// What every compilation pays for its page: opening it wipes it.
void FlipCodePage(benchmark::State& state) {
  CodePage page;
  for (auto _ : state) benchmark::DoNotOptimize(page.Open(CodeBufferSize));
}

// What every command pays once, for up to three compilations: the page taken (its writable view
// made accessible, the wipe) and given back (the view made inaccessible).
void TakeCodePage(benchmark::State& state) {
  for (auto _ : state) CodePage page;
}

void CompileMuParser(benchmark::State& state, std::string text) {
  double x = 0.5;
  mu::Parser mu = MakeMuParser("x", &x);
  for (auto _ : state) {
    mu.SetExpr(text);
    benchmark::DoNotOptimize(mu.Eval());
  }
}

// fparser's engine is Parse and Optimize: the running times above are after both.
void CompileFparser(benchmark::State& state, std::string text) {
  FunctionParser fp;
  AddPeerFunctions(fp);
  for (auto _ : state) {
    benchmark::DoNotOptimize(fp.Parse(text, "x"));
    fp.Optimize();
  }
}

void ParseFparser(benchmark::State& state, std::string text) {
  FunctionParser fp;
  AddPeerFunctions(fp);
  for (auto _ : state) benchmark::DoNotOptimize(fp.Parse(text, "x"));
}

// A formula of about length characters, valid in all three languages, built from a cycle of terms.
std::string GeneratedFormula(size_t length) {
  static const char* const terms[] = {"x*2.5", "sin(x)", "(x+1)/3", "sqrt(x+4)", "x*x"};
  std::string text = "x";
  for (int i = 0; text.size() + 1 + std::string(terms[i % 5]).size() <= length; ++i)
    text += std::string("+") + terms[i % 5];
  while (text.size() + 2 <= length) text += "+x";
  return text;
}

const size_t generated_lengths[] = {10, 50, 100, 199};

void PrintTables(const TableReporter& table) {
  std::fprintf(stderr, "\n### Running a compiled formula (ns per call: median (min–max) of %d repetitions)\n\n",
               RepetitionCount);
  std::fprintf(stderr, "| formula | native | ours | muParser | fparser | ours/native | muParser/ours | fparser/ours |\n");
  std::fprintf(stderr, "|---|---:|---:|---:|---:|---:|---:|---:|\n");
  for (const Formula& f : formulas) {
    std::string base = std::string("eval/") + f.name + "/";
    Spread native = table.Seconds(base + "native").Scaled(1e9), ours = table.Seconds(base + "ours").Scaled(1e9);
    Spread mu = table.Seconds(base + "muparser").Scaled(1e9), fp = table.Seconds(base + "fparser").Scaled(1e9);
    std::fprintf(stderr, "| `%s`%s | %s | %s | %s | %s | %s | %s | %s |\n", f.ours,
                 f.integer_power ? " (integer power)" : "", Cell(native, 1).c_str(), Cell(ours, 1).c_str(),
                 Cell(mu, 1).c_str(), Cell(fp, 1).c_str(), Ratio(ours, native).c_str(), Ratio(mu, ours).c_str(),
                 Ratio(fp, ours).c_str());
  }
  const Spread flip = table.Seconds("compile/page-flip").Scaled(1e6);
  const Spread take = table.Seconds("compile/page-take").Scaled(1e6);
  std::fprintf(stderr, "\n### Compiling a formula (µs per compilation: median (min–max) of %d repetitions)\n\n",
               RepetitionCount);
  std::fprintf(stderr, "Opening the code page (its wipe): %s µs of each compilation of ours. "
               "Taking the page and giving it back, once a command of three compilations: %s µs.\n\n",
               Cell(flip, 3).c_str(), Cell(take, 3).c_str());
  std::fprintf(stderr,
               "| formula | chars | ours | ours with its page | muParser | fparser Parse+Optimize | fparser Parse alone | "
               "muParser/ours | fparser/ours | muParser/ours with its page | fparser/ours with its page |\n");
  std::fprintf(stderr, "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  auto row = [&](const std::string& label, const std::string& text) {
    std::string base = "compile/" + label + "/";
    Spread ours = table.Seconds(base + "ours").Scaled(1e6), mu = table.Seconds(base + "muparser").Scaled(1e6);
    Spread fp = table.Seconds(base + "fparser").Scaled(1e6), parse = table.Seconds(base + "fparser-parse").Scaled(1e6);
    // The compilation, its open, and its third of the command's take.
    const Spread paged{ours.median + flip.median + take.median / 3, ours.min + flip.min + take.min / 3,
                       ours.max + flip.max + take.max / 3};
    std::fprintf(stderr, "| `%s` | %zu | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n",
                 text.size() > 24 ? (text.substr(0, 21) + "...").c_str() : text.c_str(), text.size(),
                 Cell(ours, 3).c_str(), Cell(paged, 3).c_str(), Cell(mu, 3).c_str(), Cell(fp, 3).c_str(),
                 Cell(parse, 3).c_str(), Ratio(mu, ours).c_str(), Ratio(fp, ours).c_str(), Ratio(mu, paged).c_str(),
                 Ratio(fp, paged).c_str());
  };
  for (const Formula& f : formulas) row(f.name, f.ours);
  for (size_t length : generated_lengths) row("generated-" + std::to_string(length), GeneratedFormula(length));
}

void RegisterAll() {
  for (const Formula& f : formulas) {
    CheckAgreement(f);
    std::string base = std::string("eval/") + f.name + "/";
    benchmark::RegisterBenchmark((base + "native").c_str(), RunNative, &f);
    benchmark::RegisterBenchmark((base + "ours").c_str(), RunOurs, &f);
    benchmark::RegisterBenchmark((base + "muparser").c_str(), RunMuParser, &f);
    benchmark::RegisterBenchmark((base + "fparser").c_str(), RunFparser, &f);
  }
  auto compile_row = [](const std::string& label, const std::string& ours, const std::string& mu,
                        const std::string& fp) {
    std::string base = "compile/" + label + "/";
    benchmark::RegisterBenchmark((base + "ours").c_str(), CompileOurs, ours);
    benchmark::RegisterBenchmark((base + "muparser").c_str(), CompileMuParser, mu);
    benchmark::RegisterBenchmark((base + "fparser").c_str(), CompileFparser, fp);
    benchmark::RegisterBenchmark((base + "fparser-parse").c_str(), ParseFparser, fp);
  };
  benchmark::RegisterBenchmark("compile/page-flip", FlipCodePage);
  benchmark::RegisterBenchmark("compile/page-take", TakeCodePage);
  for (const Formula& f : formulas) compile_row(f.name, f.ours, f.muparser, f.fparser);
  for (size_t length : generated_lengths) {
    std::string text = GeneratedFormula(length);
    CompiledFormula check(text.c_str());
    compile_row("generated-" + std::to_string(length), text, text, text);
  }
}

}  // namespace

int main(int argc, char** argv) {
  InitializeBenchmarks(&argc, argv);
  FillAbscissas();
  // As the program's entry point does: the compiler's trace lines go to standard output, which is
  // /dev/null here (the tables go to standard error).
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  CompilerTrace = WriteTrace;
  // As in the window, formulas run and fold under the program's control word, which fpu.cpp
  // loads before main: this use of it keeps that file in the program.
  if (FpuControlWord() != ProgramControlWord) {
    std::fprintf(stderr, "formula_bench: control word %04X\n", FpuControlWord());
    return 1;
  }
  try {
    RegisterAll();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "formula_bench: %s\n", error.what());
    return 1;
  }
  return RunAndPrintTable(PrintTables);
}
