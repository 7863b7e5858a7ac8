#!/usr/bin/env python3
"""Writes the SVG sources of the program's icons into a folder.

  icons.py OUTDIR

Writes app_<size>.svg (application icon), tray_<variant>_<size>.svg (notification-area icons,
variant normal, left or right) and quickoffice_<look>.svg (the Quick Office strip, look normal or
hot). Small sizes are drawn on the pixel grid of their own size rather than scaled down from a big
drawing, so that edges stay crisp at 16 pixels.
"""

import os
import sys

OUTLINE = "#1e252d"
WHEEL = "#0f8fa3"
ACCENT = "#ff7f11"  # tilt feedback
ACCENT_EDGE = "#b94f00"


def svg(size_w, size_h, body, defs=""):
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{size_w}" height="{size_h}" '
        f'viewBox="0 0 {size_w} {size_h}">\n'
        f"<defs>{defs}</defs>\n{body}</svg>\n"
    )


def mouse_path(left, top, right, bottom):
    """Outline of a mouse seen from above: round front, slightly narrower round back."""
    w = right - left
    assert bottom - top > w, "the mouse is taller than wide"
    rt = w / 2  # front: a half circle
    rb = w * 0.46  # back
    return (
        f"M {left},{top + rt} A {rt},{rt} 0 0 1 {right},{top + rt} "
        f"L {right},{bottom - rb} "
        f"C {right},{bottom - rb * 0.35} {left + w * 0.8},{bottom} {left + w / 2},{bottom} "
        f"C {left + w * 0.2},{bottom} {left},{bottom - rb * 0.35} {left},{bottom - rb} Z"
    )


# ---------------------------------------------------------------- tray icons

# Per size: body box (left, top, right, bottom) for the normal icon and for the tilt icons, where
# an arrow shares the square; wheel (width, top, height); arrow (tip x, base x, half height,
# centre y) of the left variant (the right one is its mirror image); outline width. Boxes lie on
# half pixels so that a 1-pixel outline covers whole pixels.
TRAY = {
    16: dict(body=(3.5, 0.5, 12.5, 15.5), tilt_body=(7.5, 0.5, 15.5, 15.5), wheel=(3, 2.5, 5),
             arrow=(0.0, 5.5, 5.5, 7.5), stroke=1.0),
    20: dict(body=(4.5, 0.5, 15.5, 19.5), tilt_body=(9.5, 0.5, 19.5, 19.5), wheel=(3, 3, 6),
             arrow=(0.0, 7.5, 7.0, 9.0), stroke=1.0),
    24: dict(body=(5.5, 0.5, 18.5, 23.5), tilt_body=(11.5, 0.5, 23.5, 23.5), wheel=(3, 3.5, 7),
             arrow=(0.0, 9.5, 8.5, 10.5), stroke=1.0),
    32: dict(body=(7.75, 1.75, 24.25, 30.25), tilt_body=(15.75, 1.75, 30.25, 30.25),
             wheel=(4, 5, 9), arrow=(0.5, 13.0, 11.0, 13.5), stroke=1.5),
    48: dict(body=(11, 2, 37, 46), tilt_body=(23, 2, 46, 46), wheel=(6, 7.5, 13),
             arrow=(0.5, 19.5, 16.5, 20.5), stroke=2.0),
}


def tray_svg(size, variant):
    p = TRAY[size]
    box = p["body"] if variant == "normal" else p["tilt_body"]
    left, top, right, bottom = box
    sw = p["stroke"]
    ww, wtop, wh = p["wheel"]
    cx = (left + right) / 2
    defs = (
        '<linearGradient id="b" x1="0" y1="0" x2="1" y2="0">'
        '<stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#dfe5eb"/>'
        "</linearGradient>"
    )
    out = []
    out.append(
        f'<path d="{mouse_path(left, top, right, bottom)}" fill="url(#b)" stroke="{OUTLINE}" '
        f'stroke-width="{sw}" stroke-linejoin="round"/>\n'
    )
    # the split between the two buttons, from the front edge to the wheel
    out.append(
        f'<path d="M {cx},{top} V {wtop + 0.5}" stroke="{OUTLINE}" stroke-width="{sw}" '
        f'stroke-opacity="0.8"/>\n'
    )
    # the wheel: teal at rest, orange while the tilt feedback shows; outlined from 24 pixels up
    wheel_fill = WHEEL if variant == "normal" else ACCENT
    wheel_stroke = f'stroke="{OUTLINE}" stroke-width="{sw * 0.6}"' if size >= 24 else ""
    out.append(
        f'<rect x="{cx - ww / 2}" y="{wtop + 0.5}" width="{ww}" height="{wh}" rx="{ww / 2}" '
        f"fill=\"{wheel_fill}\" {wheel_stroke}/>\n"
    )
    if size >= 32:
        # where the buttons end
        y = top + (bottom - top) * 0.42
        out.append(
            f'<path d="M {left + sw / 2},{y} Q {cx},{y + 2.5} {right - sw / 2},{y}" fill="none" '
            f'stroke="{OUTLINE}" stroke-width="1" stroke-opacity="0.55"/>\n'
        )
    if variant != "normal":
        tip, base, half, cy = p["arrow"]
        out.append(
            f'<path d="M {tip},{cy} L {base},{cy - half} L {base},{cy + half} Z" fill="{ACCENT}" '
            f'stroke="{ACCENT_EDGE}" stroke-width="1" stroke-linejoin="round"/>\n'
        )
    body = "".join(out)
    if variant == "right":
        body = f'<g transform="translate({size},0) scale(-1,1)">\n{body}</g>\n'
    return svg(size, size, body, defs)


