// Restoring and storing the background picture's name.
#include "settings/image_saver.h"

#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/registry.h"
#include "platform/resources/resources.h"
#include "platform/storage/app_data.h"
#include "platform/storage/nrbf.h"

namespace vantor {

using namespace vt;

std::string ImageSaver::PictureName(const std::string& spritePath) {
  auto slash = spritePath.find_last_of('/');
  std::string name = slash == std::string::npos ? spritePath : spritePath.substr(slash + 1);
  auto dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

void ImageSaver::Awake() {
  uiImage = Ref<Image>(GetComponent<Image>());
  LoadSprite();
  if (Image* img = uiImage.get()) shownSprite_ = img->sprite;
}

void ImageSaver::LateUpdate() {
  if (Image* img = uiImage.get(); img && img->sprite != shownSprite_) shownSprite_ = img->sprite;
}

void ImageSaver::OnDestroy() {
  // A stored file that could not be read is left as it is until a picture is chosen.
  if (keepFile_) return;
  if (uiImage)
    SaveSprite();
  else
    Store(shownSprite_);
}

void ImageSaver::LoadSprite() {
  AppData& data = AppData::Get();
  keepFile_ = false;
  if (!data.Exists(saveFileName)) return;
  auto file = data.Read(saveFileName, kMaxFileBytes);
  if (file.status == storage::ReadStatus::Missing) return;
  if (file.status != storage::ReadStatus::Ok) {
    // Not read is not known to be bad: quitting must not write over it.
    keepFile_ = true;
    Log::Warning("ImageSaver: " + saveFileName + " " + file.error +
                 "; the background stays as it is and the file is left alone until a picture is chosen");
    return;
  }
  nrbf::StringRoot root = nrbf::ReadStringRoot(file.bytes);
  if (root.kind == nrbf::RootKind::Invalid) {
    // Read and found damaged: kept aside before the next save replaces it.
    std::string why;
    const std::string keptAs = data.KeepAside(saveFileName, why);
    keepFile_ = keptAs.empty();
    Log::Warning(
        "ImageSaver: " + saveFileName + " cannot be decoded (" + root.error + "); the background stays as it is" +
        (keptAs.empty() ? " and the file is left alone until a picture is chosen (it cannot be kept aside: " + why + ")"
                        : "; the old file is kept as " + keptAs));
    return;
  }
  spriteName = root.kind == nrbf::RootKind::String ? root.value : std::string();
  const std::string path = resourcesPath + spriteName;
  // The name comes from a file: it must name a picture directly in the
  // background folder, never a path that climbs out of it. No name at all is
  // simply no picture.
  bool plainName = spriteName.empty() || (spriteName.find_first_of(std::string("/\\:\0", 4)) == std::string::npos &&
                                          spriteName != "." && spriteName != ".." && Resources::IsSafePath(path));
  if (!plainName) {
    Log::Warning("ImageSaver: " + saveFileName + " names the picture " +
                 json(spriteName).dump(-1, ' ', false, json::error_handler_t::replace) + ", which is not a name in " +
                 resourcesPath + "; the background stays as it is");
    return;
  }
  if (!spriteName.empty() && uiImage && Resources::Resolve(path, ResourceKind::Picture, false)) {
    uiImage->SetSprite(path);
    return;
  }
  Log::Warning(kCannotLoad + path);
}

void ImageSaver::SaveSprite() {
  if (Image* img = uiImage.get()) Store(img->sprite);
}

void ImageSaver::Store(const std::string& spritePath) {
  if (spritePath.empty()) return;  // no picture: the file is left alone
  keepFile_ = false;
  shownSprite_ = spritePath;
  spriteName = PictureName(spritePath);
  AppData::Get().Write(saveFileName, nrbf::WriteStringRoot(spriteName), kMaxFileBytes);
}

void ImageSaver::SetAndSaveNewSprite(const std::string& newSprite) {
  if (newSprite.empty() || !uiImage) return;
  uiImage->SetSprite(newSprite);
  SaveSprite();
}

void ImageSaver::Register(TypeBuilder<ImageSaver>& t) {
  t.Field("resourcesPath", &ImageSaver::resourcesPath)
      .Field("saveFileName", &ImageSaver::saveFileName)
      .Field("spriteName", &ImageSaver::spriteName)
      .Method("SaveSprite", &ImageSaver::SaveSprite)
      .Method("LoadSprite", &ImageSaver::LoadSprite)
      .Method("SetAndSaveNewSprite", &ImageSaver::SetAndSaveNewSprite);
}

VT_REGISTER_COMPONENT(ImageSaver);

}  // namespace vantor
