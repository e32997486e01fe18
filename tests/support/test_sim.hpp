#pragma once
#include <memory>

#include "admin_sim.hpp"

namespace tavelune::test {

// Options of a simulator for one test: any free loopback port.
inline sim::SimOptions test_sim_options() {
  sim::SimOptions o;
  o.port = 0;
  return o;
}

// A started simulator, or null when it could not bind.
inline std::unique_ptr<sim::AdminSim> start_test_sim(sim::SimOptions o = test_sim_options()) {
  auto s = std::make_unique<sim::AdminSim>(o);
  if (!s->start()) return nullptr;
  return s;
}

}  // namespace tavelune::test
