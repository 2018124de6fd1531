// A form written as a page: the HTML the browser gets, what the server remembers of it to check
// the events posted from it, and the patch that brings a page the browser holds up to date.
#pragma once

#include <map>
#include <set>

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

class TIWAppForm;
class TIWPatch;

struct TIWRendering {
  struct TShell {
    String Parent;  // empty: the form
    String Html;
  };
  int64_t FormSerial = -1;  // the form it was rendered from; -1: none
  int64_t Seq = 0;          // the sequence number the page carries
  String Title;
  bool LockUntilLoaded = false;
  bool LockOnSubmit = false;
  String ActiveControl;  // the control focused when the page is shown; empty: none
  std::set<String, std::less<>> Controls;
  std::set<String, std::less<>> Inputs;
  std::set<String, std::less<>> Usable;    // controls written visible and enabled
  std::set<String, std::less<>> Writable;  // inputs written taking a value
  // Each control's element without what it holds, as the browser has it.
  std::map<String, TShell, std::less<>> Shells;
};

// Writes the form's controls into `body`; runs no handler and changes nothing.
TIWRendering RenderForm(const TIWAppForm& form, String& body);
// After the browser got the whole page of `form`: its controls learn what the browser holds.
void PageSent(const TIWAppForm& form, const TIWRendering& rendering);
// The changes since `last`, a page of this form that the browser holds, into `patch`; `last`
// becomes the page as patched. When rendering fails, nothing has changed.
void PatchPage(const TIWAppForm& form, TIWRendering& last, TIWPatch& patch);

// The page element: what the client script needs to post, and `error` (escaped) above the
// controls' HTML when there is one.
String PageElement(const TIWRendering& rendering, const String& token, const String& body,
                   const String& error);
// A whole HTML document around a page element.
String PageDocument(const TIWRendering& rendering, const String& pageElement);
// The answers to an event: JSON {"title", "page"} with a whole page element, or
// {"title", "seq", "token", "error", "patch"} with the changes to the page the browser shows.
// Page elements and patch answers carry the anti-forgery token masked anew.
String EventAnswer(const TIWRendering& rendering, const String& pageElement);
String PatchAnswer(const TIWRendering& rendering, const String& token, const TIWPatch& patch,
                   const String& error);

}  // namespace kav
