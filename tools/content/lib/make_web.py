"""Web forms of the content for the browser build, and the manifest the page fetches by.

Pictures become WebP (lossy colour, lossless alpha), sounds AAC in .m4a (decoded by every
phone browser); scenes, templates, clips, fonts and videos are served as they are. The
manifest lists every file under content/ by the path the engine opens, with the URL it is
served from, its size in bytes, and what the page needs to know before the bytes arrive:
a picture's PNG header (its size), a sound's length and channel count as the desktop
decodes it. Files marked "first" are what the Main scene shows on its first frame; the
page fetches them before that frame and the rest after.

make_web.py CONTENT OUT          writes OUT/ (the web forms and manifest.json)
make_web.py --stage CONTENT OUT DEST   copies what the page serves into DEST/
"""
import json
import os
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

from jobs import parallel_jobs

# Served as they are; their kind tells the page what to do with them.
KINDS = {".png": "picture", ".ogg": "sound", ".wav": "sound", ".json": "data", ".ttf": "font", ".ttc": "font",
         ".mp4": "clip", ".webm": "clip"}
WEB_EXT = {"picture": ".webp", "sound": ".m4a"}

# The Main scene's first frame, beyond the pictures its active objects name: what its
# components load in their creation and start steps (found by watching a native run open
# files before its first frame).
FIRST_EXTRA = ["Image/Character/People/People.png"]

# Goals the page is held to; the generator fails when the web forms pass them.
FIRST_GOAL = 4 << 20
ALL_GOAL = 25 << 20


def run(cmd):
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def to_webp(src, dst):
    # -m 6: the slowest, smallest encode; one thread, so the bytes never depend on timing.
    run(["cwebp", "-quiet", "-q", "88", "-m", "6", "-alpha_q", "100", "-metadata", "none", src, "-o", dst])


def to_m4a(src, dst, channels):
    run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", src, "-map_metadata", "-1", "-vn",
         "-c:a", "aac", "-b:a", "%dk" % (64 * channels), "-ar", "48000", "-ac", str(channels),
         "-fflags", "+bitexact", "-flags:a", "+bitexact", "-threads", "1", dst])


def sound_shape(path):
    """Frames and channels as the desktop keeps them: every sound here is 48 kHz, and a
    mono sound at the mixer's rate stays mono (anything else becomes stereo)."""
    def soxi(flag):
        return subprocess.run(["soxi", flag, path], check=True, capture_output=True, text=True).stdout.strip()
    rate, channels, frames = int(soxi("-r")), int(soxi("-c")), int(soxi("-s"))
    if rate != 48000:
        sys.exit("make_web: %s is %d Hz; the web form keeps lengths only for 48 kHz sounds" % (path, rate))
    return frames, 1 if channels == 1 else 2


def first_pictures(content):
    """Pictures named by the Main scene's objects that are active from the start and not
    fully transparent (the toy leaves those undrawn, as it does the first frame's)."""
    scene = json.load(open(os.path.join(content, "Scenes", "Main.json")))
    found = set()

    def walk(obj, active):
        active = active and obj.get("active", True)
        for comp in obj.get("components", []):
            colour = comp.get("color", [1, 1, 1, 1])
            seen = not (isinstance(colour, list) and len(colour) == 4 and colour[3] == 0)
            if comp.get("type") in ("Image", "SpriteRenderer", "SpriteMask") and active and seen:
                s = comp.get("sprite")
                if isinstance(s, str) and os.path.isfile(os.path.join(content, s + ".png")):
                    found.add(s + ".png")
        for child in obj.get("children", []):
            walk(child, active)

    for obj in scene["objects"]:
        walk(obj, True)
    return found


def content_files(content):
    out = []
    for root, dirs, files in os.walk(content):
        dirs.sort()
        for f in sorted(files):
            ext = os.path.splitext(f)[1].lower()
            if ext in KINDS:
                out.append(os.path.relpath(os.path.join(root, f), content))
    return out


def make(content, out):
    if os.path.isdir(out):
        shutil.rmtree(out)
    os.makedirs(out)
    first = first_pictures(content) | set(FIRST_EXTRA)
    files = content_files(content)
    jobs = []
    entries = {}
    for rel in files:
        ext = os.path.splitext(rel)[1].lower()
        kind = KINDS[ext]
        entry = {"path": rel, "kind": kind}
        src = os.path.join(content, rel)
        if kind in WEB_EXT:
            url = os.path.splitext(rel)[0] + WEB_EXT[kind]
            dst = os.path.join(out, url)
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            if kind == "picture":
                with open(src, "rb") as f:
                    entry["head"] = f.read(33).hex()
                jobs.append((to_webp, src, dst))
            else:
                frames, channels = sound_shape(src)
                entry["frames"], entry["channels"] = frames, channels
                jobs.append((to_m4a, src, dst, channels))
            entry["url"] = url
        else:
            entry["url"] = rel
        # Data is all fetched before the first frame: the scene and the templates it makes
        # are read while it is built. Clips stream when played, fonts follow the first frame.
        entry["first"] = kind == "data" or rel in first
        entries[rel] = entry
    with ThreadPoolExecutor(parallel_jobs()) as pool:
        for f in [pool.submit(job[0], *job[1:]) for job in jobs]:
            f.result()
    first_bytes = all_bytes = 0
    for rel, entry in entries.items():
        served = os.path.join(out if entry["kind"] in WEB_EXT else content, entry["url"])
        entry["bytes"] = os.path.getsize(served)
        all_bytes += entry["bytes"]
        if entry["first"]:
            first_bytes += entry["bytes"]
    manifest = {"version": 1, "firstBytes": first_bytes, "allBytes": all_bytes,
                "files": [entries[r] for r in files]}
    with open(os.path.join(out, "manifest.json"), "w") as f:
        json.dump(manifest, f, indent=1, sort_keys=True)
        f.write("\n")
    print("make-web: %d files, %.2f MB before the first frame (goal %d MB), %.2f MB in all (goal %d MB)" %
          (len(files), first_bytes / (1 << 20), FIRST_GOAL >> 20, all_bytes / (1 << 20), ALL_GOAL >> 20))
    if first_bytes > FIRST_GOAL or all_bytes > ALL_GOAL:
        sys.exit("make-web: the web forms pass their size goals")


def stage(content, out, dest):
    """Copies the served files into dest: the manifest, the web forms, and the rest from content."""
    manifest = json.load(open(os.path.join(out, "manifest.json")))
    os.makedirs(dest, exist_ok=True)
    shutil.copyfile(os.path.join(out, "manifest.json"), os.path.join(dest, "manifest.json"))
    for entry in manifest["files"]:
        src = os.path.join(out if entry["kind"] in WEB_EXT else content, entry["url"])
        dst = os.path.join(dest, entry["url"])
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        shutil.copyfile(src, dst)


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "--stage":
        stage(*sys.argv[2:])
    elif len(sys.argv) == 3:
        make(*sys.argv[1:])
    else:
        sys.exit(__doc__)
