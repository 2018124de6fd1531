#include "PackageInit.h"

#include <mutex>

#include "Core.h"
#include "Db.h"
#include "Iw.h"
#include "PackageResources.h"
#include "Rtl.h"
#include "uIWChangePasswordDlg.h"
#include "uIWChangePasswordForm.h"
#include "uIWEditGroupForm.h"
#include "uIWEditUserForm.h"
#include "uIWFormPolicyDesigner.h"
#include "uIWFormPolicyDlg.h"
#include "uIWSecDlg.h"
#include "uIWSecDlgForm.h"

void RegisterRuntimeResources();  // the pages' form definitions, generated

void InitializePackage() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterRtl();
    RegisterDb();
    RegisterIw();
    RegisterCore();
    RegisterPackageResources();
    RegisterRuntimeResources();
    RegisterIWSecDlg();
    RegisterIWSecDlgForm();
    RegisterIWEditUserForm();
    RegisterIWEditGroupForm();
    RegisterIWChangePasswordDlg();
    RegisterIWChangePasswordForm();
    RegisterIWFormPolicyDlg();
    RegisterIWFormPolicyDesigner();
  });
}
