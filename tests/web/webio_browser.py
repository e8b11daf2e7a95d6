#!/usr/bin/env python3
"""Runs the browser facilities' page (build/web/webio-test) in headless chromium.

Each part is one visit of the page; the data folder's parts share a browser
profile: a first tab writes the stored files, a second tab beside it must get
read-only access, and a new browser on the same profile must read the files
back byte for byte. A full quota, a browser without IndexedDB, the sound
sink, the text rasteriser and the offline cache follow. Chromium is driven over --remote-debugging-pipe (no extra packages).
Exit status 0 when every check passed; the sound's measured delays are printed.
"""
import argparse
import functools
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time


class Browser:
    def __init__(self, profile, log):
        self.ids = 0
        self.buf = b""
        to_r, self.to_w = os.pipe()
        self.from_r, from_w = os.pipe()
        flags = [
            "--headless", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
            "--user-data-dir=" + profile, "--no-first-run", "--no-default-browser-check",
            "--remote-debugging-pipe", "--disable-gpu-sandbox",
        ]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        cmd = "exec chromium " + " ".join(flags) + " about:blank 3<&%d 4>&%d" % (to_r, from_w)
        self.proc = subprocess.Popen(["bash", "-c", cmd], pass_fds=(to_r, from_w),
                                     stdout=log, stderr=log)
        os.close(to_r)
        os.close(from_w)

    def send(self, method, params=None, session=None):
        self.ids += 1
        msg = {"id": self.ids, "method": method, "params": params or {}}
        if session:
            msg["sessionId"] = session
        os.write(self.to_w, json.dumps(msg).encode() + b"\0")
        want = self.ids
        while True:
            reply = self.read()
            if reply.get("id") == want:
                if "error" in reply:
                    raise RuntimeError(method + ": " + json.dumps(reply["error"]))
                return reply.get("result", {})

    def read(self):
        while b"\0" not in self.buf:
            chunk = os.read(self.from_r, 1 << 16)
            if not chunk:
                raise RuntimeError("chromium went away")
            self.buf += chunk
        msg, self.buf = self.buf.split(b"\0", 1)
        return json.loads(msg)

    def navigate(self, session, url):
        self.eval(session, "document.title = ''")
        self.send("Page.navigate", {"url": url}, session)

    def open_tab(self, url):
        target = self.send("Target.createTarget", {"url": url})["targetId"]
        self.last_target = target
        return self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]

    def eval(self, session, expr):
        r = self.send("Runtime.evaluate", {"expression": expr, "returnByValue": True}, session)
        return r.get("result", {}).get("value")

    def click(self, session):
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent",
                      {"type": kind, "x": 10, "y": 10, "button": "left", "clickCount": 1}, session)

    def wait_done(self, session, timeout, on_poll=None):
        end = time.time() + timeout
        while time.time() < end:
            if self.eval(session, "document.title") == "webio: done":
                return json.loads(self.eval(session, "JSON.stringify(window.webio)"))
            if on_poll:
                on_poll()
            time.sleep(0.1)
        title = self.eval(session, "document.title")
        raise RuntimeError("the page did not finish in %ds (title %r)" % (timeout, title))

    def close(self):
        try:
            self.send("Browser.close")
        except (RuntimeError, OSError):
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.close(self.to_w)
        os.close(self.from_r)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(folder, port=0):
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def sw_version(site):
    with open(os.path.join(site, "service-worker.js")) as f:
        m = re.search(r"const VERSION = \"(\w+)\";", f.read())
    return m.group(1) if m else ""