# ---------------------------------------------------------------- application icon


def app_svg(size):
    """A rounded tile with a white mouse on it; detail grows with the size."""
    s = size / 32.0  # the drawing below is laid out on a 32-unit grid
    defs = (
        '<linearGradient id="tile" x1="0" y1="0" x2="0.35" y2="1">'
        '<stop offset="0" stop-color="#2fd0dc"/><stop offset="1" stop-color="#1c5ccf"/>'
        "</linearGradient>"
        '<linearGradient id="body" x1="0" y1="0" x2="1" y2="1">'
        '<stop offset="0" stop-color="#ffffff"/><stop offset="1" stop-color="#d4dde8"/>'
        "</linearGradient>"
        '<linearGradient id="wheel" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="#0e1722"/><stop offset="0.5" stop-color="#33465c"/>'
        '<stop offset="1" stop-color="#0e1722"/></linearGradient>'
        '<clipPath id="tileclip"><rect x="1" y="1" width="30" height="30" rx="6.5"/></clipPath>'
        '<filter id="shadow" x="-30%" y="-30%" width="160%" height="160%">'
        f'<feGaussianBlur stdDeviation="{0.9 * s}"/></filter>'
        '<linearGradient id="sheen" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="#ffffff" stop-opacity="0.28"/>'
        '<stop offset="1" stop-color="#ffffff" stop-opacity="0"/></linearGradient>'
    )
    out = []
    if size <= 16:
        out.append(f'<rect x="0.5" y="0.5" width="15" height="15" rx="3.5" fill="url(#tile)"/>\n')
        out.append(f'<path d="{mouse_path(4.5, 2, 11.5, 14)}" fill="#ffffff"/>\n')
        out.append('<rect x="7" y="3.5" width="2" height="4" rx="1" fill="#13283f"/>\n')
        return svg(size, size, "".join(out), defs)
    if size <= 24:
        out.append(f'<rect x="0.5" y="0.5" width="23" height="23" rx="5" fill="url(#tile)"/>\n')
        out.append(f'<path d="{mouse_path(6.5, 2.5, 17.5, 21.5)}" fill="url(#body)"/>\n')
        out.append('<path d="M 12,2.5 V 5" stroke="#7f93a8" stroke-width="1"/>\n')
        out.append('<rect x="11" y="5" width="2" height="5" rx="1" fill="#13283f"/>\n')
        out.append('<path d="M 6.5,11.5 Q 12,13 17.5,11.5" fill="none" stroke="#9fb1c4" '
                   'stroke-width="1"/>\n')
        return svg(size, size, "".join(out), defs)
    # 32 and up: the 32-unit layout, scaled
    g = []
    g.append('<rect x="1" y="1" width="30" height="30" rx="6.5" fill="url(#tile)"/>\n')
    g.append('<rect x="1" y="1" width="30" height="15" rx="6.5" fill="url(#sheen)"/>\n')
    if size >= 48:
        g.append(f'<g clip-path="url(#tileclip)"><path d="{mouse_path(9.5, 5.5, 22.5, 28.5)}" '
                 'fill="#06204a" fill-opacity="0.45" filter="url(#shadow)" '
                 'transform="translate(0.4,1.2)"/></g>\n')
    g.append(f'<path d="{mouse_path(9.5, 4.5, 22.5, 27.5)}" fill="url(#body)"/>\n')
    g.append('<path d="M 16,4.5 V 8" stroke="#8397ad" stroke-width="0.8"/>\n')
    g.append('<path d="M 9.5,14 Q 16,16.2 22.5,14" fill="none" stroke="#9bb0c6" '
             'stroke-width="0.8"/>\n')
    g.append('<rect x="14.6" y="7.5" width="2.8" height="5.6" rx="1.4" fill="url(#wheel)"/>\n')
    if size >= 48:
        # rubber ridges on the wheel and a light line at the back
        for y in (8.7, 9.7, 10.7, 11.7):
            g.append(f'<path d="M 14.9,{y} H 17.1" stroke="#5d7794" stroke-width="0.25"/>\n')
        g.append('<path d="M 12.2,25.1 Q 16,26.3 19.8,25.1" fill="none" stroke="#2fd0dc" '
                 'stroke-width="0.6" stroke-linecap="round"/>\n')
    body = f'<g transform="scale({s})">\n{"".join(g)}</g>\n'
    return svg(size, size, body, defs)


