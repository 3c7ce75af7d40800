/*
 * Fills project.Batches from seven named keys; a key's position in kBatchKeys is also its index in
 * Batches. A key that holds a table gets a reader of its own, sharing the outer reader's file and
 * report, and may change option bits as well as the text. Any other form is read as the batch text
 * itself. ReportUnknown comes last at both levels, after the keys have been asked for.
 */
#include "builder/ProjectBatches.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "installer/OptionBits.h"

namespace builder {
namespace fs = std::filesystem;

namespace {

// One batch key with the option bits its table may set; a bit of -1 means
// the batch has no such option.
struct BatchKey {
  const char* key;
  int hiddenBit;  ///< ProductFlags bit
  int logBit;     ///< ProductFlags2 bit
};

// In the order of project.Batches.
constexpr BatchKey kBatchKeys[7] = {
    {"pre_install", sea::kPreBatchHidden, sea::kLogPreBatch},
    {"post_install", sea::kPostBatchHidden, sea::kLogPostBatch},
    {"install_exit", sea::kExitBatchHidden, -1},
    {"uninstall_before", sea::kUninstallBatch1Hidden, -1},
    {"uninstall_after", sea::kUninstallBatch2Hidden, -1},
    {"upgrade", sea::kUpgradeBatchHidden, sea::kLogUpgradeBatch},
    {"reinstall", sea::kReinstallBatchHidden, sea::kLogReinstallBatch},
};

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  out = buffer.str();
  return true;
}

// The mask starts from a 64-bit one because shifting a plain int by 32 or more is undefined. Bit 3
// gives mask 8: `on` ORs it in, otherwise it is cleared and the other bits stay.
void SetBit(uint64_t& word, int bit, bool on) {
  const uint64_t mask = uint64_t{1} << bit;
  word = on ? (word | mask) : (word & ~mask);
}

void ReadBatchTable(TomlReader& batch, const BatchKey& key, Project& project, std::string& text) {
  text = batch.String("text");
  const std::string file = batch.String("file");
  if (!file.empty()) {
    if (!text.empty()) {
      batch.Error("file", "give either 'text' or 'file', not both");
    } else {
      fs::path path(file);
      if (!path.is_absolute()) path = fs::path(project.BaseDir) / path;
      if (!fs::is_regular_file(path) || !ReadFile(path.lexically_normal().string(), text))
        batch.Error("file", "batch file '" + file + "' not found");
    }
  }
  // Has is asked first so that a table without the key keeps the bit the project already holds
  // instead of clearing it.
  if (batch.Has("hidden")) SetBit(project.ProductFlags, key.hiddenBit, batch.Bool("hidden", false));
  if (batch.Has("log")) {
    // The -1 has to be caught before SetBit, which would shift by it.
    if (key.logBit < 0) {
      batch.Error("log", std::string("the output of '") + key.key + "' cannot go into the log");
    } else {
      // SetBit needs a 64-bit word to refer to, so the bit is changed in a copy and stored back as
      // 32 bits.
      uint64_t word = project.ProductFlags2;
      SetBit(word, key.logBit, batch.Bool("log", false));
      project.ProductFlags2 = static_cast<uint32_t>(word);
    }
  }
  batch.ReportUnknown();
}

}  // namespace

void ReadBatches(TomlReader& batches, Project& project) {
  for (int i = 0; i < 7; ++i) {
    const BatchKey& key = kBatchKeys[i];
    if (batches.Present() && batches.IsTable(key.key)) {
      const toml::table* table = batches.Table(key.key);
      TomlReader batch(table, std::string("[batches.") + key.key + "]", batches.File(), batches.Report());
      ReadBatchTable(batch, key, project, project.Batches[i]);
    } else {
      project.Batches[i] = batches.String(key.key);
    }
  }
  batches.ReportUnknown();
}

}  // namespace builder
