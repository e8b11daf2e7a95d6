"""Writes every picture of the roster as SVG, renders it with rsvg-convert and trims it
about its pivot. Usage: make_images.py CONTENT_DIR BUILD_DIR"""
import json
import os
import subprocess
import sys
from concurrent.futures import ProcessPoolExecutor
from itertools import repeat

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import belt        # noqa: E402
import cards       # noqa: E402
import device      # noqa: E402
import figure      # noqa: E402
import pngtrim     # noqa: E402
import ui          # noqa: E402
import settings_art  # noqa: E402
import startup_art  # noqa: E402
from svgkit import doc  # noqa: E402
from ttfwidth import Font  # noqa: E402
from jobs import parallel_jobs  # noqa: E402

FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
PPU = 100.0


class Job:
    def __init__(self, rel, defs, body, size, pivot=None, trim=True, scale=1.0, note=None):
        self.rel, self.defs, self.body, self.size = rel, defs, body, size
        self.pivot, self.trim, self.scale, self.note = pivot, trim, scale, note


def character_jobs(ch, layout):
    name = ch["name"]
    base = f"Image/Character/{name}/"
    jobs = []
    c = ch["colours"]
    if ch["kind"] == "civilian":
        d, b = figure.people_body(c)
        look = None
    else:
        d, b = figure.rider_body(c, "g", ch["look"])
        look = ch["look"]
    jobs.append(Job(base + name, d, b, (figure.W, figure.H), note="full body; pivot at the centre of the body"))
    parts = {}
    d, b, size = figure.eye_flash(c, look)
    jobs.append(Job(base + "Eye", d, b, size))
    parts["Eye"] = {"path": base + "Eye", "offset": [0.0, (figure.CY - figure.VISOR[1]) / PPU], "role": "eye flash (trigger eye)"}
    d, b, size = figure.light_flash(c)
    jobs.append(Job(base + "Light", d, b, size))
    parts["Light"] = {"path": base + "Light", "offset": [0.0, 0.0], "role": "light flash (trigger light), draw behind the body"}
    if "aacorvane" in ch["parts"]:
        d, b, size, off = figure.aacorvane(c)
        jobs.append(Job(base + "aacorvane", d, b, size))
        parts["aacorvane"] = {"path": base + "aacorvane", "offset": list(off),
                              "role": "child object named aacorvane, inactive until SetAacorvane; draw behind the body"}
    if "HenshinRing" in ch["parts"]:
        d, b, size = figure.henshin_ring(c)
        jobs.append(Job(base + "HenshinRing", d, b, size))
        parts["HenshinRing"] = {"path": base + "HenshinRing", "offset": [0.0, 0.0],
                                "role": "own transformation (e3): ring of plates that sweeps down the body"}
    if "CastOff" in ch["parts"]:
        co = ch["castOffLook"]
        d, b = figure.rider_body(co["colours"], "co", co["look"])
        jobs.append(Job(base + "CastOff", d, b, (figure.W, figure.H)))
        parts["CastOff"] = {"path": base + "CastOff", "offset": [0.0, 0.0],
                            "role": "the body after the castoff trigger (same pivot as the main sprite)"}
        d, b, size = figure.shard(c)
        jobs.append(Job(base + "Shard", d, b, size))
        parts["Shard"] = {"path": base + "Shard", "offset": [0.0, 1.2], "role": "armour fragment thrown outwards by the castoff clip"}
    layout["characters"][name] = {"sprite": base + name, "flashTime": ch["flashTime"], "parts": parts}
    return jobs


