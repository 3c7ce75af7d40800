/*
 * Refuses an unsuitable engine image and an output path that would overwrite a file the build
 * reads. Both checks report through Diagnostics and return nothing, so the caller learns of a
 * refusal only from there. Neither changes the files or the image it looks at.
 */
#include "builder/OutputChecks.h"

#include <filesystem>

#include "builder/PeWriter.h"
#include "installer/PayloadFormat.h"

namespace builder {

namespace fs = std::filesystem;

namespace {

// Compares the files themselves and not the spelling of the paths, so a link and its target match.
// A comparison that fails with an error counts as different.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

}  // namespace

void CheckEngineImage(const std::string& enginePath, const std::vector<uint8_t>& engine, Diagnostics& diagnostics) {
  sea::MemoryByteSource source(engine.data(), static_cast<int64_t>(engine.size()));
  sea::PayloadSection section;
  // kCorruptNone means a payload section was found, which is the failing case here.
  if (sea::LocatePayloadSection(source, section) == sea::kCorruptNone) {
    diagnostics.Error(enginePath, 0, "this is a built installer (it has a .setup section), not the engine");
    return;
  }
  // The same test the build makes, on a copy: an image that cannot take the
  // section is reported under its own name, not the project's.
  std::vector<uint8_t> copy = engine;
  AppendedSection placed;
  std::string error;
  if (!AppendSection(copy, sea::kPayloadSectionName, std::vector<uint8_t>(1, 0), placed, error))
    diagnostics.Error(enginePath, 0, "not an engine executable: " + error);
}

void CheckOutputPath(const std::string& output, const Project& project, const std::string& enginePath,
                     Diagnostics& diagnostics) {
  // With no file at that path there is nothing to overwrite.
  if (!fs::exists(output)) return;
  auto refuse = [&](int line, const std::string& what) {
    diagnostics.Error(project.ProjectPath, line,
                      "the output '" + output + "' is " + what + "; choose another output file with -o");
  };
  if (SameFile(output, project.ProjectPath)) return refuse(0, "the project file");
  if (SameFile(output, enginePath)) return refuse(0, "the engine executable");
  for (const ProjectFile& file : project.Files) {
    if (SameFile(output, file.SourcePath)) return refuse(file.Line, "the source '" + file.SourcePath + "'");
  }
}

}  // namespace builder
