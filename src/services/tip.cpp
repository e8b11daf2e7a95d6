// Captions and voice tips. A new caption replaces the one showing, and its own
// timer (a call scheduled by name) replaces the old one.
#include "services/tip.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/ui/text.h"

namespace vantor {

using namespace vt;

// Shows one caption at a time and plays voice clips on its own channel. Captions from PlayVoice
// and from ShowCaption both end in ShowTip, which sets the text and schedules CloseTip by name.
// The static entry points go through the shared instance set here, so before Awake they do
// nothing. CaptionFor looks up a sound's words in lineWords, which AddWords fills, and passes them
// on only while captions are on; PlayVoice ignores that switch.
void Tip::Awake() {
  instance = Ref<Tip>(this);
  if (!audioSource) audioSource = Ref<AudioSource>(GetComponent<AudioSource>());
}

AudioClipPtr Tip::Load(const std::string& path) const {
  if (path.empty()) return nullptr;
  return AudioSystem::Get().LoadSound(path);
}

void Tip::PlayVoice() {
  if (audioList.empty()) {
    Log::Warning("Tip.PlayVoice: no voice lines are set");
    return;
  }
  if (cnt < 0 || cnt >= static_cast<int>(audioList.size())) cnt = 0;  // the list changed under the cycle
  // One-shots overlap, so a tip asked for while a caption is still up would otherwise talk over
  // the previous one.
  if (isShow) StopSound();
  const AudioContent& line = audioList[cnt];
  AudioClipPtr clip = Load(line.audioClip);
  float shownFor = 0;
  if (clip) {
    if (AudioSource* a = audioSource.get()) a->PlayOneShot(clip, 1);
    curLength = static_cast<float>(clip->Length());
    shownFor = curLength;
  } else {
    // The loader has named the missing recording; the line still shows its
    // words, long enough to read.
    curLength = 0;
    shownFor = kWordTime;
  }
  ShowTip(line.words, shownFor);
  // Advances even when the recording was missing, so a bad entry cannot block the cycle. With
  // three lines cnt runs 0, 1, 2, 0.
  ++cnt;
  if (cnt >= static_cast<int>(audioList.size())) cnt = 0;
}

void Tip::ShowTip(const std::string& word, float time) {
  CloseTip();
  // Without this the old timer would close the new caption early: one shown at 0 s for 5 s,
  // replaced at 3 s by another for 5 s, would vanish at 5 s instead of 8 s.
  CancelInvoke("CloseTip");
  if (GameObject* b = CloseButton.get()) b->SetActive(true);
  if (Text* t = textMesh.get()) t->SetText(word);
  Invoke("CloseTip", time);
  isShow = true;
}

void Tip::CloseTip() {
  if (Text* t = textMesh.get()) t->SetText("");
  isShow = false;
  if (GameObject* b = CloseButton.get()) b->SetActive(false);
}

void Tip::ChangeWord(const std::string& word) {
  if (Text* t = textMesh.get()) t->SetText(word);
  CancelInvoke("CloseTip");
  Invoke("CloseTip", kWordTime);
}

void Tip::PlaySound(const std::string& path) {
  AudioClipPtr clip = Load(path);
  if (!clip) return;  // nothing plays and the last length stays
  if (AudioSource* a = audioSource.get()) a->PlayOneShot(clip, 1);
  curLength = static_cast<float>(clip->Length());
}

void Tip::StopSound() {
  if (AudioSource* a = audioSource.get()) a->Stop();
}

void Tip::CloseSound() {
  StopSound();
  CloseTip();
}

void Tip::SetCaptions(bool on) { captions = on; }

void Tip::ShowCaption(const std::string& word, float time) {
  // Written as !(time > 0) so that a NaN length is refused along with zero and negative ones.
  if (!captions || word.empty() || !(time > 0)) return;
  ShowTip(word, time);
}

void Tip::Caption(const std::string& word, float time) {
  if (Tip* t = instance.get()) t->ShowCaption(word, time);
}

// The pointer leads into lineWords, so use it before AddWords runs again: a push_back may move the
// entries. Null means the path is unknown.
const std::string* Tip::WordsOf(const std::string& path) const {
  for (const LineWords& l : lineWords)
    if (l.path == path) return &l.words;
  return nullptr;
}

void Tip::AddWords(const std::vector<LineWords>& words) {
  for (const LineWords& w : words) {
    if (w.path.empty()) continue;
    auto known = std::find_if(lineWords.begin(), lineWords.end(), [&](const LineWords& l) { return l.path == w.path; });
    // Replacing in place keeps a path from being added twice. Empty new words silence the line,
    // since ShowCaption refuses them.
    if (known != lineWords.end())
      known->words = w.words;
    else
      lineWords.push_back(w);
  }
}

void Tip::AddLineWords(const std::vector<LineWords>& words) {
  if (Tip* t = instance.get()) t->AddWords(words);
}

void Tip::CaptionFor(const std::string& path, float length) {
  Tip* t = instance.get();
  if (!t || !t->captions) return;
  if (const std::string* w = t->WordsOf(path)) t->ShowCaption(*w, length);
}

void Tip::Register(TypeBuilder<Tip>& t) {
  t.Field("textMesh", &Tip::textMesh)
      .Field("isShow", &Tip::isShow)
      .Field("CloseButton", &Tip::CloseButton)
      .Field("audioSource", &Tip::audioSource)
      .Field("curLength", &Tip::curLength)
      .Field("audioList", &Tip::audioList)
      .Field("cnt", &Tip::cnt)
      .Field("captions", &Tip::captions)
      .Field("lineWords", &Tip::lineWords)
      .Method("PlayVoice", &Tip::PlayVoice)
      .Method("CloseTip", &Tip::CloseTip)
      .Method("ChangeWord", &Tip::ChangeWord)
      .Method("PlaySound", &Tip::PlaySound)
      .Method("StopSound", &Tip::StopSound)
      .Method("CloseSound", &Tip::CloseSound)
      .Method("SetCaptions", &Tip::SetCaptions);
}

VT_REGISTER_COMPONENT(Tip);

}  // namespace vantor
