// IDesigner: what the design host tells editors about the form being designed.
#pragma once

namespace kav {

class TComponent;

class IDesigner {
 public:
  virtual ~IDesigner() = default;
  // The form being designed: the root of the component tree the editors work on.
  virtual TComponent* Root() const = 0;
  // The designed form changed; the host marks it as unsaved.
  virtual void Modified() = 0;
};

}  // namespace kav