# ---------------------------------------------------------------- Quick Office strip

STRIP_W, STRIP_H = 240, 64


def cell_x(i):
    return 14 + 44 * i


# Each symbol is drawn in a 32 x 32 cell (origin at the cell's top-left corner).
def sym_database(c):
    return f"""
<path d="M 6,8 V 24 A 10,3.6 0 0 0 26,24 V 8 Z" fill="url(#db)"/>
<ellipse cx="16" cy="8" rx="10" ry="3.6" fill="{c['light']}"/>
<path d="M 6,13.5 A 10,3.6 0 0 0 26,13.5" fill="none" stroke="{c['light']}" stroke-width="1.4"/>
<path d="M 6,19 A 10,3.6 0 0 0 26,19" fill="none" stroke="{c['light']}" stroke-width="1.4"/>
<ellipse cx="13" cy="7.3" rx="4.5" ry="1.2" fill="#ffffff" fill-opacity="0.55"/>
"""


def sym_sheet(c):
    rows = "".join(
        f'<path d="M 6,{y} H 26" stroke="#b9c2cc" stroke-width="1"/>' for y in (15.5, 20.5)
    )
    cols = "".join(
        f'<path d="M {x},11 V 26" stroke="#b9c2cc" stroke-width="1"/>' for x in (12.5, 19.5)
    )
    return f"""
<rect x="5" y="5" width="22" height="22" rx="2.5" fill="#f7f9fb"/>
<path d="M 5,7.5 A 2.5,2.5 0 0 1 7.5,5 H 24.5 A 2.5,2.5 0 0 1 27,7.5 V 10.5 H 5 Z" fill="{c['main']}"/>
<rect x="5" y="10.5" width="5" height="16.5" fill="{c['soft']}"/>
{rows}{cols}
<rect x="13" y="16" width="6" height="4" fill="{c['main']}" fill-opacity="0.55"/>
"""


def sym_document(c):
    lines = "".join(
        f'<path d="M 10,{y} H {x}" stroke="#9aa6b2" stroke-width="1.4" stroke-linecap="round"/>'
        for y, x in ((16, 22), (19.5, 22), (23, 18))
    )
    return f"""
<path d="M 8,4 H 19 L 25,10 V 27 A 1.5,1.5 0 0 1 23.5,28.5 H 8.5 A 1.5,1.5 0 0 1 7,27 V 5 A 1,1 0 0 1 8,4 Z"
      fill="#f7f9fb"/>
<path d="M 19,4 V 9 A 1,1 0 0 0 20,10 H 25 Z" fill="#c9d1da"/>
<path d="M 10,10.5 H 16.5" stroke="{c['main']}" stroke-width="2.6" stroke-linecap="round"/>
{lines}
"""


def sym_slides(c):
    return f"""
<path d="M 16,23 L 11,29 M 16,23 L 21,29 M 16,23 V 28" stroke="#aab4be" stroke-width="1.6"
      stroke-linecap="round"/>
<rect x="3.5" y="6" width="25" height="17" rx="1.5" fill="#f7f9fb"/>
<rect x="2.5" y="4.5" width="27" height="3" rx="1.5" fill="#c9d1da"/>
<path d="M 11,15.5 L 11,10.5 A 5,5 0 1 1 6.1,16.5 Z" fill="{c['main']}"/>
<path d="M 10,14.5 L 5.5,14.5 A 4.5,4.5 0 0 1 10,10 Z" fill="{c['soft']}"/>
<path d="M 19,12 H 25 M 19,15 H 25 M 19,18 H 23" stroke="#9aa6b2" stroke-width="1.3"
      stroke-linecap="round"/>
"""


