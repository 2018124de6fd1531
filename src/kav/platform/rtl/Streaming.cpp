#include <kav/platform/rtl/Streaming.h>

#include <kav/platform/rtl/Collection.h>
#include <kav/platform/rtl/Strings.h>
#include <kav/platform/rtl/TypInfo.h>

namespace kav {

TStreamedClass TStreamedClass::Of(const TClassInfo* cls) {
  TStreamedClass streamed{cls->Name(), {}};
  if (cls == TComponent::StaticClass()) return streamed;
  for (const TClassInfo* c = cls->Parent(); c; c = c->Parent()) {
    streamed.Ancestors.push_back(c->Name());
    if (c == TComponent::StaticClass()) break;
  }
  return streamed;
}

namespace {
String ReadErrorMessage(const String& fileName, const String& jsonPath, const String& reason) {
  String where = jsonPath.empty() ? fileName : fileName + " at " + jsonPath;
  return where + ": " + reason;
}
}  // namespace

EStreamReadError::EStreamReadError(String fileName, String jsonPath, String reason)
    : EReadError(ReadErrorMessage(fileName, jsonPath, reason)),
      FFileName(std::move(fileName)),
      FJsonPath(std::move(jsonPath)),
      FReason(std::move(reason)) {}

namespace streaming {
TComponent* FindStreamedComponent(TComponent* root, std::string_view name) {
  if (TComponent* owned = root->FindComponent(name)) return owned;
  if (!name.empty() && SameText(root->Name(), name)) return root;
  return nullptr;
}

TObjectFormat ObjectFormat(const TPersistent* object) {
  if (Is<TStrings>(object)) return ofStrings;
  if (Is<TCollection>(object)) return ofCollection;
  return ofProperties;
}
}  // namespace streaming

}  // namespace kav