def card_jobs(card, chars, font, layout):
    n = card["name"]
    jobs = []
    d, b = cards.front(card, chars, font)
    jobs.append(Job(f"Image/Card/{n}", d, b, (cards.CW, cards.CH), trim=False))
    jobs.append(Job(f"Image/CardIcon/{n}", d, b, (cards.CW, cards.CH), trim=False, scale=0.6))
    d, b = cards.back(card, chars, font)
    jobs.append(Job(f"Image/Card/{n}Back", d, b, (cards.CW, cards.CH), trim=False))
    d, b = cards.logo(card, chars)
    jobs.append(Job(f"Image/Logo/{n}", d, b, (200, 200)))
    layout["cards"][n] = {"front": f"Image/Card/{n}", "back": f"Image/Card/{n}Back", "icon": f"Image/CardIcon/{n}",
                          "logo": f"Image/Logo/{n}"}
    return jobs


def belt_jobs(layout):
    jobs = []
    bw, bh = belt.BW, belt.BH
    d, b, pv = belt.body()
    jobs.append(Job("Image/Belt/Body", d, b, (bw, bh), pivot=pv))
    for side, nm in ((-1, "Left"), (1, "Right")):
        d, b, pv = belt.half(side)
        jobs.append(Job(f"Image/Belt/{nm}", d, b, (bw, bh), pivot=pv))
        d, b, pv = belt.half_glow(side)
        jobs.append(Job(f"Image/Belt/{nm}Glow", d, b, (bw, bh), pivot=pv))
    d, b, pv = belt.rotor()
    jobs.append(Job("Image/Belt/Center", d, b, (bw, bh), pivot=pv))
    d, b, pv = belt.emblem_piece()
    jobs.append(Job("Image/Belt/Centers", d, b, (bw, bh), pivot=pv))
    d, b, pv = belt.lights()
    jobs.append(Job("Image/Belt/Light", d, b, (bw, bh), pivot=pv))
    d, b, size = belt.open_effect()
    jobs.append(Job("Image/Belt/OpenEffect", d, b, size))
    d, b, size = belt.set_belt_icon()
    jobs.append(Job("Image/UI/SetBelt", d, b, size))
    lens_y = (belt.CYB - belt.LENS[1]) / PPU
    layout["belt"] = {
        "Body": {"path": "Image/Belt/Body", "offset": [0, 0], "role": "strap, driver core with card slot (top) and lens"},
        "Left": {"path": "Image/Belt/Left", "closed": [-belt.HALF_CLOSED / PPU, 0], "open": [-belt.HALF_OPEN / PPU, 0],
                 "role": "left half (dragged outwards to open)"},
        "Right": {"path": "Image/Belt/Right", "closed": [belt.HALF_CLOSED / PPU, 0], "open": [belt.HALF_OPEN / PPU, 0],
                  "role": "right half"},
        "LeftGlow": {"path": "Image/Belt/LeftGlow", "role": "lit ridges of the left half: the companion (lefts), same position as Left"},
        "RightGlow": {"path": "Image/Belt/RightGlow", "role": "companion of the right half (rights)"},
        "Center": {"path": "Image/Belt/Center", "offset": [0, lens_y], "role": "toothed ring round the lens, turns 0..90 degrees with the opening"},
        "Centers": {"path": "Image/Belt/Centers", "offset": [0, lens_y], "role": "V mark in the lens, the second centre piece"},
        "Light": {"path": "Image/Belt/Light", "offset": [0, 0], "role": "glow overlay for the light animator (flash, wait, henshin), additive or alpha-faded"},
        "OpenEffect": {"path": "Image/Belt/OpenEffect", "offset": [0, lens_y], "role": "burst for openEffectAni (trigger open)"},
        "SetBelt": {"path": "Image/UI/SetBelt", "role": "put-on-the-belt button"},
        "sidesParentScale": 0.25,
        "note": ("halves move 0.5375 units each way. With the halves under a parent scaled 0.25 the local x range is "
                 "left -7.15 (open) .. -5 (closed), right 5 .. 7.15, matching the device's open position of -7.15 / 7.15"),
        "cardSlot": {"offset": [0, (belt.CYB - 36) / PPU], "width": 1.68, "role": "top slot the card is pushed down into"},
    }
    return jobs