def offline(args, work, log):
    """The page installed, played with the server gone, then replaced by a new build."""
    checks = []

    def check(name, ok, detail=""):
        checks.append({"name": "offline: " + name, "ok": bool(ok), "detail": detail})

    site = os.path.join(work, "site")
    shutil.copytree(args.page, site)
    files = sorted(os.path.relpath(os.path.join(d, n), site).replace(os.sep, "/")
                   for d, _, ns in os.walk(site) for n in ns if n != "service-worker.js")
    v1 = sw_version(site)
    server = serve(site)
    port = server.server_address[1]
    base = "http://127.0.0.1:%d/index.html?part=" % port
    b = Browser(os.path.join(work, "offline"), log)
    try:
        session = b.open_tab(base + "offline")
        r = b.wait_done(session, args.timeout)
        check("one cache, named after the version", r.get("cacheNames") == ["vantor-" + v1], str(r.get("cacheNames")))
        cached = set(p.lstrip("/") for p in (r.get("cached") or [[]])[0])
        missing = [f for f in files if f not in cached]
        check("every file of the page is cached on the first visit", not missing, "missing: " + ", ".join(missing))

        server.shutdown()
        server.server_close()
        b.navigate(session, base + "text")
        r = b.wait_done(session, args.timeout)
        bad = [c["name"] for c in r["checks"] if not c["ok"]]
        check("with the server gone the page still loads and draws text", r["checks"] and not bad, ", ".join(bad))

        # A new build: one file changed, so a new version.
        with open(os.path.join(site, "index.html")) as f:
            page = f.read()
        with open(os.path.join(site, "index.html"), "w") as f:
            f.write(page.replace("<head>", "<head>\n<!-- version marker: two -->", 1))
        subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "../../tools/web/make-service-worker"), site],
                       check=True, stdout=subprocess.DEVNULL)
        v2 = sw_version(site)
        check("a changed file makes a new version", v2 and v2 != v1, v1 + " -> " + v2)
        server = serve(site, port)
        b.navigate(session, base + "offline")  # the browser looks for a new worker on navigation
        b.wait_done(session, args.timeout)
        b.send("Target.closeTarget", {"targetId": b.last_target})
        seen = None
        end = time.time() + args.timeout
        while time.time() < end:
            session = b.open_tab(base + "offline")
            seen = b.wait_done(session, args.timeout)
            b.send("Target.closeTarget", {"targetId": b.last_target})
            if seen.get("pageMarker") == "two":
                break
            time.sleep(0.5)
        check("once the old tab is closed the new version serves the page", seen and seen.get("pageMarker") == "two",
              "marker %r, workers %s, update %s" % ((seen or {}).get("pageMarker"), (seen or {}).get("workers"),
                                                    (seen or {}).get("updateError", "ok")))
        check("and the old version's cache is gone", seen and seen.get("cacheNames") == ["vantor-" + v2],
              str((seen or {}).get("cacheNames")))
    finally:
        b.close()
        server.shutdown()
    return {"part": "offline", "checks": checks, "values": {}}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--page", default=os.path.join(os.path.dirname(__file__), "../../build/web/webio-test"))
    ap.add_argument("--timeout", type=float, default=60)
    args = ap.parse_args()
    if not os.path.exists(os.path.join(args.page, "webio_page.js")):
        sys.exit("webio_browser: %s has no webio_page.js; build it with scripts/web --build" % args.page)
    if not shutil.which("chromium"):
        sys.exit("webio_browser: chromium is not installed (scripts/web installs it)")
    server = serve(os.path.abspath(args.page))
    base = "http://127.0.0.1:%d/index.html?part=" % server.server_address[1]
    work = tempfile.mkdtemp(prefix="webio-browser-")
    log = open(os.path.join(work, "chromium.log"), "w")
    results = []

    def visit(browser, part, **kw):
        session = browser.open_tab(base + part)
        results.append(browser.wait_done(session, args.timeout, **kw))
        return session

    try:
        profile = os.path.join(work, "profile")
        b = Browser(profile, log)
        visit(b, "write")           # stays open, holding the folder
        visit(b, "second")
        b.close()
        b = Browser(profile, log)   # a restart on the same profile
        visit(b, "read")
        b.send("Target.closeTarget", {"targetId": b.last_target})  # lets go of the folder
        time.sleep(0.5)
        visit(b, "torn")
        b.send("Target.closeTarget", {"targetId": b.last_target})  # mid-save
        b.close()
        b = Browser(profile, log)
        visit(b, "whole")
        b.close()

        b = Browser(os.path.join(work, "full"), log)
        visit(b, "quota")
        visit(b, "noidb")
        visit(b, "nolocks")
        visit(b, "silent")
        visit(b, "text")
        b.close()

        # The sound at the default sizes, then at smaller blocks and fills for comparison;
        # each in a new profile, which no earlier gesture has let play on its own.
        for n, sizes in enumerate(("", "&block=512&fill=1536", "&block=512&fill=1024")):
            b = Browser(os.path.join(work, "sound%d" % n), log)
            session = b.open_tab(base + "audio" + sizes)
            before = []

            def click_when_asked():
                # Half a second after the page asks, time for a resume without a gesture to have
                # gone through if the browser allowed one; then the click.
                if not before and b.eval(session, "!!(window.webio && window.webio.waitingForClick)"):
                    time.sleep(0.5)
                    before.append(b.eval(session, "Module.vantorAudio.ctx.state"))
                    b.click(session)
            r = b.wait_done(session, args.timeout, on_poll=click_when_asked)
            r["part"] += sizes.replace("&", " ")
            r["checks"].insert(0, {"name": "audio: the context waits for a gesture", "ok": before == ["suspended"],
                                   "detail": "before the click: %s" % (before[0] if before else "never asked")})
            results.append(r)
            b.close()

        results.append(offline(args, work, log))
    finally:
        server.shutdown()
        log.close()

    failed = 0
    for r in results:
        for c in r["checks"]:
            mark = "ok  " if c["ok"] else "FAIL"
            failed += 0 if c["ok"] else 1
            print("%s %s%s" % (mark, c["name"], " (" + c["detail"] + ")" if c["detail"] else ""))
        for k, v in sorted(r["values"].items()):
            print("     %s.%s = %.2f" % (r["part"], k, v))
    total = sum(len(r["checks"]) for r in results)
    if failed:
        print("webio_browser: %d of %d checks failed (profiles and chromium's log kept in %s)" % (failed, total, work))
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("webio_browser: %d checks passed" % total)
    return 0


if __name__ == "__main__":
    sys.exit(main())
