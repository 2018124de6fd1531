// Where a posted event comes from. Browsers name the page that sent a post in Origin (or, when
// they send no Origin, in Referer); a post from another site's page is refused before anything
// runs, besides the anti-forgery token. Clients that send neither header (not browsers) pass.
#pragma once

#include <kav/platform/iw/HttpMessage.h>

namespace kav {

// "scheme://host[:port]" of the page the request is for: https when `request.Secure`, and its
// Host header; A-Z folded, without the scheme's default port.
String PageOrigin(const THttpRequest& request);

// The origin that Origin names, or without it the origin of Referer's URL, folded as
// PageOrigin; empty when neither is sent. A value that is no URL (Origin "null") is itself,
// so it matches no page.
String PostedOrigin(const THttpRequest& request);

// False when the post names an origin other than its page's.
bool PostedFromPageOrigin(const THttpRequest& request);

}  // namespace kav
