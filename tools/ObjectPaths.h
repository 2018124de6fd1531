// How a person names what they edit: a component of the designed form by its name (the form by
// its own), followed by the path of a sub-object or a collection's item:
// "SecurityManager1.UserBindary.UserPermissions", "IWFormPolicyDlg1.IgnoreList[0]".
#pragma once

#include <vector>

#include <kav/platform/rtl/Collection.h>
#include <kav/platform/rtl/Component.h>

namespace kav {

// The form itself, or a component it owns, by name (A-Z folded); EConvertError when none.
TComponent* FindDesignedComponent(TComponent* root, const String& name);

// The object a path names; EConvertError saying which step does not exist.
TPersistent* FindObject(TComponent* root, const String& path);
// The collection a path names; EConvertError when it names something else.
TCollection* FindCollection(TComponent* root, const String& path);

// A collection item's path split into its collection's path and its index: "A.List[2]" gives
// "A.List" and 2. EConvertError when the path does not end in an index.
struct TItemPath {
  String CollectionPath;
  int Index = 0;
};
TItemPath SplitItemPath(const String& path);

// The object paths that continue `partial` by one step, for completion: the form's components,
// then an object's sub-objects and collections, then a collection's items.
std::vector<String> ObjectPathCandidates(TComponent* root, const String& partial);

}  // namespace kav
