#pragma once

// Whether this run reaches the design applications' control ports on this
// machine (Drawvane's 7979 and 7980, Affinity's 6767). The environment
// variable KERNOVA_HOST_CONTROL_PORTS=off turns them off: a run started by a
// test that is not about those applications then never talks to whatever
// listens there, and its clients try no address until one is given to them.
namespace Kernova::Connectors {

bool hostControlPortsReachable();

}  // namespace Kernova::Connectors
