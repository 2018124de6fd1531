// The design host's package init: what a host calls once before Register.
#pragma once

namespace kav {

// Runs the package init (InitializePackage), then registers the desktop forms' classes, the
// design side's form definitions and the About dialog's class. Repeating it changes nothing.
void InitializeDesignPackage();

}  // namespace kav
