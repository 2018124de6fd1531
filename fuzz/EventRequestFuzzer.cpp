// Any body posted as an event either is refused with 400 or parses into an event that its own
// encoding reads back as the same event.
#include <cstdint>

#include <kav/platform/iw/IWEventRequest.h>
#include "FuzzCheck.h"

namespace kav {
namespace {
bool SameEvent(const TIWEventRequest& a, const TIWEventRequest& b) {
  return a.Form == b.Form && a.Seq == b.Seq && a.Token == b.Token && a.Sender == b.Sender &&
         a.Event == b.Event && a.Parameter == b.Parameter && a.Tabs == b.Tabs &&
         a.Values == b.Values;
}

void CheckBody(std::string_view body) {
  TIWEventRequest event;
  try {
    event = TIWEventRequest::Parse(body);
  } catch (const EIWRefused& refused) {
    FuzzCheck(refused.Status() == 400, "a malformed event is refused with 400");
    return;
  }
  TIWEventRequest again;
  try {
    again = TIWEventRequest::Parse(event.Encode());
  } catch (const EIWRefused&) {
    FuzzCheck(false, "an event's own encoding parses");
  }
  FuzzCheck(SameEvent(event, again), "an event's encoding reads back as the same event");
}
}  // namespace
}  // namespace kav

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kav::CheckBody(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
