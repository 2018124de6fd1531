#include "IWPage.h"

#include "IWAppForm.h"
#include "IWControl.h"
#include "IWHtml.h"

TIWRendering RenderForm(const TIWAppForm& form) {
  TIWRenderContext context;
  context.RenderInvisible = form.RenderInvisibleControls();
  RenderControls(form, nullptr, context);
  TIWRendering r;
  r.FormSerial = form.Serial();
  r.Title = form.Title();
  r.LockUntilLoaded = form.LockUntilLoaded();
  r.LockOnSubmit = form.LockOnSubmit();
  r.Body = std::move(context.Html);
  r.Controls = std::move(context.Controls);
  r.Inputs = std::move(context.Inputs);
  return r;
}

String PageElement(const TIWRendering& rendering, const String& token, const String& error) {
  String html = "<div id=\"IW_Page\" data-iw-form=\"" + IntToStr(rendering.FormSerial) +
                "\" data-iw-seq=\"" + IntToStr(rendering.Seq) + "\" data-iw-token=\"" +
                HtmlEscape(token) + "\"";
  if (rendering.LockOnSubmit) html += " data-iw-lock-on-submit";
  html += ">";
  if (!error.empty())
    html +=
        "<div id=\"IW_Error\" class=\"iw-error\" role=\"alert\">" + HtmlEscape(error) + "</div>";
  return html + "<div class=\"iw-form\">" + rendering.Body + "</div></div>";
}

String PageDocument(const TIWRendering& rendering, const String& pageElement) {
  String veil = rendering.LockUntilLoaded ? " class=\"iw-loading\"" : "";
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" +
         HtmlEscape(rendering.Title) +
         "</title><link rel=\"stylesheet\" href=\"/iw/client.css\">"
         "<script src=\"/iw/client.js\" defer></script></head><body" +
         veil + ">" + pageElement + "<div id=\"IW_Veil\"></div></body></html>\n";
}

String EventAnswer(const TIWRendering& rendering, const String& pageElement) {
  return "{\"title\":" + JsonQuote(rendering.Title) + ",\"page\":" + JsonQuote(pageElement) + "}";
}
