/*
 * Finds the engine executable from the place of the running program: that program's folder gives
 * an ordered list of candidate paths, and the first that is a regular file wins.
 */
#include "builder/SelfLocation.h"

#include <filesystem>

#ifdef _WIN32
#include "core/win/WinApi.h"
#endif

namespace builder {
namespace fs = std::filesystem;

namespace {
constexpr char kEngineName[] = "brisolt-engine.exe";
}

std::string OwnFolder() {
#ifdef _WIN32
  wchar_t buffer[32768];
  const DWORD length = ::GetModuleFileNameW(nullptr, buffer, 32768);
  // A truncated path returns the full buffer size.
  if (length == 0 || length >= 32768) return "";
  return fs::path(std::wstring(buffer, length)).parent_path().string();
#else
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  return self.parent_path().string();
#endif
}

std::vector<std::string> EngineCandidates() {
  const std::string folder = OwnFolder();
  // Without a folder the bare file name remains, so the list is not empty and front() in
  // DefaultEnginePath is valid.
  if (folder.empty()) return {kEngineName};
  const fs::path self(folder);
  return {(self / kEngineName).string(), (self.parent_path() / "lib" / "brisolt" / kEngineName).string()};
}

std::string DefaultEnginePath() {
  const std::vector<std::string> candidates = EngineCandidates();
  for (const std::string& candidate : candidates) {
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return candidates.front();
}

}  // namespace builder
