// The integrand as every rule of the driver sees it, and the runs of the rules.
#include <algorithm>
#include <cmath>

#include "quadrature/integration.h"
#include "quadrature/robust.h"

namespace robust {
namespace {

// Beyond this many scales from its finite end, a fault of the half-line rule marks where its far
// tail ends.
constexpr double FarFaultScale = 1000;

// The finite rule guards each of its calls this close to a limit, in units of the width: an
// integrand singular at a limit faults there, and a run ended by a fault is made again.
constexpr double GuardedLimitShare = 1e-12;

// Keeps a sample of the run, as far as there is room; its fault counts whether or not it is kept.
void Record(SampleStore* store, const Sample& sample) {
  if (sample.fault != NoFpuFault && store->first_fault == NoFpuFault) store->first_fault = sample.fault;
  if (store->count == SampleCapacity) {
    store->overflowed = true;
    return;
  }
  store->samples[store->count++] = sample;
  if (sample.fault == NoFpuFault && sample.value != 0) ++store->nonzero;
}

struct GuardedCall {
  const Integrand* f;
  double x;
  Extended value;
};

long double ProbedValue(double x, void* state) { return Probe(static_cast<IntegrationState*>(state), x).value; }

// Each rule as a run calls it, indexed by RuleKind.
typedef void (*RuleRunner)(Integrand f, const RuleCall& call, double* value, double* estimate, LevelSums* levels);

void RunFinite(Integrand f, const RuleCall& call, double* value, double* estimate, LevelSums* levels) {
  *value = IntegrateFinite(f, call.a, call.b, RobustTolerance, estimate, levels);
}
void RunHalfLine(Integrand f, const RuleCall& call, double* value, double* estimate, LevelSums* levels) {
  IntegrateSemiInfinite(f, call.a, RobustTolerance, value, estimate, levels);
}
void RunOscillatory(Integrand f, const RuleCall& call, double* value, double* estimate, LevelSums*) {
  IntegrateOscillatory(f, call.a, call.omega, RobustTolerance, value, estimate);
}

constexpr RuleRunner RuleRunners[] = {RunFinite, RunHalfLine, RunOscillatory};  // ORDER RuleKind

// Where the half-line rule's far faults begin to be judged as such: no call beyond is unguarded.
double FarStart(const RuleCall& call) {
  return call.kind == HalfLineRule ? call.a + FarFaultScale * std::max(1.0, std::fabs(call.a)) : Infinity;
}

struct RuleRun {
  IntegrationState* state;
  const RuleCall* call;
  double value, estimate;
  LevelSums* levels;
};

// One run of the rule, with calls strictly between unguarded_from and unguarded_to unguarded,
// its samples read.
Run RunOnce(IntegrationState* s, const RuleCall& call, double unguarded_from = Infinity,
            double unguarded_to = -Infinity) {
  StartSampling(s, call.mirrored, FarStart(call), unguarded_from, unguarded_to);
  s->far_faults_from = call.far_limit;
  s->far_fault = FpuInvalidOperation;
  Run run{};
  RuleRun rule{s, &call, 0, 0, &run.levels};
  run.aborted = RunGuarded(
      [](void* context) {
        auto* r = static_cast<RuleRun*>(context);
        RuleRunners[r->call->kind](Integrand{ProbedValue, r->state}, *r->call, &r->value, &r->estimate, r->levels);
        __asm__ volatile("fwait");
      },
      &rule);
  run.by_integrand = s->in_unguarded_call;
  s->in_unguarded_call = false;
  run.value = rule.value;
  run.estimate = rule.estimate;
  run.bend = std::numeric_limits<double>::quiet_NaN();
  if (run.aborted != NoFpuFault) return run;
  const double b = call.kind == FiniteRule ? call.b : Infinity;
  ReadRun(s, call.kind, call.a, b, &run);
  if (call.kind != FiniteRule) FindBend(call.kind, call.a, b, &run);
  return run;
}

}  // namespace

void StartSampling(IntegrationState* s, bool mirrored, double far_start, double unguarded_from,
                   double unguarded_to) {
  s->mirrored = mirrored;
  s->unguarded_from = unguarded_from;
  s->unguarded_to = unguarded_to;
  s->store.count = 0;
  s->store.nonzero = 0;
  s->store.first_fault = NoFpuFault;
  s->store.overflowed = false;
  s->far_start = far_start;
  s->far_faults_from = Infinity;
}

// Guarded, a call runs under its own guard, a fault noted with its abscissa and answered with 0,
// so that the rule runs on and the fault is judged afterwards by where it lies; the wait makes a
// fault pending from the integrand's last store its own. Unguarded, a fault ends the rule that
// runs.
Sample Probe(IntegrationState* s, double x) {
  if (__builtin_isgreaterequal(x, s->far_faults_from)) {
    const Sample far{x, 0, s->far_fault};
    Record(&s->store, far);
    return far;
  }
  ++s->evaluations;
  const double at = s->mirrored ? -x : x;
  if (__builtin_isgreater(x, s->unguarded_from) && __builtin_isless(x, s->unguarded_to)) {
    // A fault of the integrand, raised by the wait at the latest, ends the rule's run with this set.
    s->in_unguarded_call = true;
    const Sample sample{x, s->f(at), NoFpuFault};
    __asm__ volatile("fwait");
    s->in_unguarded_call = false;
    Record(&s->store, sample);
    return sample;
  }
  GuardedCall call{&s->f, at, 0};
  const FpuFault fault = RunGuarded(
      [](void* context) {
        auto* c = static_cast<GuardedCall*>(context);
        c->value = (*c->f)(c->x);
        __asm__ volatile("fwait");
      },
      &call);
  const Sample sample{x, fault == NoFpuFault ? call.value : 0, fault};
  if (fault != NoFpuFault && __builtin_isgreater(x, s->far_start) && __builtin_isless(x, s->far_faults_from)) {
    s->far_faults_from = x;
    s->far_fault = fault;
  }
  Record(&s->store, sample);
  return sample;
}

// A guard per call costs about as much as a cheap integrand. The finite and the half-line rule
// guard only their calls next to a finite limit, where an integrand that faults mostly does, and
// the half line's far ones, until a fault elsewhere has ended such a run; that run is made again
// with every call guarded, and so is every later one.
Run RunRule(IntegrationState* s, const RuleCall& call) {
  if (call.kind == OscillatoryRule || s->faulted) return RunOnce(s, call);
  const bool finite = call.kind == FiniteRule;
  const double next_to_limit = GuardedLimitShare * (finite ? call.b - call.a : std::max(1.0, std::fabs(call.a)));
  const Run run = RunOnce(s, call, call.a + next_to_limit, finite ? call.b - next_to_limit : FarStart(call));
  if (!run.by_integrand) return run;
  s->faulted = true;
  return RunOnce(s, call);
}

}  // namespace robust
