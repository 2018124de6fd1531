// TPersistent: objects that can be assigned from one another and have an owner for naming.
#pragma once

#include <kav/platform/rtl/Object.h>

namespace kav {

class TPersistent : public TObject {
 public:
  KAV_CLASS(TPersistent, TObject)

  // Copies `source` into this object by asking the source to assign itself to it; a source that
  // cannot be assigned raises EConvertError "Cannot assign a X to a Y.".
  virtual void Assign(TPersistent* source);
  virtual TPersistent* GetOwner() { return nullptr; }

 protected:
  virtual void AssignTo(TPersistent* dest);
};

}  // namespace kav
