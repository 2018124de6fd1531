// The package init: applications (and the design host) call it once, before anything else.
#pragma once

namespace kav {

// Registers every layer's classes and the package's resources, then each unit of the package.
// Repeating it changes nothing.
void InitializePackage();

}  // namespace kav