def device_jobs(chars, layout):
    """The device body, its screen light, its card and one light per button; every light
    is drawn at its place on a clear picture of the body's size, so it shares its pivot."""
    jobs = []
    d, b, size = device.body(chars)
    jobs.append(Job("Image/Zentab/Body", d, b, size, trim=False))
    d, b, size = device.screen()
    jobs.append(Job("Image/Zentab/Screen", d, b, size, trim=False))
    d, b, size = device.card()
    jobs.append(Job("Image/Zentab/Card", d, b, size, trim=False))
    buttons = {}
    for name in device.RIDERS + ["vantor", "F", "C"]:
        d, b, size = device.button_light(name, chars)
        jobs.append(Job(f"Image/Zentab/Light/{name}", d, b, size, pivot=device.button_centre(name)))
        buttons[name] = {"light": f"Image/Zentab/Light/{name}", "offset": device.offset(name),
                         "hit": device.hit_size(name)}
    for rel, fn, trim in (("Image/Zentab/Rim", device.rim, False), ("Image/Zentab/Sweep", device.sweep, False),
                          ("Image/Zentab/Ring", lambda: device.ring(False), False),
                          ("Image/Zentab/RingWide", lambda: device.ring(True), False),
                          ("Image/Zentab/Mark", device.mark, False),
                          ("Image/Zentab/Burst", lambda: device.burst(chars), True),
                          ("Image/Zentab/Background", lambda: device.background(chars), False),
                          ("Image/UI/ShowZentab", device.show_icon, False),
                          ("Image/UI/DockZentab", device.dock_icon, False),
                          ("Image/UI/HideZentab", device.hide_icon, False)):
        d, b, size = fn()
        jobs.append(Job(rel, d, b, size, trim=trim))
    layout["device"] = {"body": "Image/Zentab/Body", "screen": "Image/Zentab/Screen", "card": "Image/Zentab/Card",
                        "buttons": buttons, "grab": dict(zip(("size", "offset"), device.grab_area())),
                        "note": "each light is trimmed about its button's centre: place it at the button's offset "
                                "(units, y up, from the body's pivot); hit gives the button's hit area (units)"}
    return jobs


def ui_jobs():
    jobs = []
    for rel, fn in (("Image/Overlay/RedFrame", lambda: ui.overlay_frame("#E8364F")),
                    ("Image/Overlay/YellowFrame", lambda: ui.overlay_frame("#FFC21A")),
                    ("Image/Overlay/Logo", ui.overlay_logo), ("Image/Overlay/LogoName", ui.logo_name_plate),
                    ("Image/Overlay/CircleMask", ui.circle_mask),
                    ("Image/UI/Play", ui.play_icon), ("Image/UI/Pause", ui.pause_icon), ("Image/UI/Skip", ui.skip_icon),
                    ("Image/UI/CardCase", ui.card_case_icon), ("Image/UI/CardCasePanel", ui.card_case_panel)):
        d, b, size = fn()
        jobs.append(Job(rel, d, b, size, trim=rel not in ("Image/Overlay/CircleMask", "Image/UI/CardCasePanel",
                                                          "Image/Overlay/RedFrame", "Image/Overlay/YellowFrame")))
    for nm, fn in (("City", ui.bg_city), ("Sky", ui.bg_sky), ("Night", ui.bg_night)):
        d, b, size = fn()
        jobs.append(Job(f"Image/background/{nm}", d, b, size, trim=False))
    return jobs + settings_jobs()


def settings_jobs():
    """The settings panel's pictures: its button and the backgrounds beyond the first three."""
    jobs = []
    d, b, size = settings_art.settings_icon()
    jobs.append(Job("Image/UI/Settings", d, b, size, trim=True))
    for nm, fn in (("Dunes", settings_art.bg_dunes), ("Reef", settings_art.bg_reef)):
        d, b, size = fn()
        jobs.append(Job(f"Image/background/{nm}", d, b, size, trim=False))
    return jobs


