"""Draws the window's art: python3 draw.py [output folder, default: here].

The SVG files beside this script are its output and are what the window
loads; change the drawing here and run it again rather than editing them.
"""
import math
import os
import sys

OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
os.makedirs(OUT, exist_ok=True)

INK = "#263238"      # glyphs
RED = "#e53935"      # lit LED
DIM = "#5d2424"      # unlit LED
PLATE = "#2b2f33"    # dark board plate
GO = "#1e8e3e"       # start
HALT = "#c62828"     # stop
PAPER = "#ffffff"

def svg(name, w, h, body, title):
    text = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
            f'<title>{title}</title>\n{body.strip()}\n</svg>\n')
    with open(os.path.join(OUT, name), "w") as f:
        f.write(text)

def wide(name, body, title): svg(name, 48, 24, body, title)
def square(name, body, title): svg(name, 24, 24, body, title)

# ---------- the tool grid, 48 x 24 ----------
# Arrows share one shape: a 4-wide shaft and a head 12 wide and 6 deep.
wide("command6.svg", f'''
<polygon fill="{INK}" points="24,3 31,10 26,10 26,21 22,21 22,10 17,10"/>
''', "Up")
wide("command14.svg", f'''
<polygon fill="{INK}" points="24,21 31,14 26,14 26,3 22,3 22,14 17,14"/>
''', "Down")
wide("command9.svg", f'''
<polygon fill="{INK}" points="13,12 20,5 20,10 35,10 35,14 20,14 20,19"/>
''', "Left")
wide("command11.svg", f'''
<polygon fill="{INK}" points="35,12 28,5 28,10 13,10 13,14 28,14 28,19"/>
''', "Right")

# Flips: a filled shape, its outlined mirror image and the dashed axis.
wide("command5.svg", f'''
<polygon fill="{INK}" points="21,4 21,20 10,20"/>
<polygon fill="none" stroke="{INK}" stroke-width="2" stroke-linejoin="round" points="28,5 28,19 37,19"/>
<line x1="24" y1="1" x2="24" y2="23" stroke="{INK}" stroke-width="2" stroke-dasharray="2,2"/>
''', "Vertical flip")
wide("command7.svg", f'''
<polygon fill="{INK}" points="15,2 33,2 24,10"/>
<polygon fill="none" stroke="{INK}" stroke-width="2" stroke-linejoin="round" points="17,21 31,21 24,15"/>
<line x1="8" y1="12" x2="40" y2="12" stroke="{INK}" stroke-width="2" stroke-dasharray="2,2"/>
''', "Horizontal flip")

# Rotations: three quarters of a circle ending in an arrow head.
wide("command13.svg", f'''
<path fill="none" stroke="{INK}" stroke-width="2" d="M 24 20 A 7 7 0 1 0 17 13"/>
<polygon fill="{INK}" points="12,12 22,12 17,18"/>
''', "Rotate left")
wide("command15.svg", f'''
<path fill="none" stroke="{INK}" stroke-width="2" d="M 24 20 A 7 7 0 1 1 31 13"/>
<polygon fill="{INK}" points="26,12 36,12 31,18"/>
''', "Rotate right")

# Copy and Paste: sheets of paper.
wide("command8.svg", f'''
<rect x="16" y="3" width="12" height="14" fill="{PAPER}" stroke="{INK}" stroke-width="2"/>
<rect x="21" y="7" width="12" height="14" fill="{PAPER}" stroke="{INK}" stroke-width="2"/>
''', "Copy")
wide("command16.svg", f'''
<rect x="16" y="4" width="16" height="18" rx="1" fill="none" stroke="{INK}" stroke-width="2"/>
<rect x="20" y="2" width="8" height="4" fill="{INK}"/>
<rect x="20" y="9" width="8" height="10" fill="{PAPER}" stroke="{INK}" stroke-width="2"/>
''', "Paste")

# Invert: a disc half dark, half light.
wide("command10.svg", f'''
<path fill="{INK}" d="M 24 4 A 8 8 0 0 0 24 20 Z"/>
<circle cx="24" cy="12" r="8" fill="none" stroke="{INK}" stroke-width="2"/>
''', "Invert")

# Set all / Clear all: a little board of 4 x 4 LEDs, all lit or all dark.
def little_board(fill):
    dots = "".join(f'<circle cx="{16.5 + 5*i}" cy="{4.5 + 5*j}" r="1.75" fill="{fill}"/>'
                   for j in range(4) for i in range(4))
    return f'<rect x="14" y="2" width="20" height="20" rx="2" fill="{PLATE}"/>\n{dots}'
