// The demo's answer to a load balancer's health check: whether its security database can be
// reached now.
#pragma once

#include <functional>

#include "DemoSecurity.h"

namespace kav {

// A check that makes one round trip to `database` on a connection of its own (opened again
// after a failure); true when it answered. One check at a time: one that has waited a second
// for another to end answers false.
std::function<bool()> DatabaseHealthCheck(const TDemoDatabase& database);

}  // namespace kav