def render(job, content, build):
    """Renders the job; a trimmed picture is rendered twice, the second time with the
    view box cut to the visible pixels, so the PNG keeps rsvg-convert's compression."""
    svg_path = os.path.join(build, job.rel + ".svg")
    png_path = os.path.join(content, job.rel + ".png")
    os.makedirs(os.path.dirname(svg_path), exist_ok=True)
    os.makedirs(os.path.dirname(png_path), exist_ok=True)
    w, h = job.size
    with open(svg_path, "w") as fh:
        fh.write(doc(w, h, job.body, job.defs))
    cmd = ["rsvg-convert", "-f", "png", "-o", png_path]
    if job.scale != 1.0:
        cmd += ["-w", str(int(round(w * job.scale))), "-h", str(int(round(h * job.scale)))]
    subprocess.run(cmd + [svg_path], check=True)
    if job.trim:
        x0, y0, cw, ch = pngtrim.symmetric_box(png_path, pivot=job.pivot)
        with open(svg_path, "w") as fh:
            fh.write(doc(cw, ch, job.body, job.defs, vb=f"{x0} {y0} {cw} {ch}"))
        subprocess.run(["rsvg-convert", "-f", "png", "-o", png_path, svg_path], check=True)
    return job.rel, pngtrim.size(png_path)


def remove_previous(content):
    """Deletes the pictures the last run made (as listed in layout.json), so nothing stale
    survives a rename in the roster, while files others put under Image/ stay."""
    old = os.path.join(HERE, "..", "layout.json")
    if not os.path.exists(old):
        return
    for rel in json.load(open(old)).get("images", {}):
        p = os.path.join(content, rel + ".png")
        if os.path.exists(p):
            os.remove(p)
    for dp, dns, fns in sorted(os.walk(os.path.join(content, "Image"), topdown=False)):
        if not dns and not fns and not os.listdir(dp) and dp != os.path.join(content, "Image"):
            os.rmdir(dp)


def main():
    content, build = sys.argv[1], sys.argv[2]
    roster = json.load(open(os.path.join(HERE, "..", "roster.json")))
    chars = {c["name"]: c for c in roster["characters"]}
    font = Font(FONT_FILE)
    layout = {"about": "Generated by tools/content/make-images from roster.json: every picture with its size, "
                       "and where the parts sit (world units, y up, relative to the parent's pivot).",
              "pxPerUnit": PPU, "characters": {}, "cards": {}, "belt": {}, "images": {}}
    jobs = belt_jobs(layout) + ui_jobs()
    # ---- start-up sequence, tips and small effects ----
    for rel, (fn, trim) in startup_art.PICTURES.items():
        d, b, size = fn()
        jobs.append(Job(rel, d, b, size, trim=trim))
    # ---- end of start-up sequence, tips and small effects ----
    for ch in roster["characters"]:
        jobs += character_jobs(ch, layout)
    for card in roster["cards"]:
        jobs += card_jobs(card, chars, font, layout)
    # ---- the completion device (device.py)
    jobs += device_jobs(chars, layout)
    # ---- end of the completion device
    img_root = os.path.join(content, "Image")
    remove_previous(content)
    os.makedirs(img_root, exist_ok=True)
    # Processes, not threads: the trim reads each PNG in Python, which a thread pool would serialise.
    with ProcessPoolExecutor(max_workers=parallel_jobs()) as pool:
        results = list(pool.map(render, jobs, repeat(content), repeat(build), chunksize=4))
    for rel, (w, h) in sorted(results):
        layout["images"][rel] = {"px": [w, h], "units": [w / PPU, h / PPU]}
    with open(os.path.join(HERE, "..", "layout.json"), "w") as fh:
        json.dump(layout, fh, indent=1, sort_keys=True)
        fh.write("\n")
    print(f"make-images: {len(results)} pictures under {img_root}")


if __name__ == "__main__":
    main()
