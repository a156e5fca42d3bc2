#include "engine/com/core/projector.h"

#include "engine/com/core/file_kind.h"
#include "engine/com/core/notify.h"
#include "engine/com/core/path_check.h"
#include "platform/sys/file_io.h"
#include "platform/sys/input_file.h"
#include "platform/sys/paths.h"

namespace {

constexpr uint64_t kMaxStubSize = uint64_t{1} << 30;  // a player, not a movie collection

bool Fail(EngineError code) {
  PostNotify(NotifyError, code);
  return false;
}

// Both paths usable and in folders that exist.
bool PathsUsable(const std::string& input, const std::string& output) {
  for (const std::string* path : {&input, &output}) {
    if (!IsUsablePath(*path) || IsPathMissing(*path)) return false;
  }
  return true;
}
}  // namespace

std::string ProjectorStubPath() { return sys::ExeFolder() + "player.dll"; }

std::vector<uint8_t> ProjectorTrailer(uint32_t movieLength) {
  std::vector<uint8_t> trailer(kProjectorMarker, kProjectorMarker + 4);
  for (int i = 0; i < 4; ++i) trailer.push_back(static_cast<uint8_t>(movieLength >> (8 * i)));
  return trailer;
}

bool ReadProjectorStub(const std::string& stubPath, std::vector<uint8_t>& stub) {
  if (!IsUsablePath(stubPath)) return false;
  sys::CInputFile in(stubPath);
  if (!in.Opened() || in.Size() > kMaxStubSize) return false;
  stub.resize(static_cast<size_t>(in.Size()));
  return stub.empty() || in.ReadAt(0, stub.data(), stub.size());
}

bool ExtractSwfFromExe(const std::string& swfPath, const std::string& exePath) {
  if (!PathsUsable(exePath, swfPath)) return Fail(ErrFolderMissing);
  sys::CInputFile in(exePath);
  if (!in.Opened()) return Fail(ErrWriteFailed);
  uint8_t tail[4];
  if (in.Size() < 4) return Fail(ErrNotSwf);
  if (!in.ReadAt(in.Size() - 4, tail, 4)) return Fail(ErrWriteFailed);
  const uint64_t length = tail[0] | tail[1] << 8 | tail[2] << 16 | uint64_t{tail[3]} << 24;
  // The movie must fit before the trailer (the same rule as the loader's and the file-kind test's).
  if (length <= 8 || length + 8 > in.Size()) return Fail(ErrNotSwf);
  sys::CUserFileReplacement out(swfPath, length);
  if (!out.Opened() || !out.CopyFrom(in.Fd(), in.Size() - length - 8, length) || !out.Commit()) {
    return Fail(ErrWriteFailed);
  }
  return true;
}

bool BuildProjectorExe(const std::string& exePath, const std::string& swfPath) {
  return BuildProjectorExeWith(exePath, swfPath, ProjectorStubPath());
}

bool BuildProjectorExeWith(const std::string& exePath, const std::string& swfPath, const std::string& stubPath) {
  if (!PathsUsable(swfPath, exePath)) return Fail(ErrFolderMissing);
  std::vector<uint8_t> stub;
  if (!ReadProjectorStub(stubPath, stub)) return Fail(ErrWriteFailed);
  sys::CInputFile in(swfPath);
  if (!in.Opened()) return Fail(ErrWriteFailed);
  if (in.Size() > UINT32_MAX) return Fail(ErrWriteFailed);  // its length would not fit the trailer
  const std::vector<uint8_t> trailer = ProjectorTrailer(static_cast<uint32_t>(in.Size()));
  // The input is read through its own descriptor while the output goes to a new file: in = out is safe.
  sys::CUserFileReplacement out(exePath, stub.size() + in.Size() + trailer.size());
  if (!out.Write(stub.data(), stub.size()) || !out.CopyFrom(in.Fd(), 0, in.Size()) ||
      !out.Write(trailer.data(), trailer.size()) || !out.Commit()) {
    return Fail(ErrWriteFailed);
  }
  return true;
}
