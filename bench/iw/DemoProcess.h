// The demo server as a process of its own, on a new database in a temporary folder seeded with
// a number of users, as a client outside the server meets it. Stopped with the object.
#pragma once

#include <sys/types.h>

#include <kav/platform/rtl/SysUtils.h>

namespace kav {

class TDemoProcess {
 public:
  // `program`: the demo's executable. The first administrator "admin" gets `adminPassword`.
  TDemoProcess(const String& program, int64_t seedUsers, const String& adminPassword);
  ~TDemoProcess();
  TDemoProcess(const TDemoProcess&) = delete;
  TDemoProcess& operator=(const TDemoProcess&) = delete;

  uint16_t Port() const { return FPort; }
  // The demo's SQLite file.
  String DatabaseFile() const { return FFolder + "/demo.db"; }
  pid_t Pid() const { return FPid; }

 private:
  void Stop();

  String FFolder;
  pid_t FPid = -1;
  int FOutput = -1;  // the demo's standard output, kept open so its writes never fail
  uint16_t FPort = 0;
};

}  // namespace kav
