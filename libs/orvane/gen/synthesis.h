#pragma once

#include "system.h"
#include "vgenerator.h"

#include "orvane/sets/nameset.h"

namespace orvane {

// Supervisor synthesis for a plant and a specification, both deterministic, the
// specification's alphabet within the plant's. The closed loop is Plant || Specification;
// the supervisor is the closed loop restricted to the supremal sublanguage of its
// generated language that is
//   SupConClosed          controllable,
//   SupConCmplClosed      controllable and complete (every sequence can be continued),
//   SupConNormClosed      controllable and normal,
//   SupConNormCmplClosed  controllable, normal and complete,
// with respect to the plant, accessible, marked as the closed loop is. A System plant
// gives the controllable and observable events by its flags, else the alphabets given;
// the supervisor's events carry those flags. Its states are named "plant|spec" when
// names are on. Throws for non-deterministic arguments, specification events outside the
// plant's alphabet and alphabets over other symbol tables.
// O(R k + m) for R closed-loop states and m transitions; the normal variants add the
// observer of the closed loop (subsets of its states over the observable events).
void SupConClosed(const System& plant, const vGenerator& spec, vGenerator& sup);
void SupConClosed(const vGenerator& plant, const NameSet& contr, const vGenerator& spec, vGenerator& sup);
void SupConCmplClosed(const System& plant, const vGenerator& spec, vGenerator& sup);
void SupConCmplClosed(const vGenerator& plant, const NameSet& contr, const vGenerator& spec, vGenerator& sup);
void SupConNormClosed(const System& plant, const vGenerator& spec, vGenerator& sup);
void SupConNormClosed(const vGenerator& plant, const NameSet& contr, const NameSet& obs, const vGenerator& spec,
                      vGenerator& sup);
void SupConNormCmplClosed(const System& plant, const vGenerator& spec, vGenerator& sup);
void SupConNormCmplClosed(const vGenerator& plant, const NameSet& contr, const NameSet& obs,
                          const vGenerator& spec, vGenerator& sup);

// Whether the generated language of sup is controllable with respect to the plant: no
// reachable state of Plant || Sup where the plant enables an uncontrollable event of sup's
// alphabet that sup disables. Stops at the first violation.
bool IsControllable(const System& plant, const vGenerator& sup);
bool IsControllable(const vGenerator& plant, const NameSet& contr, const vGenerator& sup);

} // namespace orvane
