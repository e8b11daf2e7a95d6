// Card packs: folders a user drops in with new cards and forms. Each pack is
// checked whole before any of it is used; a pack with a problem is left out,
// with one line per problem naming the file, the field and what to set.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vt {

// One checked pack, ready to mount.
struct CardPack {
  std::string name, version, needs;
  std::string folder;                        // links resolved
  std::string shownAs;                       // how messages name the folder ("packs/Ember")
  std::vector<std::string> cards;            // card names, in the pack's order
  std::vector<std::string> pictures;         // each card's front picture (resource path), beside `cards`
  std::vector<std::string> forms;            // form names
  std::map<std::string, std::string> texts;  // "Prefabs/Card/X", "Prefabs/Character/Y" -> template JSON
  std::set<std::string> files;               // resource paths of the pack's own files
  uintmax_t bytes = 0;
};

// A card of a loaded pack, in the order the card case shows them.
struct PackCard {
  std::string name, pack, picture;
};

class CardPacks {
 public:
  static constexpr int kMaxPacks = 64;                           // packs loaded at start; the rest are left out
  static constexpr int kMaxCards = 200;                          // cards in one pack
  static constexpr int kMaxForms = 200;                          // forms in one pack
  static constexpr uintmax_t kMaxBytes = 64u << 20;              // all of one pack's files together
  static constexpr int kMaxFiles = 2000;                         // files in one pack folder
  static constexpr uintmax_t kMaxPackJson = 4u << 20;            // pack.json alone
  static constexpr size_t kMaxNameLength = 64;                   // card and form names (they name resources)
  static constexpr const char* kToyVersion = "1.0";              // what a pack's "needs" is compared with
  static constexpr float kCardWidth = 1.6f, kCardHeight = 2.4f;  // the card's frame, world units

  // Names a pack must not take again.
  struct Taken {
    std::set<std::string> cards, forms;        // bundled and earlier packs' ones
    std::vector<std::string> bundledForms;     // for messages, in name order
    std::map<std::string, std::string> files;  // resource path -> pack that holds it
  };
  // What the content folder of the current world already holds.
  static Taken Bundled();

  // Checks one pack folder against what is taken. Returns every problem, each
  // a whole log line; when there is none and `out` is given, fills it.
  static std::vector<std::string> Check(const std::string& folder, const std::string& shownAs, const Taken& taken,
                                        CardPack* out = nullptr);

  // The pack folders under each folder of packs, in name order, the folders
  // of packs taken in the order given. `shownAs` beside each: how messages name it.
  static std::vector<std::pair<std::string, std::string>> Find(const std::vector<std::string>& packFolders);

  // Checks and mounts the packs in these folders of packs into the current
  // world, logging every problem; returns how many were loaded.
  static int Load(const std::vector<std::string>& packFolders);
  // At start: the app data folder's packs/ and `extra` (--packs DIR) when given.
  static int LoadAtStart(const std::string& extra);

  // The current world's pack cards, in order.
  static const std::vector<PackCard>& Cards();

  // --check-pack DIR: prints every problem of the pack in `folder` to standard
  // output (or a line saying it is clean); the exit status, 0 clean, 1 not.
  // `content` is the bundled content the pack is checked against.
  static int CheckCommand(const std::string& folder, const std::string& content);
};

}  // namespace vt
