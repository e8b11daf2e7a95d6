// Headless audio sinks.
#include "platform/audio/audio_sink.h"

#if !defined(__EMSCRIPTEN__)
#include <sndfile.h>
#endif

#include <algorithm>

#include "platform/audio/audio_log.h"
#include "platform/audio/mixer.h"

namespace vt::audio {

// Moves the mixer's output to a sink: SinkDriver turns a time step into a frame count, renders it
// in chunks through one reused buffer and hands each chunk on. The desktop WavWriter streams them
// to disk through libsndfile between Open and Close, with a null file_ meaning closed; the web one
// writes nothing.
WavWriter::~WavWriter() { Close(); }

#if defined(__EMSCRIPTEN__)
// The page has no file for the mix to go to: the browser plays it instead.
bool WavWriter::Open(const std::string& path, WavSampleFormat) {
  AudioLog(kLogError, "audio: cannot write '" + path + "': the web build writes no WAV files");
  return false;
}
void WavWriter::Write(const float*, int frames) {
  if (frames > 0 && !warnedClosed_) AudioLog(kLogWarning, "audio: WAV sink is not open; sound is dropped");
  warnedClosed_ = true;
}
void WavWriter::Close() {}
#else

bool WavWriter::Open(const std::string& path, WavSampleFormat format) {
  Close();
  SF_INFO info{};
  info.samplerate = kMixRate;
  info.channels = kMixChannels;
  info.format = SF_FORMAT_WAV | (format == WavSampleFormat::kFloat32 ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
  file_ = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file_) {
    AudioLog(kLogError, "audio: cannot write '" + path + "': " + sf_strerror(nullptr));
    return false;
  }
  // Saturate instead of wrapping when a float sample reaches full scale.
  sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // Reached only on success, so after a failed open the path and count of the previous file
  // remain.
  path_ = path;
  frames_ = 0;
  warnedClosed_ = false;
  return true;
}

void WavWriter::Write(const float* interleaved, int frames) {
  if (frames <= 0) return;
  if (!file_) {
    if (!warnedClosed_) AudioLog(kLogWarning, "audio: WAV sink is not open; sound is dropped");
    warnedClosed_ = true;
    return;
  }
  const sf_count_t put = sf_writef_float(file_, interleaved, frames);
  // A short write still counts the frames that got through, and the total outlives Close.
  frames_ += put;
  if (put != frames) {
    AudioLog(kLogError, "audio: writing '" + path_ + "' failed: " + sf_strerror(file_) + "; the file is closed");
    // Must follow the log line, since sf_strerror needs the open handle; later writes are dropped
    // with one warning.
    Close();
  }
}

void WavWriter::Close() {
  if (!file_) return;
  sf_close(file_);
  file_ = nullptr;
}

#endif

SinkDriver::SinkDriver(Mixer& mixer, AudioSink& sink) : mixer_(mixer), sink_(sink), buffer_(2 * kChunkFrames) {}

int SinkDriver::Step(double dt) {
  const int frames = clock_.FramesForStep(dt);
  for (int done = 0; done < frames;) {
    // 2500 owed frames go out as 1024, 1024 and 452, so buffer_, at two floats a frame, is never
    // overrun.
    const int n = std::min(kChunkFrames, frames - done);
    mixer_.Render(buffer_.data(), n);
    sink_.Write(buffer_.data(), n);
    done += n;
  }
  // Counts the frames rendered, even those a closed sink dropped.
  return frames;
}

}  // namespace vt::audio
