// A form written as a page: the HTML the browser gets, and what the server remembers of it to
// check the events posted from it.
#pragma once

#include <set>

#include "SysUtils.h"

class TIWAppForm;

struct TIWRendering {
  int64_t FormSerial = -1;  // the form it was rendered from; -1: none
  int64_t Seq = 0;          // the sequence number the page carries
  String Title;
  bool LockUntilLoaded = false;
  bool LockOnSubmit = false;
  String Body;  // the controls' HTML
  std::set<String, std::less<>> Controls;
  std::set<String, std::less<>> Inputs;
};

// Writes the form's controls; runs no handler.
TIWRendering RenderForm(const TIWAppForm& form);
// The page element: what the client script needs to post, and `error` (escaped) above the
// controls when there is one.
String PageElement(const TIWRendering& rendering, const String& token, const String& error);
// A whole HTML document around a page element.
String PageDocument(const TIWRendering& rendering, const String& pageElement);
// The answer to an event: JSON with the title and the page element.
String EventAnswer(const TIWRendering& rendering, const String& pageElement);
