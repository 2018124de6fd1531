// Writing a component tree as JSON (the format is described in Streaming.h).
#pragma once

#include <kav/platform/rtl/Streaming.h>

namespace kav {

// The root with its published properties and the components it owns, in order, each with its
// visual parent. Properties equal to their declared default are left out, and so are those
// registered as not stored; a sub-object (a font) is written whole, because its owner may have
// given it other starting values than its class declares.
// Raises EWriteError for a value the format cannot hold: a reference to a component outside
// the root or without a name, a float that is not finite, an enumeration ordinal without a name.
String WriteComponent(TComponent* root);
// Writes the root under the class a file named, for a design host that opened the file as one
// of the class's ancestors.
String WriteComponent(TComponent* root, const TStreamedClass& streamedClass);

}  // namespace kav