wide("image4.svg", little_board(RED), "Set all")
wide("image5.svg", little_board(DIM), "Clear all")

# ---------- small buttons, 24 x 24 ----------
# Speed: a dial whose needle points further right the faster it is.
def dial(angle_deg, mark):
    a = math.radians(angle_deg)
    x = 12 + 8 * math.cos(a)
    y = 16 - 8 * math.sin(a)
    return f'''
<path fill="none" stroke="{INK}" stroke-width="2" d="M 3 16 A 9 9 0 0 1 21 16"/>
<line x1="12" y1="16" x2="{x:.2f}" y2="{y:.2f}" stroke="{RED}" stroke-width="2" stroke-linecap="round"/>
<circle cx="12" cy="16" r="2" fill="{INK}"/>
{mark}'''
minus = f'<rect x="2" y="19" width="6" height="2" fill="{INK}"/>'
plus = f'<rect x="16" y="19" width="6" height="2" fill="{INK}"/><rect x="18" y="17" width="2" height="6" fill="{INK}"/>'
bar_left = f'<rect x="2" y="18" width="2" height="5" fill="{INK}"/>'
bar_right = f'<rect x="20" y="18" width="2" height="5" fill="{INK}"/>'
square("command1.svg", dial(180, bar_left), "Min speed")
square("command2.svg", dial(135, minus), "Reduce speed")
square("command3.svg", dial(45, plus), "Enlarge speed")
square("command4.svg", dial(0, bar_right), "Max speed")

# Files.
square("command17.svg", f'''
<path fill="none" stroke="{INK}" stroke-width="2" stroke-linejoin="round" d="M 3 19 V 5 H 9 L 11 7 H 19 V 10"/>
<path fill="{INK}" d="M 2 20 L 6 10 H 23 L 19 20 Z"/>
''', "Load file")
square("command18.svg", f'''
<path fill="{PAPER}" stroke="{INK}" stroke-width="2" stroke-linejoin="round" d="M 5 2 H 14 L 19 7 V 22 H 5 Z"/>
<path fill="none" stroke="{INK}" stroke-width="2" stroke-linejoin="round" d="M 14 2 V 7 H 19"/>
''', "New file")
square("command20.svg", f'''
<path fill="{INK}" d="M 3 3 H 18 L 21 6 V 21 H 3 Z"/>
<rect x="7" y="3" width="9" height="6" fill="{PAPER}"/>
<rect x="13" y="4" width="2" height="4" fill="{INK}"/>
<rect x="6" y="13" width="12" height="8" fill="{PAPER}"/>
''', "Save file")

# Frame list: the usual first / previous / next / last marks.
square("command21.svg", f'''
<rect x="5" y="6" width="3" height="12" fill="{INK}"/>
<polygon fill="{INK}" points="8,12 18,6 18,18"/>
''', "First image")
square("command22.svg", f'''
<polygon fill="{INK}" points="6,12 17,5 17,19"/>
''', "Previous image")
square("command23.svg", f'''
<polygon fill="{INK}" points="18,12 7,5 7,19"/>
''', "Next image")
square("command24.svg", f'''
<rect x="16" y="6" width="3" height="12" fill="{INK}"/>
<polygon fill="{INK}" points="16,12 6,6 6,18"/>
''', "Last image")
square("command25.svg", f'''
<rect x="3" y="4" width="18" height="16" fill="{PAPER}" stroke="{INK}" stroke-width="2"/>
<rect x="7" y="11" width="10" height="2" fill="{INK}"/>
<rect x="11" y="7" width="2" height="10" fill="{INK}"/>
''', "Add image")
square("command26.svg", f'''
<rect x="3" y="4" width="18" height="16" fill="{PAPER}" stroke="{INK}" stroke-width="2"/>
<rect x="7" y="11" width="10" height="2" fill="{INK}"/>
''', "Delete image")

# Shows.
square("command28.svg", f'''
<rect x="7" y="2" width="15" height="12" fill="{PAPER}" stroke="{INK}" stroke-width="2"/>
<rect x="2" y="8" width="16" height="13" fill="{PAPER}" stroke="{INK}" stroke-width="2"/>
<polygon fill="{INK}" points="8,11 14,14.5 8,18"/>
''', "Slideshow")

