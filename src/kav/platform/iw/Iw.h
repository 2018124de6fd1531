// The web layer's registration function; the package init calls it after RegisterRtl.
#pragma once

namespace kav {

// Registers the web layer's classes with their published properties and events, its client
// script and style sheet as internal files. Repeating it changes nothing.
void RegisterIw();

}  // namespace kav
