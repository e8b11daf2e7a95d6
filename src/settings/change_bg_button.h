// A background picture button: puts its own picture on the background and has it stored.
#pragma once

#include "common/types.h"
#include "platform/ui/image.h"
#include "settings/image_saver.h"

namespace vantor {

class ChangeBgButton : public Component {
 public:
  Ref<Image> image;
  Ref<Image> bgImage;           // the background that takes this button's picture
  Ref<ImageSaver> spriteSaver;  // stores the chosen picture

  void Start() override { image = Ref<Image>(GetComponent<Image>()); }
  void ChangeBackground();

  static void Register(TypeBuilder<ChangeBgButton>& t);
};

}  // namespace vantor
