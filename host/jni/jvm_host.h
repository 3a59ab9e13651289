// A desktop JVM for the host calls: the invocation API starts one in this
// process with the given class path, and the bridge calls into it from the
// thread that created it (the main thread). libjvm is loaded only then, so
// nothing that merely links this needs a Java runtime to start.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "jni_host_bridge.h"

namespace tt {

// The folder of the compiled Java test host (its AppActivity.class),
// fixed when this library was built.
std::string defaultJvmHostClassPath();

// Starts the JVM (or joins the one this process already runs: a process can
// hold only one, and its class path is then the one it was started with) and
// returns a bridge for the calling thread, once `hostClass` (as the game writes
// it, e.g. "com.quorvex/AppActivity") is found. `extraOptions` are passed to the JVM
// as they are (for example "-Xcheck:jni"). Null with a message in `error` when
// libjvm cannot be loaded ($JAVA_HOME/lib/server/libjvm.so when JAVA_HOME is
// set, else the build's JDK, else the loader's search path), the JVM cannot be
// started, or the host class is not on its class path.
std::unique_ptr<JniHostBridge> createJvmHostBridge(const std::string& classPath,
                                                   const std::string& hostClass,
                                                   std::string& error);
std::unique_ptr<JniHostBridge> createJvmHostBridge(const std::string& classPath,
                                                   const std::string& hostClass,
                                                   const std::vector<std::string>& extraOptions,
                                                   std::string& error);

}  // namespace tt
