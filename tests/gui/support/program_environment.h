// The environment a test starts the program itself in.
#pragma once

#include <QProcessEnvironment>

// `environment` for the program: in an AddressSanitizer build, without the two checks the web engine fails (it
// aborts the program with new-delete-type-mismatch inside libQt6WebEngineCore and leaks at exit).
inline QProcessEnvironment ForTheProgram(QProcessEnvironment environment) {
#ifdef ORVANTA_SANITIZED
  environment.insert("ASAN_OPTIONS",
                     environment.value("ASAN_OPTIONS") + ":new_delete_type_mismatch=0:detect_leaks=0");
#endif
  return environment;
}
