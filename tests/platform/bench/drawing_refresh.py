#!/usr/bin/env python3
"""The refresh of "LPT on" measured from outside while the drawing tools are used.

usage: drawing_refresh.py BUILD_DIR SCANSTATS [SECONDS]

Runs the real window (BUILD_DIR/src/view/lampgrid) under the running X server
(start it with xvfb-run) on a fake ppdev port (BUILD_DIR's fakeppdev shim,
tests/platform/fakeppdev), switches "LPT on" with its key and then, for
SECONDS each (default 5): leaves the window alone; draws pencil strokes
across the grid with xdotool; drags ellipses (whose preview is repainted at
every move). SCANSTATS (scanstats.py, the board model over the shim's log)
gives each stretch's row error; one JSON line each. A sound input must be
there (scripts/start-pulseaudio.sh).
"""
import json, os, subprocess, sys, tempfile, time

def xdo(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True, text=True).stdout

def main():
    build, scanstats = sys.argv[1], sys.argv[2]
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 5.0
    work = tempfile.mkdtemp(prefix="lampgrid-draw-")
    port, log = os.path.join(work, "port0"), os.path.join(work, "port0.log")
    open(port, "w").close()
    home = os.path.join(work, "home")
    os.makedirs(os.path.join(home, ".config", "lampgrid"))
    with open(os.path.join(home, ".config", "lampgrid", "lampgrid.conf"), "w") as f:
        f.write("[window]\nzoom=100\n")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               FAKE_PPDEV_PATH=port, FAKE_PPDEV_LOG=log, LAMPGRID_PORT=port,
               LD_PRELOAD=os.path.join(build, "tests", "platform", "liblampgrid_fakeppdev.so"))
    app = subprocess.Popen([os.path.join(build, "src", "view", "lampgrid")], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        main_window = None
        for _ in range(100):
            time.sleep(0.1)
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.pid), "--name", "LAMPGRID"],
                                 capture_output=True, text=True).stdout.split()
            if out:
                main_window = out[0]
                break
        if not main_window:
            sys.exit("the window did not come up")
        time.sleep(1.0)
        geometry = dict(l.split("=") for l in xdo("getwindowgeometry", "--shell", main_window).split())
        x0, y0 = int(geometry["X"]), int(geometry["Y"])
        # Cell centres at 100 %: the grid starts 520 × 550 layout units into the window, 15 to a pixel.
        def cell(r, c):
            return x0 + round(520 / 15) + 16 * c + 8, y0 + round(550 / 15) + 16 * r + 8
        # No window manager under Xvfb: the keys go to the window with the focus.
        xdo("mousemove", *cell(8, 8))
        subprocess.run(["xdotool", "windowfocus", main_window], capture_output=True)
        xdo("key", "ctrl+l")
        time.sleep(1.0)
        stretches = []

        def stretch(name, action):
            start = time.monotonic_ns()
            events = 0
            while time.monotonic_ns() - start < seconds * 1e9:
                events += action()
            stretches.append((name, start, time.monotonic_ns(), events))

        def idle():
            time.sleep(0.1)
            return 0

        def drag(points, button):
            x, y = cell(*points[0])
            xdo("mousemove", x, y, "mousedown", button)
            for p in points[1:]:
                x, y = cell(*p)
                xdo("mousemove", x, y)
                time.sleep(0.016)
            xdo("mouseup", button)
            return len(points) + 1

        turn = [0]
        # The same cells lit and darkened by turns, so that every stroke changes them.
        def pencil():
            turn[0] ^= 1
            diagonal = [(i, i) if turn[0] else (15 - i, 15 - i) for i in range(16)]
            return drag(diagonal, 1 if turn[0] else 3)

        def ellipse():
            turn[0] ^= 1
            return drag([(2, 2)] + [(i, i) for i in range(3, 16)], 1 if turn[0] else 3)

        stretch("idle", idle)
        xdo("key", "d")
        stretch("pencil", pencil)
        xdo("key", "e")
        stretch("ellipse", ellipse)
        xdo("key", "ctrl+l")
        time.sleep(0.5)
        xdo("key", "ctrl+q")
        app.wait(timeout=10)
    finally:
        if app.poll() is None:
            app.terminate()
            app.wait(timeout=10)
    for name, a, b, events in stretches:
        stats = json.loads(subprocess.run([sys.executable, scanstats, log, str(a), str(b)],
                                          check=True, capture_output=True, text=True).stdout)
        # The board's last picture of the stretch, row by row: the strokes reached it.
        stats["last_picture"] = "/".join(stats.get("last_picture", []))
        print(json.dumps({"stretch": name, "pointer_events": events, **stats}))

if __name__ == "__main__":
    main()