def seg_digit(x, y):
    # an "8" of seven bars, 5 wide and 9 tall
    s = [(x+1, y, 3, 1), (x, y+1, 1, 3), (x+4, y+1, 1, 3), (x+1, y+4, 3, 1),
         (x, y+5, 1, 3), (x+4, y+5, 1, 3), (x+1, y+8, 3, 1)]
    return "".join(f'<rect x="{a}" y="{b}" width="{c}" height="{d}" fill="{RED}"/>' for a, b, c, d in s)
square("command29.svg", f'''
<rect x="1" y="5" width="22" height="15" rx="2" fill="{PLATE}"/>
{seg_digit(4, 8)}
<rect x="11" y="10" width="2" height="2" fill="{RED}"/>
<rect x="11" y="14" width="2" height="2" fill="{RED}"/>
{seg_digit(15, 8)}
''', "Didital watch")
square("command30.svg", f'''
<circle cx="12" cy="12" r="10" fill="{PAPER}" stroke="{INK}" stroke-width="2"/>
<rect x="11" y="3" width="2" height="3" fill="{INK}"/>
<rect x="11" y="18" width="2" height="3" fill="{INK}"/>
<rect x="3" y="11" width="3" height="2" fill="{INK}"/>
<rect x="18" y="11" width="3" height="2" fill="{INK}"/>
<line x1="12" y1="12" x2="12" y2="6" stroke="{INK}" stroke-width="2" stroke-linecap="round"/>
<line x1="12" y1="12" x2="16" y2="15" stroke="{RED}" stroke-width="2" stroke-linecap="round"/>
''', "Analog watch")

def dots_board(lit, x0=1, y0=1, n=5, pitch=4.4):
    body = f'<rect x="{x0}" y="{y0}" width="22" height="22" rx="2" fill="{PLATE}"/>'
    for j in range(n):
        for i in range(n):
            cx = x0 + 2.2 + pitch * i + 0.0
            cy = y0 + 2.2 + pitch * j
            body += f'<circle cx="{cx:.1f}" cy="{cy:.1f}" r="1.6" fill="{RED if (i, j) in lit else DIM}"/>'
    return body
random_lit = {(0, 0), (3, 0), (1, 1), (4, 1), (2, 2), (0, 3), (3, 3), (1, 4), (4, 4), (2, 0)}
square("command31.svg", dots_board(random_lit), "Randomize")

def sign_with_dots(sign):
    dots = "".join(f'<circle cx="{x}" cy="{y}" r="2" fill="{RED}"/>' for x, y in [(4, 5), (12, 3), (7, 11), (3, 18), (19, 5)])
    return dots + sign
square("command32.svg", sign_with_dots(
    f'<rect x="11" y="15" width="10" height="2" fill="{INK}"/><rect x="15" y="11" width="2" height="10" fill="{INK}"/>'), "RND+")
square("command34.svg", sign_with_dots(
    f'<rect x="11" y="15" width="10" height="2" fill="{INK}"/>'), "RND-")

bars = [5, 9, 14, 11, 7, 12, 4]
body = f'<rect x="1" y="1" width="22" height="22" rx="2" fill="{PLATE}"/>'
for i, h in enumerate(bars):
    body += f'<rect x="{3 + 3*i}" y="{21 - h}" width="2" height="{h}" fill="{RED}"/>'
square("command37.svg", body, "Spectr")

square("command39.svg", f'''
<circle cx="12" cy="12" r="10" fill="none" stroke="{INK}" stroke-width="2"/>
<rect x="11" y="6" width="2" height="2" fill="{INK}"/>
<rect x="11" y="10" width="2" height="8" fill="{INK}"/>
''', "About")

# Start / Stop.
square("image6.svg", f'<polygon fill="{GO}" points="6,3 20,12 6,21"/>', "Start")
square("image7.svg", f'<rect x="5" y="5" width="14" height="14" rx="1" fill="{HALT}"/>', "Stop")

# Port output: a 25-pin connector, pins lit while the output is on.
def connector(body_fill, stroke, pin):
    # Pins are single pixels on the grid, so they stay dots at 1x.
    pins = "".join(f'<rect x="{5 + 2*i}" y="10" width="1" height="1" fill="{pin}"/>' for i in range(8))
    pins += "".join(f'<rect x="{6 + 2*i}" y="13" width="1" height="1" fill="{pin}"/>' for i in range(7))
    return (f'<path fill="{body_fill}" stroke="{stroke}" stroke-width="2" stroke-linejoin="round" '
            f'd="M 2 7 H 22 L 19 17 H 5 Z"/>' + pins)
