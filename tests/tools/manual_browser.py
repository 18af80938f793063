#!/usr/bin/python3
"""The manual as a reader's browser shows it: headless Chromium opens the page at 1280 and at 420 pixels
wide and, once everything has loaded, checks that every picture decoded, every sound can play, every
in-page link finds its one target and nothing needs sideways scrolling; it saves a screenshot of each width.
Chromium is driven over its DevTools pipe (file descriptors 3 and 4), so only the standard library is
needed.   usage: manual_browser.py PAGE.html SCREENSHOT_FOLDER"""
import base64
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time

WIDTHS = (1280, 420)
HEIGHT = 900
LOAD_SECONDS = 30

CHECK = r"""(() => {
  const doc = document.documentElement;
  const images = [...document.images];
  const audios = [...document.querySelectorAll('audio')];
  const links = [...document.querySelectorAll('a[href^="#"]')];
  const wide = [...document.body.querySelectorAll('*')]
      .filter(e => e.getBoundingClientRect().right > doc.clientWidth + 1 && !e.closest('.wide, pre'))
      .slice(0, 5).map(e => e.tagName.toLowerCase() + (e.id ? '#' + e.id : '') + (e.className ? '.' + e.className : ''));
  return {
    ready: document.readyState === 'complete',
    images: images.length,
    imagesLoading: images.filter(i => !i.complete).length,
    brokenImages: images.filter(i => i.complete && i.naturalWidth === 0).map(i => i.getAttribute('src')),
    audios: audios.length,
    audiosLoading: audios.filter(a => a.readyState < 1 && !a.error).length,
    brokenAudios: audios.filter(a => a.error || (a.readyState >= 1 && !(a.duration > 0))).map(a => a.getAttribute('src')),
    links: links.length,
    brokenLinks: links.map(a => a.getAttribute('href')).filter(h => !document.getElementById(decodeURIComponent(h.slice(1)))),
    duplicateIds: [...document.querySelectorAll('[id]')].map(e => e.id).filter((id, i, all) => all.indexOf(id) !== i),
    scrollWidth: doc.scrollWidth,
    clientWidth: doc.clientWidth,
    tooWide: wide,
  };
})()"""


class Browser:
    def __init__(self, profile, log):
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()

        def pipes():
            os.dup2(to_browser_read, 3)
            os.dup2(from_browser_write, 4)

        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--remote-debugging-pipe", "--mute-audio",
                 "--autoplay-policy=no-user-gesture-required"]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium refuses to run as root with its sandbox
        # Everything Chromium keeps (caches, certificate store) goes into the temporary profile, never
        # the user's home.
        home = {name: profile for name in ("HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME")}
        self.process = subprocess.Popen(["chromium"] + flags + ["about:blank"], preexec_fn=pipes, close_fds=False,
                                        env=dict(os.environ, **home), stdout=subprocess.DEVNULL, stderr=log)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.next_id = 0
        self.buffer = b""
        self.events = []

    def _read(self):
        while b"\0" not in self.buffer:
            chunk = os.read(self.from_browser, 1 << 16)
            if not chunk:
                raise RuntimeError("Chromium closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, session=None, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        while True:
            reply = self._read()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            self.events.append(reply)

    def close(self):
        try:
            self.call("Browser.close")
        except RuntimeError:
            pass
        self.process.wait(timeout=20)


def look(browser, url, width, screenshot):
    target = browser.call("Target.createTarget", url="about:blank")["targetId"]
    session = browser.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
    browser.call("Emulation.setDeviceMetricsOverride", session, width=width, height=HEIGHT,
                 deviceScaleFactor=1, mobile=False)
    browser.call("Page.navigate", session, url=url)
    deadline = time.monotonic() + LOAD_SECONDS
    while True:
        # While the page is still being replaced the expression may find no document: ask again.
        result = browser.call("Runtime.evaluate", session, expression=CHECK, returnByValue=True)["result"]
        state = result.get("value")
        loaded = state is not None and state["ready"] and state["imagesLoading"] == 0 and state["audiosLoading"] == 0
        if loaded or time.monotonic() > deadline:
            break
        time.sleep(0.2)
    shot = browser.call("Page.captureScreenshot", session, format="png")
    pathlib.Path(screenshot).write_bytes(base64.b64decode(shot["data"]))
    browser.call("Target.closeTarget", targetId=target)

    if state is None:
        return [f"the page never opened: {result}"]
    faults = []
    if not loaded:
        faults.append(f"still loading after {LOAD_SECONDS} s: {state}")
    if state["images"] == 0:
        faults.append("no pictures")
    if state["audios"] == 0:
        faults.append("no sounds")
    for name in ("brokenImages", "brokenAudios", "brokenLinks", "duplicateIds"):
        if state[name]:
            faults.append(f"{name}: {', '.join(state[name][:10])}")
    if state["scrollWidth"] > state["clientWidth"]:
        faults.append(f"scrolls sideways: {state['scrollWidth']} > {state['clientWidth']} px ({', '.join(state['tooWide'])})")
    print(f"{width} px: {state['images']} pictures, {state['audios']} sounds, {state['links']} in-page links, "
          f"{state['scrollWidth']} px wide; screenshot {screenshot}")
    return faults


def main():
    page, folder = pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2])
    folder.mkdir(parents=True, exist_ok=True)
    faults = []
    # Chromium's own log goes to a file beside the screenshots, shown when something fails.
    with tempfile.TemporaryDirectory() as profile, open(folder / "chromium.log", "w") as log:
        browser = Browser(profile, log)
        try:
            for width in WIDTHS:
                faults += [f"{width} px: {f}" for f in look(browser, page.as_uri(), width, folder / f"manual-{width}.png")]
        finally:
            browser.close()
    for fault in faults:
        print("FAIL:", fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
