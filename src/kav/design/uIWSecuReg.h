// The package's design-time side as a design host learns it.
#pragma once

namespace kav {

// The palette page of the three dialog components.
inline constexpr const char* kavPalettePage = "Ostrel IW Security";

// Makes the package's 27 registrations in the design registry, in order: the component editors
// of the form policy and the security manager, the Policies and Version property editors, the
// field-name editors of the bindaries, and the three palette entries; then describes the
// package. A host calls it once, after InitializeDesignPackage.
void Register();

}  // namespace kav
