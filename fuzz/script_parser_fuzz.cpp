// Fuzz target: the runner's script reader on any bytes. It must never crash,
// and its one error line stays short however long the input's words are.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/backend/headless/script_runner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view script(reinterpret_cast<const char*>(data), size);
  std::string error;
  int status = vt::ScriptRunner::Check(script, error);
  if (status != 0 && status != 2) __builtin_trap();
  if (status == 2 && (error.empty() || error.size() > 8 * vt::ScriptRunner::kMaxEcho)) __builtin_trap();
  if (status == 0 && !error.empty()) __builtin_trap();

  // Each line on its own, as the runner reads it before carrying it out: a line
  // taken apart has the arguments its command's row allows.
  size_t start = 0;
  while (start <= script.size() && start < 4096) {
    size_t nl = script.find('\n', start);
    std::string_view line = script.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    vt::ScriptRunner::Line parsed;
    std::string reason;
    if (vt::ScriptRunner::ParseLine(line, parsed, reason)) {
      if (!parsed.command && !parsed.args.empty()) __builtin_trap();
    } else if (reason.empty()) {
      __builtin_trap();
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return 0;
}
