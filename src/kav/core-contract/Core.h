// The security core's registration function; the package init calls it after the platform's.
#pragma once

namespace kav {

// Registers the security manager, its bindaries and the form policy with their published
// properties. Repeating it changes nothing.
void RegisterCore();

}  // namespace kav
