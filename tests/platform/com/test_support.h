// Shared by the runtime's tests: a scratch registry store, regsvr, and a client apartment.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/com/comrt.h"

namespace comrt_test {

// Points COMRT_REGISTRY at a fresh folder for the life of the object; the folder is removed afterwards.
class ScratchRegistry {
 public:
  ScratchRegistry() {
    std::string pattern = (std::filesystem::temp_directory_path() / "comrt-registry-XXXXXX").string();
    if (mkdtemp(pattern.data())) m_root = pattern;
    setenv("COMRT_REGISTRY", m_root.c_str(), 1);
  }
  ~ScratchRegistry() {
    unsetenv("COMRT_REGISTRY");
    std::error_code ec;
    if (!m_root.empty()) std::filesystem::remove_all(m_root, ec);
  }
  ScratchRegistry(const ScratchRegistry&) = delete;
  ScratchRegistry& operator=(const ScratchRegistry&) = delete;

  const std::string& Root() const { return m_root; }
  std::filesystem::path Key(const std::string& relative) const {
    return std::filesystem::path(m_root) / "HKCR" / relative;
  }

 private:
  std::string m_root;
};

// Runs regsvr with the given arguments (the environment is inherited) and returns its exit status.
inline int RunRegsvr(std::vector<std::string> args) {
  std::vector<char*> argv;
  std::string program = COMRT_REGSVR;
  argv.push_back(program.data());
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The calling thread's apartment for the life of the object.
class Apartment {
 public:
  Apartment() { EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
  ~Apartment() { CoUninitialize(); }
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;
};

#ifdef COMRT_TEST_SERVER
// A registry with the test server registered, and the calling thread in an apartment.
class RegisteredServer : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(RunRegsvr({COMRT_TEST_SERVER}), 0); }
  void TearDown() override { CoFreeUnusedLibraries(); }

  ScratchRegistry m_registry;
  Apartment m_apartment;
};
#endif

}  // namespace comrt_test
