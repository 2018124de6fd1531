// Reading a component tree from JSON (the format is described in Streaming.h).
//
// Reading creates the root's components, sets their visual parents, applies the published
// properties in file order, binds events to the handlers the root's class publishes, resolves
// component references once the whole file is read (so a reference may name a component that
// comes later) and finally calls Loaded() on every component read, the root last. A component
// the root already owns under a file's name (one its constructor made) is read into, not made
// again. Every failure raises EStreamReadError naming the file and the JSON path; nothing the
// reading made is left behind.
#pragma once

#include <kav/platform/rtl/Streaming.h>

namespace kav {

// Reads a form definition into `root`, a constructed object of the file's class or one derived
// from it (a form calls this from its most derived constructor). On failure the components the
// reading made are freed again before the error propagates. A root in design state keeps
// handler names unbound, as ReadDesignedComponent does.
void ReadComponent(TComponent* root, std::string_view json, const String& fileName);
// The same from a compiled-in resource; the resource's name stands for the file name.
void ReadComponentResource(TComponent* root, std::string_view resourceName);

// Creates the root from the file's class (it must be registered) and reads it.
TOwned<TComponent> ReadRootComponent(std::string_view json, const String& fileName);

// A stored form opened by a design host.
struct TDesignedRoot {
  TOwned<TComponent> Root;
  TStreamedClass StreamedClass;  // what the file named; WriteComponent writes it back
};
// Design state: the root and its components are csDesigning, so their events do not fire;
// handler names are kept unbound, as written; a root class the program does not know opens as
// the nearest ancestor the file names that is registered.
TDesignedRoot ReadDesignedComponent(std::string_view json, const String& fileName);

}  // namespace kav
