// The background picture's choice across launches: restored from
// "imageData.dat" (a binary object stream holding the picture's name) when the
// background is created, stored on request and when it is destroyed.
#pragma once

#include <string>

#include "common/types.h"
#include "platform/ui/image.h"

namespace vantor {

class ImageSaver : public Component {
 public:
  static constexpr size_t kMaxFileBytes = 64 * 1024;
  static constexpr const char* kCannotLoad = "无法加载 Sprite: ";

  std::string resourcesPath = "Image/background/";  // resource folder of the pictures, with its trailing '/'
  std::string saveFileName = "imageData.dat";       // file name in the app's data folder
  Ref<Image> uiImage;
  std::string spriteName;  // the chosen picture's name inside resourcesPath

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

  void SaveSprite();
  void LoadSprite();
  // `newSprite` is a picture's resource path.
  void SetAndSaveNewSprite(const std::string& newSprite);

  // A picture's name without folder and extension ("Image/background/Sky.png" -> "Sky").
  static std::string PictureName(const std::string& spritePath);

  static void Register(TypeBuilder<ImageSaver>& t);

 private:
  void Store(const std::string& spritePath);
  // The picture shown at the last frame: when the whole tree is torn down the
  // background image may be gone before this component's own destroy step.
  std::string shownSprite_;
  // The stored file exists but could not be read (permissions, size, not a
  // plain file): only a picture the user chooses replaces it.
  bool keepFile_ = false;
};

}  // namespace vantor
