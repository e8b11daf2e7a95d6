// The caption service: a line of text in the caption label with a close
// control, hidden again after a set time; a cycle of spoken tips, each shown
// for exactly as long as its recording lasts; and its own audio channel.
#pragma once

#include <vector>

#include "common/types.h"
#include "platform/audio/audio_source.h"
#include "platform/core/codec.h"

namespace vt {
class Text;
}

namespace vantor {

// One voice line: the recording (a resource path, "Audio/Tip/t1") and its words.
struct AudioContent {
  std::string audioClip;
  std::string words;

  static void Fields(RecordFields<AudioContent>& f) {
    f.Field("audioClip", &AudioContent::audioClip).Field("words", &AudioContent::words);
  }
};

// The words of a voice line spoken elsewhere, by the sound's resource path.
struct LineWords {
  std::string path;
  std::string words;

  static void Fields(RecordFields<LineWords>& f) {
    f.Field("path", &LineWords::path).Field("words", &LineWords::words);
  }
};

class Tip : public Component {
 public:
  static inline Ref<Tip> instance;
  // How long a caption stays when its words are changed, or when a tip has no recording.
  static constexpr float kWordTime = 2;

  Ref<Text> textMesh;
  bool isShow = false;
  Ref<GameObject> CloseButton;
  Ref<AudioSource> audioSource;  // found on this object when not set
  float curLength = 0;
  std::vector<AudioContent> audioList;
  int cnt = 0;
  // Captions for every voice line the toy speaks (the settings' "captions" switch).
  bool captions = false;
  // The words of those lines: the scene's own (the belt's type names) from
  // the scene file, and each card's added by the card when it is made.
  std::vector<LineWords> lineWords;

  void Awake() override;

  void PlayVoice();
  void ShowTip(const std::string& word, float time);
  void CloseTip();
  void ChangeWord(const std::string& word);
  void PlaySound(const std::string& path);
  void StopSound();
  void CloseSound();

  // Bound to the captions switch.
  void SetCaptions(bool on);
  // A voice line spoken elsewhere: its words for `time` seconds when captions are on.
  void ShowCaption(const std::string& word, float time);
  // Through the shared instance (nothing when the service is gone).
  static void Caption(const std::string& word, float time);
  // The sound service calls this for every sound it starts: a voice line with
  // words in `lineWords` shows them for `length` seconds when captions are on.
  static void CaptionFor(const std::string& path, float length);
  const std::string* WordsOf(const std::string& path) const;
  // Learns the words of more lines (a card's own); a path already known takes
  // the new words. Nothing when the service is gone.
  static void AddLineWords(const std::vector<LineWords>& words);
  void AddWords(const std::vector<LineWords>& words);

  static void Register(TypeBuilder<Tip>& t);

 private:
  vt::AudioClipPtr Load(const std::string& path) const;
};

}  // namespace vantor
