#include <kav/platform/iw/IWPage.h>

#include <kav/platform/iw/IWAppForm.h>
#include <kav/platform/iw/IWControl.h>
#include <kav/platform/iw/IWHtml.h>
#include <kav/platform/iw/IWPatch.h>
#include <kav/platform/iw/IWServerInternalFiles.h>
#include <kav/platform/iw/SecureRandom.h>

namespace kav {

namespace {
TIWRenderContext ShellsOf(const TIWAppForm& form) {
  TIWRenderContext context;
  context.RenderInvisible = form.RenderInvisibleControls();
  context.ShellsOnly = true;
  RenderControls(form, nullptr, context);
  return context;
}

TIWRendering RenderingOf(const TIWAppForm& form, TIWRenderContext& shells) {
  TIWRendering r;
  r.FormSerial = form.Serial();
  r.Title = form.Title();
  r.LockUntilLoaded = form.LockUntilLoaded();
  r.LockOnSubmit = form.LockOnSubmit();
  if (form.ActiveControl()) r.ActiveControl = form.ActiveControl()->Name();
  r.Controls = std::move(shells.Controls);
  r.Inputs = std::move(shells.Inputs);
  r.Usable = std::move(shells.Usable);
  r.Writable = std::move(shells.Writable);
  for (TIWControlShell& shell : shells.Shells)
    r.Shells[shell.Control->Name()] = {std::move(shell.Parent), std::move(shell.Html)};
  return r;
}

bool InsideAny(const TIWControl& control, const std::set<const TIWControl*>& controls) {
  for (const TIWControl* p = control.Parent(); p; p = p->Parent())
    if (controls.contains(p)) return true;
  return false;
}

// The first later sibling that the browser already has, or empty: the new element goes last.
String NextSentSibling(const std::vector<TIWControlShell>& shells, size_t at,
                       const std::set<const TIWControl*>& added) {
  for (size_t i = at + 1; i < shells.size(); ++i)
    if (shells[i].Parent == shells[at].Parent && !added.contains(shells[i].Control))
      return shells[i].Control->Name();
  return String();
}
// Controls the page does not hold forget what they noted for it.
void DropAbsent(const TIWAppForm& form, const TIWRendering& rendering) {
  for (int i = 0; i < form.ComponentCount(); ++i) {
    auto* control = dynamic_cast<const TIWControl*>(form.Components(i));
    if (control && !rendering.Controls.contains(control->Name())) control->ContentDropped();
  }
}
}  // namespace

TIWRendering RenderForm(const TIWAppForm& form, String& body) {
  TIWRenderContext context;
  context.RenderInvisible = form.RenderInvisibleControls();
  RenderControls(form, nullptr, context);
  TIWRenderContext shells = ShellsOf(form);
  body = std::move(context.Html);
  return RenderingOf(form, shells);
}

void PageSent(const TIWAppForm& form, const TIWRendering& rendering) {
  for (int i = 0; i < form.ComponentCount(); ++i) {
    auto* control = dynamic_cast<const TIWControl*>(form.Components(i));
    if (control && rendering.Controls.contains(control->Name())) control->ContentSent();
  }
  DropAbsent(form, rendering);
}

void PatchPage(const TIWAppForm& form, TIWRendering& last, TIWPatch& patch) {
  TIWRenderContext shells = ShellsOf(form);
  const std::vector<TIWControlShell>& list = shells.Shells;
  // Controls new on the page, or under another parent now, go whole with what they hold.
  std::set<const TIWControl*> added;
  for (const TIWControlShell& shell : list) {
    auto was = last.Shells.find(shell.Control->Name());
    if (was == last.Shells.end() || was->second.Parent != shell.Parent) added.insert(shell.Control);
  }
  std::vector<String> wholes(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    if (!added.contains(list[i].Control) || InsideAny(*list[i].Control, added)) continue;
    TIWRenderContext whole;
    whole.RenderInvisible = form.RenderInvisibleControls();
    list[i].Control->RenderHTML(whole);
    wholes[i] = std::move(whole.Html);
  }

  // Rendering is done: from here on the page's record and the controls' notes move together.
  for (const auto& [name, shell] : last.Shells)
    if (!shells.Controls.contains(name)) patch.Remove(name);
  for (const TIWControl* control : added)
    if (last.Shells.contains(control->Name())) patch.Remove(control->Name());  // moved
  for (size_t i = 0; i < list.size(); ++i) {
    const TIWControlShell& shell = list[i];
    if (InsideAny(*shell.Control, added)) {
      shell.Control->ContentSent();
    } else if (added.contains(shell.Control)) {
      patch.Insert(wholes[i], shell.Parent, NextSentSibling(list, i, added));
      shell.Control->ContentSent();
    } else if (last.Shells.at(shell.Control->Name()).Html != shell.Html) {
      if (shell.Control->PatchedInPlace())
        patch.Update(shell.Html);
      else
        patch.Replace(shell.Html);
    }
  }
  for (const TIWControlShell& shell : list)
    if (!added.contains(shell.Control) && !InsideAny(*shell.Control, added))
      shell.Control->WriteContentPatch(patch);
  const int64_t seq = last.Seq;
  last = RenderingOf(form, shells);
  last.Seq = seq;
  DropAbsent(form, last);
}

String PageElement(const TIWRendering& rendering, const String& token, const String& body,
                   const String& error) {
  String html = "<div id=\"IW_Page\" data-iw-form=\"" + IntToStr(rendering.FormSerial) +
                "\" data-iw-seq=\"" + IntToStr(rendering.Seq) + "\" data-iw-token=\"" +
                MaskToken(token) + "\"";
  if (rendering.LockOnSubmit) html += " data-iw-lock-on-submit";
  if (!rendering.ActiveControl.empty())
    html += " data-iw-focus=\"" + HtmlEscape(rendering.ActiveControl) + "\"";
  html += ">";
  // A rule per image, so that an item names its image by a class.
  if (String rules = TIWServerInternalFiles::ImageRules(); !rules.empty())
    html += "<style>" + rules + "</style>";
  if (!error.empty())
    html +=
        "<div id=\"IW_Error\" class=\"iw-error\" role=\"alert\">" + HtmlEscape(error) + "</div>";
  // Appended, not concatenated: a whole page runs to megabytes.
  html.reserve(html.size() + body.size() + 64);
  // Screen readers find the page by its heading; the page shows its title its own way.
  html += "<h1 class=\"iw-title\">" + HtmlEscape(rendering.Title) + "</h1>";
  html += "<div class=\"iw-form\" data-iw-slot>";
  html += body;
  html += "</div></div>";
  return html;
}

String PageDocument(const TIWRendering& rendering, const String& pageElement) {
  String veil = rendering.LockUntilLoaded ? " class=\"iw-loading\"" : "";
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
         HtmlEscape(rendering.Title) +
         "</title><link rel=\"icon\" href=\"/favicon.svg\" type=\"image/svg+xml\">"
         "<link rel=\"stylesheet\" href=\"/iw/client.css\">"
         "<script src=\"/iw/client.js\" defer></script></head><body" +
         veil + "><main>" + pageElement + "</main><div id=\"IW_Veil\"></div></body></html>\n";
}

String EventAnswer(const TIWRendering& rendering, const String& pageElement) {
  String answer = "{\"title\":" + JsonQuote(rendering.Title) + ",\"page\":";
  answer += JsonQuote(pageElement);
  answer += '}';
  return answer;
}

String PatchAnswer(const TIWRendering& rendering, const String& token, const TIWPatch& patch,
                   const String& error) {
  return "{\"title\":" + JsonQuote(rendering.Title) + ",\"seq\":" + IntToStr(rendering.Seq) +
         ",\"token\":\"" + MaskToken(token) + "\"" + ",\"error\":" + JsonQuote(error) +
         ",\"patch\":" + patch.Json() + "}";
}

}  // namespace kav
