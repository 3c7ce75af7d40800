// Where the builder finds the engine when --engine is not given.
#pragma once

#include <string>
#include <vector>

namespace builder {

/// The folder of the running brisolt-build executable; empty when unknown.
std::string OwnFolder();

/// The places searched for brisolt-engine.exe, in order: next to the
/// builder (the build tree and the Windows zip), then ../lib/brisolt
/// relative to it (the installed layout, /usr/bin and /usr/lib/brisolt).
std::vector<std::string> EngineCandidates();

/// The first candidate that exists, else the first candidate (so the error
/// names where the engine was expected).
std::string DefaultEnginePath();

}  // namespace builder