square("image8.svg", connector(PLATE, INK, RED), "LPT output on")
square("image9.svg", connector("#cfd4d8", "#7b858c", "#7b858c"), "LPT output off")

# On-screen matrix: an open eye while shown, a crossed-out one while blanked.
eye = f'<path fill="{PAPER}" stroke="{INK}" stroke-width="2" stroke-linejoin="round" d="M 2 12 Q 12 2 22 12 Q 12 22 2 12 Z"/>'
square("image10.svg", eye + f'<circle cx="12" cy="12" r="4" fill="{RED}"/><circle cx="12" cy="12" r="1.5" fill="{INK}"/>', "Matrix shown")
square("image11.svg", eye + f'<circle cx="12" cy="12" r="4" fill="{DIM}"/>'
       f'<line x1="4" y1="20" x2="20" y2="4" stroke="{INK}" stroke-width="2" stroke-linecap="round"/>', "Matrix blanked")

# ---------- the matrix ----------
FONT = {  # 3 x 5 pixel digits, rows top to bottom
    "0": ["###", "#.#", "#.#", "#.#", "###"],
    "1": [".#", "##", ".#", ".#", ".#"],
    "2": ["###", "..#", "###", "#..", "###"],
    "3": ["###", "..#", ".##", "..#", "###"],
    "4": ["#.#", "#.#", "###", "..#", "..#"],
    "5": ["###", "#..", "###", "..#", "###"],
    "6": ["###", "#..", "###", "#.#", "###"],
    "7": ["###", "..#", ".#.", ".#.", ".#."],
    "8": ["###", "#.#", "###", "#.#", "###"],
    "9": ["###", "#.#", "###", "..#", "###"],
}

def number(n, cx, top):
    # Digits stand one pixel apart, the number centred on cx as nearly as
    # whole pixels allow.
    glyphs = [FONT[d] for d in str(n)]
    width = sum(len(g[0]) for g in glyphs) + len(glyphs) - 1
    x = cx - (width + 1) // 2
    out = []
    for g in glyphs:
        w = len(g[0])
        for r, row in enumerate(g):
            c = 0
            while c < w:
                if row[c] == "#":
                    run = 1
                    while c + run < w and row[c + run] == "#":
                        run += 1
                    out.append(f'<rect x="{x + c}" y="{top + r}" width="{run}" height="1"/>')
                    c += run
                else:
                    c += 1
        x += w + 1
    return "".join(out)

BOARD = "#9ea4a9"
EDGE = "#6e757b"
NUMBERS = "#1d2125"
body = [f'<rect x="0" y="0" width="289" height="289" fill="{BOARD}"/>',
        f'<rect x="0.5" y="0.5" width="288" height="288" fill="none" stroke="{EDGE}"/>',
        f'<rect x="16" y="16" width="256" height="256" fill="{PLATE}"/>',
        f'<g fill="{DIM}" stroke="#1a1c1e" stroke-width="1">']
for r in range(16):
    for c in range(16):
        body.append(f'<circle cx="{24 + 16*c}" cy="{24 + 16*r}" r="5.5"/>')
body.append('</g>')
body.append(f'<g fill="{NUMBERS}">')
for k in range(16):
    cx = 24 + 16 * k
    body.append(number(k + 1, cx, 6))      # top: columns 1..16 left to right
    body.append(number(k + 1, cx, 278))    # bottom
for k in range(16):
    cy = 24 + 16 * (15 - k)                # rows 1..16 from the bottom up
    body.append(number(k + 1, 8, cy - 2))      # left
    body.append(number(k + 1, 281, cy - 2))    # right
body.append('</g>')
svg("board.svg", 289, 289, "\n".join(body), "Matrix board")

svg("led_lit.svg", 16, 16, f'''
<defs>
<radialGradient id="glow" cx="8" cy="8" r="8" gradientUnits="userSpaceOnUse">
<stop offset="0" stop-color="#ff5a4a" stop-opacity="0.9"/>
<stop offset="0.7" stop-color="#ff2a1a" stop-opacity="0.5"/>
<stop offset="1" stop-color="#ff2a1a" stop-opacity="0"/>
</radialGradient>
<radialGradient id="lens" cx="6.5" cy="6.5" r="6" gradientUnits="userSpaceOnUse">
<stop offset="0" stop-color="#ffd9d2"/>
<stop offset="0.35" stop-color="#ff4433"/>
<stop offset="1" stop-color="#c4140c"/>
</radialGradient>
</defs>
<rect x="0" y="0" width="16" height="16" fill="url(#glow)"/>
<circle cx="8" cy="8" r="6" fill="url(#lens)" stroke="#8a0c06" stroke-width="1"/>
''', "Lit LED")

