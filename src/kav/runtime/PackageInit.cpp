#include <kav/runtime/PackageInit.h>

#include <mutex>

#include <kav/core-contract/Core.h>
#include <kav/platform/db/Db.h>
#include <kav/platform/iw/Iw.h>
#include <kav/platform/rtl/Rtl.h>
#include <kav/resources/PackageResources.h>
#include <kav/runtime/uIWAuditDlg.h>
#include <kav/runtime/uIWAuditForm.h>
#include <kav/runtime/uIWChangePasswordDlg.h>
#include <kav/runtime/uIWChangePasswordForm.h>
#include <kav/runtime/uIWEditGroupForm.h>
#include <kav/runtime/uIWEditUserForm.h>
#include <kav/runtime/uIWFormPolicyDesigner.h>
#include <kav/runtime/uIWFormPolicyDlg.h>
#include <kav/runtime/uIWSecDlg.h>
#include <kav/runtime/uIWSecDlgForm.h>
#include <kav/runtime/uIWTwoFactorDlg.h>
#include <kav/runtime/uIWTwoFactorForm.h>

namespace kav {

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
    RegisterIWAuditDlg();
    RegisterIWAuditForm();
    RegisterIWTwoFactorDlg();
    RegisterIWTwoFactorForm();
  });
}

}  // namespace kav
