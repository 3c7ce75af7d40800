/*
 * Builds batch text in memory, with the provider as its only source of variable values.
 * ComposeBatchFile writes the header and SET lines first, so that the batch body after them can
 * use the variables. The body passes through exactly one of two line-end treatments, chosen by the
 * PAUSE filter. The other functions work on the bare batch text and do not depend on
 * ComposeBatchFile.
 */
#include "installer/BatchText.h"

#include "installer/MessageTable.h"

namespace sea {

namespace {

struct SetLine {
  const char* name;
  InstallVariable variable;
};

// The variables a batch receives, in the order of its SET lines. Temp and
// WinDir are missing on purpose: the environment has TEMP and windir.
constexpr SetLine kSetLines[] = {
    {"Bits", InstallVariable::Bits},
    {"UninstallDir", InstallVariable::UninstallDir},
    {"SharedDir", InstallVariable::SharedDir},
    {"InstallerFilepath", InstallVariable::InstallerFilepath},
    {"InstallerDir", InstallVariable::InstallerDir},
    {"InstallerFilename", InstallVariable::InstallerFilename},
    {"InstallerDrive", InstallVariable::InstallerDrive},
    {"SystemDir", InstallVariable::SystemDir},
    {"DeviceDir", InstallVariable::DeviceDir},
    {"MediaDir", InstallVariable::MediaDir},
    {"FavoritesDir", InstallVariable::FavoritesDir},
    {"FavoritesAllDir", InstallVariable::FavoritesAllDir},
    {"FontDir", InstallVariable::FontDir},
    {"DesktopDir", InstallVariable::DesktopDir},
    {"DesktopAllDir", InstallVariable::DesktopAllDir},
    {"DocumentDir", InstallVariable::DocumentDir},
    {"DocumentAllDir", InstallVariable::DocumentAllDir},
    {"ProductName", InstallVariable::ProductName},
    {"ProgramsDir", InstallVariable::ProgramsDir},
    {"StartMenuDir", InstallVariable::StartMenuDir},
    {"StartMenuAllDir", InstallVariable::StartMenuAllDir},
    {"SMProgramsDir", InstallVariable::SMProgramsDir},
    {"SMProgramsAllDir", InstallVariable::SMProgramsAllDir},
    {"StartupDir", InstallVariable::StartupDir},
    {"StartupAllDir", InstallVariable::StartupAllDir},
    {"BootDrive", InstallVariable::BootDrive},
    {"CommonDir", InstallVariable::CommonDir},
    {"Inetpub", InstallVariable::Inetpub},
    {"AppDataDir", InstallVariable::AppDataDir},
    {"AppDataAllDir", InstallVariable::AppDataAllDir},
    {"Version", InstallVariable::Version},
    {"OldVersion", InstallVariable::OldVersion},
};

// A lone CR or LF counts as a line end, while empty text has none.
bool EndsWithLineEnd(const lk::String& text) { return text.EndsWith('\n') || text.EndsWith('\r'); }

void AppendSetLine(lk::String& text, const char* name, const lk::String& value) {
  text.Append("SET ");
  text.Append(name);
  text.AppendChar('=');
  text.Append(value);
  text.Append("\r\n");
}

}  // namespace

lk::String AppendExtraCommands(const lk::String& batch, const lk::String& extra) {
  // Without this return, a batch lacking a final line end would gain a CR LF even though nothing
  // is appended.
  if (extra.IsEmpty()) return batch;
  lk::String result = batch;
  if (!result.IsEmpty() && !EndsWithLineEnd(result)) result.Append("\r\n");
  result.Append(extra);
  return result;
}

// The search gives a negative index when no other character exists, so an empty batch counts as
// blank too.
bool IsBlankBatch(const lk::String& batch) { return batch.FindFirstNotOf(" \t\r\n") < 0; }

lk::String RemovePauseLines(const lk::String& batch) {
  lk::String result;
  int32_t pos = 0;
  while (pos < batch.Length()) {
    int32_t end = pos;
    while (end < batch.Length() && batch[end] != '\r' && batch[end] != '\n') ++end;
    const lk::String line(batch.Data() + pos, end - pos);
    // CR LF and LF CR end one line.
    int32_t next = end;
    if (next < batch.Length()) {
      const char first = batch[next++];
      // Only two different characters pair up: "\r\n" ends one line, but "\n\n" ends two, so the
      // blank line between them is kept.
      if (next < batch.Length() && (batch[next] == '\r' || batch[next] == '\n') && batch[next] != first) ++next;
    }
    pos = next;
    lk::String command = line;
    command.Trim(" \t");
    if (command.BeginsWith('@')) {
      command.RemoveFirst(1);
      command.Trim(" \t");
    }
    // The comparison covers the whole command: " @ pause" is dropped, while "pause >nul" and
    // "@@pause" stay. Kept lines are copied from the untrimmed text, so their indentation and "@"
    // survive.
    if (command.EqualsIgnoreCase("PAUSE")) continue;
    result.Append(line);
    result.Append("\r\n");
  }
  return result;
}

lk::String ComposeBatchFile(const lk::String& installDir, const lk::String& batch, bool filterPause,
                            VariableProvider& variables) {
  lk::String text("@echo off\r\n");
  if (!installDir.IsEmpty()) {
    AppendSetLine(text, "InstallDir", installDir);
    AppendSetLine(text, "InstallDrive", DriveWithColon(installDir));
  }
  // An empty value still gets its line: "SET Version=" clears any variable of that name inherited
  // from the environment.
  for (const SetLine& line : kSetLines) {
    lk::String value = variables.Value(line.variable);
    // The batch gets the installer's drive with its colon.
    if (line.variable == InstallVariable::InstallerDrive && value.Length() == 1) value.AppendChar(':');
    AppendSetLine(text, line.name, value);
  }
  // RemovePauseLines already ends each line it keeps with CR LF, so only the unfiltered batch
  // needs normalising.
  const lk::String body = filterPause ? RemovePauseLines(batch) : NormaliseLineEnds(batch);
  text.Append(body);
  // Tests the whole text, not the body: after an empty body the last SET line already supplies the
  // line end, and no blank line is added.
  if (!EndsWithLineEnd(text)) text.Append("\r\n");
  return text;
}

}  // namespace sea
