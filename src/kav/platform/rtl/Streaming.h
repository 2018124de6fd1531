// The JSON form of a component tree, shared by StreamReader and StreamWriter.
//
//   {"class": "TMainForm", "ancestors": ["TIWAppForm", "TComponent"], "name": "MainForm",
//    "properties": {"Title": "Main", "OnRender": "MainFormRender"},
//    "components": [
//      {"class": "TIWButton", "name": "btOK", "parent": "rgnBody",
//       "properties": {"Caption": "OK", "Font": {"Bold": true}, "OnClick": "btOKClick"}}]}
//
// Only the root has "ancestors" (so a design host can open a form of a class it does not know)
// and "components" (the components it owns, in order). Property values by kind: Boolean, integer,
// float and string as JSON values; enumerations by name; colours as integers; component
// references and events by name; string lists as arrays of strings; collections as arrays of
// item objects; other sub-objects (fonts) as objects of their published properties.
#pragma once

#include <vector>

#include <kav/platform/rtl/Component.h>

namespace kav {

// The root's class as a file names it: its own name and its ancestors, nearest first.
struct TStreamedClass {
  String Name;
  std::vector<String> Ancestors;

  // The class and its ancestors up to TComponent.
  static TStreamedClass Of(const TClassInfo* cls);
};

// A reading failure: the file, the JSON pointer to the value at fault ("" for the whole file)
// and what is wrong with it.
class EStreamReadError : public EReadError {
 public:
  EStreamReadError(String fileName, String jsonPath, String reason);
  const String& FileName() const { return FFileName; }
  const String& JsonPath() const { return FJsonPath; }
  const String& Reason() const { return FReason; }

 private:
  String FFileName;
  String FJsonPath;
  String FReason;
};

KAV_DECLARE_EXCEPTION(EWriteError, Exception)

namespace streaming {
inline constexpr const char* kClass = "class";
inline constexpr const char* kAncestors = "ancestors";
inline constexpr const char* kName = "name";
inline constexpr const char* kParent = "parent";
inline constexpr const char* kProperties = "properties";
inline constexpr const char* kComponents = "components";

// The component a name in a file stands for: one the root owns, else the root itself; null
// when there is none. Writer and reader share it, so a written name reads back as the same
// component.
TComponent* FindStreamedComponent(TComponent* root, std::string_view name);

// How a sub-object property's value is written.
enum TObjectFormat { ofStrings, ofCollection, ofProperties };
TObjectFormat ObjectFormat(const TPersistent* object);
}  // namespace streaming

}  // namespace kav
