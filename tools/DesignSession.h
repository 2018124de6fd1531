// TDesignSession: a stored form opened in design state, as the editors see it through IDesigner.
#pragma once

#include <kav/platform/designide/Designer.h>
#include <kav/platform/iw/IWApplication.h>
#include <kav/platform/iw/IWServerController.h>
#include <kav/platform/rtl/Streaming.h>

namespace kav {

// A form file that cannot be read or written.
KAV_DECLARE_EXCEPTION(EFileError, Exception)

class TDesignSession : public IDesigner {
 public:
  // Reads the file in design state: handler names stay unbound and form events do not fire.
  // Raises EFileError when the file cannot be read, EStreamReadError when it is no valid form.
  explicit TDesignSession(String fileName);

  TComponent* Root() const override { return FRoot.get(); }
  void Modified() override { FModified = true; }

  const String& FileName() const { return FFileName; }
  // The class the file names; the root is of this class or of its nearest registered ancestor.
  const TStreamedClass& StreamedClass() const { return FStreamedClass; }
  // Whether the form changed since it was opened or last saved.
  bool IsModified() const { return FModified; }

  // Writes the form under the class the file named, to `fileName` (which becomes the session's
  // file); the file is replaced only once the whole form is written. A symbolic link is followed
  // and stays a link; a file with other hard links is rewritten in place so that they all see
  // the new form. A file read-only for the user is refused unless `force`.
  void Save(const String& fileName, bool force = false);

 private:
  String FFileName;
  // A web form lives in a web application, also in design state; this one serves no requests.
  // Declared before the root, so that the root is freed first and leaves the application.
  TIWServerController FController;
  TOwned<TIWApplication> FApplication;
  TOwned<TComponent> FRoot;
  TStreamedClass FStreamedClass;
  bool FModified = false;
};

}  // namespace kav
