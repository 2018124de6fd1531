// The desktop forms layer's registration function; the package init calls it after RegisterRtl.
#pragma once

namespace kav {

// Registers TForm, TLabel, TButton, TImage, TBevel and TTreeView with their published
// properties. Repeating it changes nothing.
void RegisterForms();

}  // namespace kav
