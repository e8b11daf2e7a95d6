// The text of an FFmpeg error code, for the codec module's log lines.
#pragma once

#include <string>

extern "C" {
#include <libavutil/error.h>
}

namespace vt {

inline std::string AvError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

}  // namespace vt