def sym_mail(c):
    return f"""
<rect x="4" y="8" width="24" height="17" rx="2" fill="#f7f9fb"/>
<path d="M 4.6,9.2 L 16,18 L 27.4,9.2" fill="none" stroke="{c['main']}" stroke-width="2"
      stroke-linejoin="round"/>
<path d="M 5,24 L 13.2,16.4 M 27,24 L 18.8,16.4" stroke="#c2cad3" stroke-width="1.2"/>
"""


# drawing, main colour, soft tint, light tint; in strip order: database, spreadsheet, document,
# presentation, mail
SYMBOLS = [
    (sym_database, "#7b5cf0", "#b9a8fa", "#c9bcfb"),
    (sym_sheet, "#e9a320", "#f8e3b8", "#f7d9a0"),
    (sym_document, "#1aa9c2", "#bfe9f0", "#a6e2ec"),
    (sym_slides, "#e04f8b", "#f4b9d1", "#f2a7c6"),
    (sym_mail, "#5fb83a", "#cdebc0", "#bfe5ae"),
]


def strip_svg(hot):
    defs = (
        '<linearGradient id="panel" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="#343d4a"/><stop offset="1" stop-color="#1b2028"/>'
        "</linearGradient>"
        '<linearGradient id="lit" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="#ffffff" stop-opacity="0.34"/>'
        '<stop offset="1" stop-color="#ffffff" stop-opacity="0.12"/>'
        "</linearGradient>"
        '<filter id="glow" x="-30%" y="-30%" width="160%" height="160%">'
        '<feGaussianBlur stdDeviation="1.6"/></filter>'
    )
    out = []
    # The panel is opaque everywhere: the popup paints this strip over its previous frame, so
    # nothing of an earlier name may show through.
    out.append(f'<rect x="0" y="0" width="{STRIP_W}" height="{STRIP_H}" fill="url(#panel)"/>\n')
    out.append(f'<rect x="0.5" y="0.5" width="{STRIP_W - 1}" height="{STRIP_H - 1}" fill="none" '
               'stroke="#0e1116" stroke-width="1"/>\n')
    out.append(f'<path d="M 1,1.5 H {STRIP_W - 1}" stroke="#56637a" stroke-width="1"/>\n')
    out.append(f'<path d="M 8,43.5 H {STRIP_W - 8}" stroke="#ffffff" stroke-opacity="0.08" '
               'stroke-width="1"/>\n')
    for i, (draw, main, soft, light) in enumerate(SYMBOLS):
        x, y = cell_x(i), 6
        cdefs = (
            f'<linearGradient id="db{i}" x1="0" y1="0" x2="1" y2="0">'
            f'<stop offset="0" stop-color="{main}"/><stop offset="0.45" stop-color="{light}"/>'
            f'<stop offset="1" stop-color="{main}"/></linearGradient>'
        )
        colours = dict(main=main, soft=soft, light=light)
        art = draw(colours).replace("url(#db)", f"url(#db{i})")
        cell = [f"<defs>{cdefs}</defs>"]
        if hot:
            # lit cell: a bright rounded square with a coloured rim, the symbol at full strength
            cell.append(f'<rect x="0.5" y="0.5" width="31" height="31" rx="6" fill="{main}" '
                        'fill-opacity="0.30"/>')
            cell.append('<rect x="0.5" y="0.5" width="31" height="31" rx="6" fill="url(#lit)"/>')
            cell.append(f'<rect x="0.5" y="0.5" width="31" height="31" rx="6" fill="none" '
                        f'stroke="{light}" stroke-width="1"/>')
            cell.append(f'<g filter="url(#glow)" opacity="0.55">{art}</g>')
            cell.append(art)
        else:
            cell.append(f'<g opacity="0.80">{art}</g>')
        out.append(f'<g transform="translate({x},{y})">{"".join(cell)}</g>\n')
    return svg(STRIP_W, STRIP_H, "".join(out), defs)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: icons.py OUTDIR")
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)

    def write(name, text):
        with open(os.path.join(outdir, name), "w", encoding="utf-8") as f:
            f.write(text)

    for size in (16, 24, 32, 48, 64, 256):
        write(f"app_{size}.svg", app_svg(size))
    for size in TRAY:
        for variant in ("normal", "left", "right"):
            write(f"tray_{variant}_{size}.svg", tray_svg(size, variant))
    write("quickoffice_normal.svg", strip_svg(hot=False))
    write("quickoffice_hot.svg", strip_svg(hot=True))


if __name__ == "__main__":
    main()
