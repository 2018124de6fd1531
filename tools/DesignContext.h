// What the host's command units share: the opened form, where answers go, and the selection.
#pragma once

#include <iosfwd>

#include "DesignSession.h"
#include "Selection.h"

namespace kav {

// Without a session (null) the commands can be listed but not run, as --help does.
struct TDesignContext {
  TDesignSession* Session;
  std::ostream& Out;
  TSelection Selection;

  TComponent* Root() const { return Session->Root(); }
};

}  // namespace kav
