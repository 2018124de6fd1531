// One walk over every registered class: create it, set and read each published property, and
// stream the components there and back.
#include <gtest/gtest.h>

#include <kav/platform/rtl/StreamReader.h>
#include <kav/platform/rtl/StreamWriter.h>
#include "StreamingSamples.h"

namespace kav {

namespace {
// A value of the property's kind that differs from `current`.
Variant Changed(const TPropInfo& prop, const Variant& current) {
  switch (prop.Kind) {
    case tkBoolean:
      return !current.AsBoolean();
    case tkInteger:
      return current.AsInteger() + 7;
    case tkColor:
      return current.AsInteger() ^ 0x102030;
    case tkFloat:
      return current.AsFloat() + 1.5;
    case tkString:
      return current.AsString() + "x";
    case tkEnumeration:
      return (current.AsInteger() + 1) % static_cast<int64_t>(prop.EnumNames.size());
    default:
      return current;
  }
}

// Sets every published property of `object` to a value other than it had, and checks that it
// reads back. References point at components made in `root` for the purpose.
class PropertyFiller {
 public:
  explicit PropertyFiller(TComponent* root) : FRoot(root) {}

  void Fill(TObject* object) {
    for (const TPropInfo* prop : object->ClassType()->Properties()) {
      SCOPED_TRACE(object->ClassName() + "." + prop->Name);
      Fill(object, *prop);
    }
  }

 private:
  void Fill(TObject* object, const TPropInfo& prop) {
    switch (prop.Kind) {
      case tkClass:
        return FillObject(prop.GetObject(object));
      case tkComponent: {
        TComponent* target = Target(prop.PropClass);
        if (!target) return;  // no component of that class can be made
        prop.SetReference(object, target);
        EXPECT_EQ(prop.GetReference(object), target);
        return;
      }
      case tkEvent:
        prop.Bind(object, std::any(), prop.Name + "Handler");
        EXPECT_EQ(prop.GetHandlerName(object), prop.Name + "Handler");
        return;
      default: {
        Variant value = Changed(prop, prop.GetValue(object));
        prop.SetValue(object, value);
        EXPECT_EQ(prop.GetValue(object), value);
      }
    }
  }

  void FillObject(TPersistent* object) {
    ASSERT_NE(object, nullptr);
    if (auto* strings = dynamic_cast<TStrings*>(object)) {
      strings->Add("one");
      strings->Add("two");
    } else if (auto* collection = dynamic_cast<TCollection*>(object)) {
      Fill(collection->Add());
    } else {
      Fill(object);
    }
  }

  TComponent* Target(const TClassInfo* cls) {
    if (!cls->CreateComponent) return nullptr;
    TComponent* target = cls->CreateComponent(FRoot);
    target->SetName("Target" + IntToStr(++FTargets));
    return target;
  }

  TComponent* FRoot;
  int FTargets = 0;
};

// A fresh instance must hold its declared defaults, or leaving them out when writing would
// lose the value it really had.
void ExpectDeclaredDefaults(TObject* object) {
  for (const TPropInfo* prop : object->ClassType()->Properties()) {
    if (prop->IsSimple() && !prop->Default.IsEmpty()) {
      EXPECT_EQ(prop->GetValue(object), prop->Default)
          << object->ClassName() << "." << prop->Name << " starts other than its default";
    }
  }
}

void WalkComponentClass(const TClassInfo* cls) {
  TOwned<TTestForm> root(new TTestForm(nullptr));
  root->SetName("Root");
  root->SetDesigning(true);  // handler names stay unbound, as a design host keeps them
  TComponent* subject = cls->CreateComponent(root.get());
  ExpectDeclaredDefaults(subject);
  subject->SetName("Subject");
  PropertyFiller(root.get()).Fill(subject);

  String written = WriteComponent(root.get());
  TDesignedRoot copy = ReadDesignedComponent(written, cls->Name() + ".form.json");
  TComponent* read = copy.Root->FindComponent(subject->Name());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->ClassType(), cls);
  for (const TPropInfo* prop : cls->Properties()) {
    if (prop->IsSimple() && prop->Stored) {
      EXPECT_EQ(prop->GetValue(read), prop->GetValue(subject)) << prop->Name;
    }
  }
  EXPECT_EQ(WriteComponent(copy.Root.get(), copy.StreamedClass), written);
}

void WalkItemClass(const TClassInfo* cls) {
  TCollection collection(cls, cls->CreateItem);
  TOwned<TComponent> root(new TComponent(nullptr));
  TCollectionItem* item = collection.Add();
  ExpectDeclaredDefaults(item);
  PropertyFiller(root.get()).Fill(item);
}

void WalkPersistentClass(const TClassInfo* cls) {
  TOwned<TPersistent> object(cls->CreatePersistent());
  ExpectDeclaredDefaults(object.get());
  TOwned<TComponent> root(new TComponent(nullptr));
  PropertyFiller(root.get()).Fill(object.get());
}
}  // namespace

TEST(StreamingWalk, EveryRegisteredClassSetsReadsAndStreamsItsProperties) {
  RegisterStreamingSamples();
  int walked = 0;
  for (const TClassInfo* cls : RegisteredClasses()) {
    SCOPED_TRACE(cls->Name());
    if (cls->CreateComponent)
      WalkComponentClass(cls);
    else if (cls->CreateItem)
      WalkItemClass(cls);
    else if (cls->CreatePersistent)
      WalkPersistentClass(cls);
    else
      continue;
    ++walked;
  }
  EXPECT_GE(walked, 6);  // at least the samples and the library's own classes
}

}  // namespace kav
