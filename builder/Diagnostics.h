// Error reports of the builder: "file:line: error: message" lines on stderr.
#pragma once

#include <string>
#include <vector>

namespace builder {

/// One problem found in a project or an input file.
struct Diagnostic {
  std::string File;
  int Line = 0;  ///< 1-based; 0 when the problem has no line
  std::string Message;
  bool IsWarning = false;

  /// "file:line: error: message" (or "warning:"), without a line end.
  std::string Text() const;
};

/// Collects the problems of one run; the build fails when any error is present.
class Diagnostics {
 public:
  void Error(const std::string& file, int line, const std::string& message);
  void Warning(const std::string& file, int line, const std::string& message);

  bool HasErrors() const { return errorCount_ > 0; }
  const std::vector<Diagnostic>& Items() const { return items_; }

  /// Writes every item to stderr, one line each.
  void Print() const;

 private:
  std::vector<Diagnostic> items_;
  int errorCount_ = 0;
};

}  // namespace builder
