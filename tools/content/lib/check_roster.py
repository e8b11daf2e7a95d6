"""Checks that roster.json is complete before anything is generated: every card type,
sound type and swap style used, every character a card can make drawn, and every voice
line the belt will ask for present. Exits 1 with one line per problem."""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CARD_TYPES = ["ORVEKRIDE", "ATTACKRIDE", "FINAL_ATTACKRIDE", "FORMRIDE", "FINAL_FORMRIDE", "FINAL_ORVEK_ATTACK_FORMRIDE"]
SOUND_TYPES = ["Type1", "Type2", "Type3"]
EFFECTS = ["e1", "e2", "e3"]
JASTRO_PAIRS = {"JastroLurrow": "JastroRod", "JastroBrakka": "Jastro", "JastroMirrel": "JastroGun", "JastroThundo": "JastroAx"}
ATTACKS = {"SetFs", "SetYs", "SetMetal", "SetMach", "SetClockup", "SetSlash", "SetBlast", "SetNone", "SetAacorvane",
           "HyperClockUp", "CastOff", "Fun1"}


def lines_needed(sound_type, have_video, name_before_video):
    need = {"Type1": {"type1"}, "Type2": {"type2"}, "Type3": {"name", "type3"}}[sound_type]
    if have_video and name_before_video:
        need = need | {"name"}
    return need


def main():
    r = json.load(open(os.path.join(HERE, "..", "roster.json")))
    chars = {c["name"] for c in r["characters"]}
    problems = []
    cards = r["cards"]
    for kind, allowed, key in (("card type", CARD_TYPES, "cardType"), ("sound type", SOUND_TYPES, "soundType"),
                               ("swap style", EFFECTS, "henshinEffect")):
        used = {c[key] for c in cards}
        for v in used - set(allowed):
            problems.append(f"unknown {kind} {v}")
        for v in set(allowed) - used:
            problems.append(f"no card uses the {kind} {v}")
    if set(r["cardTypes"]) != set(CARD_TYPES):
        problems.append("cardTypes must list exactly the six card types")
    for need in ("People", "Vantor"):
        if need not in chars:
            problems.append(f"character {need} is missing")
    if not any(c["conditions"] for c in cards):
        problems.append("no card has a condition")
    names = {c["name"] for c in cards}
    if not any(n in JASTRO_PAIRS and JASTRO_PAIRS[n] in chars for n in names):
        problems.append("no JastroCase pair (card and the form it will not re-create)")
    if "CastOff" not in names:
        problems.append("no CastOff card")
    for c in cards:
        n = c["name"]
        for fn in c["afterHenshin"]:
            if fn not in ATTACKS:
                problems.append(f"{n}: unknown AfterHenshin listener {fn}")
        variants = [(n, c["charName"], c["wiilChangeForm"], c["soundType"], c["HaveVideo"], c["playNameBeforeVideo"], c["voice"])]
        extra = c.get("extraVoice", {})
        for cond in c["conditions"]:
            if cond["target"] == "who" and cond["content"] not in chars:
                problems.append(f"{n}: condition on a character that is never drawn: {cond['content']}")
            audio = cond["_audioName"] or n
            lines = c["voice"] if audio == n else extra.get(audio, {})
            variants.append((audio, cond["_charName"] or c["charName"], cond["iswillChangeForm"], cond["_soundType"],
                             cond["isHaveVideo"], cond["isPlayNameBeforeVideo"], lines))
        for audio, char, change, st, hv, nbv, lines in variants:
            if change and char not in chars:
                problems.append(f"{n}: makes {char}, which has no drawing")
            for line in sorted(lines_needed(st, hv, nbv) - set(lines)):
                problems.append(f"{n}: Audio/Card/{audio}/{line} is played but has no text")
    for p in problems:
        print("roster:", p, file=sys.stderr)
    if problems:
        sys.exit(1)
    print(f"roster: {len(cards)} cards, {len(chars)} characters, complete")


if __name__ == "__main__":
    main()
