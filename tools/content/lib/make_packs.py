"""Makes the sample card packs under examples/packs/ from their sources in packs/*.json:
pictures drawn by the same code as the bundled ones, voices synthesised the same way,
and pack.json with card and form templates written the way make-prefabs writes the
bundled ones. Usage: make_packs.py EXAMPLES_DIR BUILD_DIR"""
import importlib.machinery
import importlib.util
import json
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import cards        # noqa: E402
import figure       # noqa: E402
import make_images  # noqa: E402
import make_sounds  # noqa: E402
from ttfwidth import Font  # noqa: E402

TOOLS = os.path.normpath(os.path.join(HERE, ".."))


def prefabs():
    """make-prefabs as a module: its template writers, with its own layout and roster."""
    path = os.path.join(TOOLS, "make-prefabs")
    loader = importlib.machinery.SourceFileLoader("make_prefabs", path)
    found = importlib.util.spec_from_loader("make_prefabs", loader)
    mod = importlib.util.module_from_spec(found)
    loader.exec_module(mod)
    return mod


def picture_jobs(src, chars, font):
    """The pack's pictures: each form's body, eye and light flash, each card's front, back
    and logo. Card pictures are drawn at `cardScale` times the bundled size: the toy fits a
    pack card's pictures to the card's frame, whatever their size."""
    jobs = []
    parts = {}
    for ch in src["characters"]:
        n, c = ch["name"], ch["colours"]
        base = f"Image/Character/{n}/"
        d, b = figure.rider_body(c, "g", ch["look"])
        jobs.append(make_images.Job(base + n, d, b, (figure.W, figure.H)))
        d, b, size = figure.eye_flash(c, ch["look"])
        jobs.append(make_images.Job(base + "Eye", d, b, size))
        d, b, size = figure.light_flash(c)
        jobs.append(make_images.Job(base + "Light", d, b, size))
        parts[n] = {"sprite": base + n, "flashTime": ch["flashTime"], "parts": {
            "Eye": {"path": base + "Eye", "offset": [0.0, (figure.CY - figure.VISOR[1]) / make_images.PPU]},
            "Light": {"path": base + "Light", "offset": [0.0, 0.0]}}}
    scale = src.get("cardScale", 1.0)
    for card in src["cards"]:
        n = card["name"]
        d, b = cards.front(card, chars, font)
        jobs.append(make_images.Job(f"Image/Card/{n}", d, b, (cards.CW, cards.CH), trim=False, scale=scale))
        d, b = cards.back(card, chars, font)
        jobs.append(make_images.Job(f"Image/Card/{n}Back", d, b, (cards.CW, cards.CH), trim=False, scale=scale))
        d, b = cards.logo(card, chars)
        jobs.append(make_images.Job(f"Image/Logo/{n}", d, b, (200, 200)))
    return jobs, parts


def voice_jobs(src):
    return {f"Audio/Card/{card['name']}/{key}": make_sounds.voice(line)
            for card in src["cards"] for key, line in card["voice"].items()}


def pack_json(src, mp, parts):
    """The pack's description with its templates, written by make-prefabs' own writers."""
    forms = []
    for ch in src["characters"]:
        mp.LAYOUT["characters"][ch["name"]] = parts[ch["name"]]
        forms.append(mp.character_template(ch))
    out_cards = []
    for card in src["cards"]:
        n = card["name"]
        mp.LAYOUT["cards"][n] = {"front": f"Image/Card/{n}", "back": f"Image/Card/{n}Back", "logo": f"Image/Logo/{n}"}
        # the card's frame is the bundled one, whatever the size its pictures are drawn at
        mp.LAYOUT["images"][f"Image/Card/{n}"] = {"units": [cards.CW / 100, cards.CH / 100]}
        out_cards.append(mp.card_template(card))
    return dict(src["pack"], cards=out_cards, forms=forms)


def main():
    examples, build = sys.argv[1], sys.argv[2]
    roster = json.load(open(os.path.join(TOOLS, "roster.json")))
    font = Font(make_images.FONT_FILE)
    mp = prefabs()
    made = []
    for fn in sorted(os.listdir(os.path.join(TOOLS, "packs"))):
        if not fn.endswith(".json"):
            continue
        src = json.load(open(os.path.join(TOOLS, "packs", fn)))
        name = src["pack"]["name"]
        out = os.path.join(examples, name)
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)
        chars = {c["name"]: c for c in roster["characters"]}
        chars.update({c["name"]: c for c in src["characters"]})
        jobs, parts = picture_jobs(src, chars, font)
        for job in jobs:
            rel, (w, h) = make_images.render(job, out, os.path.join(build, name, "svg"))
            mp.LAYOUT["images"][rel] = {"px": [w, h], "units": [w / make_images.PPU, h / make_images.PPU]}
        os.makedirs(os.path.join(build, name, "snd"), exist_ok=True)
        for rel, make in sorted(voice_jobs(src).items()):
            os.makedirs(os.path.dirname(os.path.join(out, rel)), exist_ok=True)
            make(os.path.join(build, name, "snd", rel.replace("/", "_") + "_"), os.path.join(out, rel + ".ogg"))
        with open(os.path.join(out, "pack.json"), "w") as fh:
            json.dump(pack_json(src, mp, parts), fh, indent=1)
            fh.write("\n")
        made.append(name)
    print(f"make-packs: {', '.join(made)} under {examples}")


if __name__ == "__main__":
    main()
