// The run-time library's registration function; the package init calls it first.
#pragma once

namespace kav {

// Registers the library's own classes (TComponent, TFont, TStringList, ...). Repeating it
// changes nothing.
void RegisterRtl();

}  // namespace kav
