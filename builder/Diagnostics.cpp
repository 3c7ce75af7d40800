/*
 * Keeps errors and warnings in the order they were reported and prints them to stderr on request.
 * Only errors raise the count behind HasErrors, so warnings alone do not fail a run.
 */
#include "builder/Diagnostics.h"

#include <cstdio>

namespace builder {

std::string Diagnostic::Text() const {
  std::string text = File;
  if (Line > 0) text += ":" + std::to_string(Line);
  text += IsWarning ? ": warning: " : ": error: ";
  text += Message;
  return text;
}

void Diagnostics::Error(const std::string& file, int line, const std::string& message) {
  items_.push_back(Diagnostic{file, line, message, false});
  ++errorCount_;
}

void Diagnostics::Warning(const std::string& file, int line, const std::string& message) {
  items_.push_back(Diagnostic{file, line, message, true});
}

void Diagnostics::Print() const {
  for (const Diagnostic& item : items_) std::fprintf(stderr, "%s\n", item.Text().c_str());
}

}  // namespace builder