HEART = [".......", ".##.##.", "#######", "#######", ".#####.", "..###..", "...#..."]
dots = "".join(f'<circle cx="{4 + 4*i}" cy="{4 + 4*j}" r="1.6" fill="{RED if HEART[j][i] == "#" else DIM}"/>'
               for j in range(7) for i in range(7))
svg("icon.svg", 32, 32, f'<rect x="0" y="0" width="32" height="32" rx="4" fill="{PLATE}"/>\n{dots}', "LAMPGRID")

# ---------- the drawing tools, 24 x 24 ----------
# Each shows what it draws; the lit LEDs are red, as on the board.
square("tool_toggle.svg", f'''
<rect x="3" y="3" width="8" height="8" rx="1" fill="{RED}"/>
<rect x="13" y="13" width="8" height="8" rx="1" fill="none" stroke="{INK}" stroke-width="2"/>
<path d="M 14 5 A 5 5 0 0 1 19 10" fill="none" stroke="{INK}" stroke-width="2"/>
<polygon fill="{INK}" points="16,9 22,9 19,12"/>
<path d="M 10 19 A 5 5 0 0 1 5 14" fill="none" stroke="{INK}" stroke-width="2"/>
<polygon fill="{INK}" points="2,15 8,15 5,12"/>
''', "Toggle")
square("tool_pencil.svg", f'''
<polygon fill="{INK}" points="15,3 21,9 9,21 3,21 3,15"/>
<polygon fill="{PAPER}" points="15,6 18,9 8,19 5,19 5,16"/>
<polygon fill="{RED}" points="3,17 7,21 3,21"/>
''', "Pencil")
square("tool_line.svg", f'''
<line x1="4" y1="20" x2="20" y2="4" stroke="{INK}" stroke-width="2.5" stroke-linecap="round"/>
<circle cx="4" cy="20" r="2.5" fill="{RED}"/>
<circle cx="20" cy="4" r="2.5" fill="{RED}"/>
''', "Line")
square("tool_rect.svg", f'''
<rect x="3" y="5" width="18" height="14" fill="none" stroke="{INK}" stroke-width="2.5"/>
''', "Rectangle")
square("tool_filled_rect.svg", f'''
<rect x="3" y="5" width="18" height="14" fill="{RED}" stroke="{INK}" stroke-width="2.5"/>
''', "Filled rectangle")
square("tool_ellipse.svg", f'''
<ellipse cx="12" cy="12" rx="9" ry="7" fill="none" stroke="{INK}" stroke-width="2.5"/>
''', "Ellipse")
square("tool_fill.svg", f'''
<polygon fill="{PAPER}" stroke="{INK}" stroke-width="2" stroke-linejoin="round" points="10,3 18,11 11,18 3,10"/>
<polygon fill="{RED}" points="4,11 17,11 11,17"/>
<path d="M 19 13 Q 22 17 20.5 19 Q 19 20.5 17.5 19 Q 16 17 19 13 Z" fill="{RED}"/>
''', "Fill")
square("tool_text.svg", f'''
<polygon fill="{INK}" points="4,4 20,4 20,8 17.5,8 17,6.5 13.5,6.5 13.5,18 16,18 16,20 8,20 8,18 10.5,18 10.5,6.5 7,6.5 6.5,8 4,8"/>
''', "Text")
square("tool_paste_picture.svg", f'''
<rect x="4" y="4" width="16" height="18" rx="1" fill="none" stroke="{INK}" stroke-width="2"/>
<rect x="8" y="2" width="8" height="4" fill="{INK}"/>
<rect x="7" y="9" width="10" height="10" fill="{PLATE}"/>
<circle cx="10" cy="12" r="1.5" fill="{RED}"/>
<circle cx="14" cy="12" r="1.5" fill="{DIM}"/>
<circle cx="10" cy="16" r="1.5" fill="{DIM}"/>
<circle cx="14" cy="16" r="1.5" fill="{RED}"/>
''', "Paste picture")
