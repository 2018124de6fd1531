#!/usr/bin/python3.11
"""Draws the package's small images. Authoring only (needs Debian's python3-pil); the outputs
are committed and compiled into the library, so builds never run this."""
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

HERE = Path(__file__).resolve().parent
SCALE = 4  # drawn large, then reduced, for smoother edges

SKIN = (240, 200, 160)
BLUE = (40, 90, 180)
DARK = (30, 40, 60)
GOLD = (220, 170, 30)
RED = (200, 30, 30)
GREEN = (40, 150, 60)
GREY = (120, 120, 120)


def canvas(size=16):
    img = Image.new("RGBA", (size * SCALE, size * SCALE), (0, 0, 0, 0))
    return img, ImageDraw.Draw(img)


def box(*coords):
    return [c * SCALE for c in coords]


def person(d, x, y, shirt):
    d.ellipse(box(x + 3, y, x + 8, y + 5), fill=SKIN, outline=DARK, width=SCALE // 2)
    d.pieslice(box(x, y + 5, x + 11, y + 16), 180, 360, fill=shirt, outline=DARK, width=SCALE // 2)


def key(d, x, y):
    d.ellipse(box(x, y, x + 6, y + 6), outline=GOLD, width=SCALE * 2)
    d.rectangle(box(x + 5, y + 2, x + 14, y + 4), fill=GOLD)
    d.rectangle(box(x + 11, y + 4, x + 13, y + 7), fill=GOLD)


def save_gif(img, name, size=16):
    small = img.resize((size, size), Image.LANCZOS)
    alpha = small.getchannel("A")
    rgb = Image.new("RGB", small.size, (255, 255, 255))
    rgb.paste(small, mask=alpha)
    pal = rgb.quantize(colors=255)
    # Index 255 is the transparent colour.
    pal.putpalette(pal.getpalette()[: 255 * 3] + [255, 0, 255])
    px = pal.load()
    for yy in range(size):
        for xx in range(size):
            if alpha.getpixel((xx, yy)) < 96:
                px[xx, yy] = 255
    pal.save(HERE / "gfx" / f"{name}.gif", transparency=255, optimize=False)


def draw_user():
    img, d = canvas()
    person(d, 2, 1, BLUE)
    return img


def draw_groups():
    img, d = canvas()
    person(d, 5, 0, GREEN)
    person(d, 0, 2, BLUE)
    return img


def draw_permission():
    img, d = canvas()
    key(d, 1, 4)
    return img


def draw_userpermission():
    img, d = canvas()
    person(d, 0, 1, BLUE)
    d.rectangle(box(8, 9, 15, 15), fill=GOLD, outline=DARK, width=SCALE // 2)
    d.arc(box(9, 5, 14, 12), 180, 360, fill=DARK, width=SCALE)
    return img


def draw_disable():
    img, d = canvas()
    d.ellipse(box(1, 1, 15, 15), fill=(235, 235, 235), outline=RED, width=SCALE * 2)
    d.line(box(4, 12, 12, 4), fill=RED, width=SCALE * 2)
    return img


def draw_hide():
    img, d = canvas()
    d.ellipse(box(1, 4, 15, 12), fill=(255, 255, 255), outline=DARK, width=SCALE)
    d.ellipse(box(6, 5, 10, 11), fill=BLUE)
    d.line(box(2, 14, 14, 2), fill=RED, width=SCALE * 2)
    return img


def draw_custom():
    img, d = canvas()
    c = 8 * SCALE
    for angle in range(0, 360, 45):
        d.pieslice([c - 7 * SCALE, c - 7 * SCALE, c + 7 * SCALE, c + 7 * SCALE],
                   angle - 12, angle + 12, fill=GREY)
    d.ellipse(box(3, 3, 13, 13), fill=GREY)
    d.ellipse(box(6, 6, 10, 10), fill=(255, 255, 255))
    return img


def draw_readonly():
    img, d = canvas()
    d.arc(box(4, 1, 12, 10), 180, 360, fill=DARK, width=SCALE * 2)
    d.rectangle(box(4, 5, 12, 6), fill=None)
    d.line(box(4, 5, 4, 8), fill=DARK, width=SCALE * 2)
    d.line(box(12, 5, 12, 8), fill=DARK, width=SCALE * 2)
    d.rectangle(box(2, 8, 14, 15), fill=GOLD, outline=DARK, width=SCALE // 2)
    d.rectangle(box(7, 10, 9, 13), fill=DARK)
    return img


def draw_component():
    img, d = canvas()
    d.rectangle(box(2, 3, 14, 13), fill=(120, 170, 230), outline=DARK, width=SCALE // 2)
    d.rectangle(box(4, 6, 12, 9), fill=(255, 255, 255))
    return img


def draw_comptype():
    img, d = canvas()
    d.polygon(box(8, 1, 15, 4, 8, 7, 1, 4), fill=(170, 200, 240), outline=DARK)
    d.polygon(box(1, 4, 8, 7, 8, 15, 1, 12), fill=(90, 130, 200), outline=DARK)
    d.polygon(box(8, 7, 15, 4, 15, 12, 8, 15), fill=(60, 100, 170), outline=DARK)
    return img


def draw_policy():
    img, d = canvas()
    d.polygon(box(8, 1, 14, 3, 13, 10, 8, 15, 3, 10, 2, 3), fill=GREEN, outline=DARK)
    d.line(box(5, 8, 7, 10, 11, 5), fill=(255, 255, 255), width=SCALE * 2)
    return img


def save_palette_bitmap(name, icon):
    """24 by 24, 256 colours: the 16-pixel icon on a framed tile."""
    tile = Image.new("RGB", (24, 24), (212, 208, 200))
    d = ImageDraw.Draw(tile)
    d.rectangle([0, 0, 23, 23], outline=(128, 128, 128))
    small = icon.resize((16, 16), Image.LANCZOS)
    tile.paste(small, (4, 4), small)
    tile.quantize(colors=256).save(HERE / "palette" / f"{name}.bmp")


def save_banner():
    w, h = 372, 77
    img = Image.new("RGB", (w, h))
    d = ImageDraw.Draw(img)
    for x in range(w):
        t = x / (w - 1)
        d.line([x, 0, x, h], fill=(int(30 + 90 * t), int(60 + 110 * t), int(120 + 100 * t)))
    try:
        font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 26)
        small = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 12)
    except OSError:
        font = small = ImageFont.load_default()
    d.text((86, 14), "Security UI", font=font, fill=(255, 255, 255))
    d.text((88, 50), "users, groups, permissions, form policies", font=small,
           fill=(225, 235, 250))
    shield = draw_policy().resize((56, 56), Image.LANCZOS)
    img.paste(shield, (16, 10), shield)
    img.quantize(colors=256).save(HERE / "palette" / "about_banner.bmp")


def main():
    icons = {
        "user": draw_user, "groups": draw_groups, "permission": draw_permission,
        "userpermission": draw_userpermission, "disable": draw_disable, "hide": draw_hide,
        "custom": draw_custom, "readonly": draw_readonly, "component": draw_component,
        "comptype": draw_comptype, "policy": draw_policy,
    }
    for name, draw in icons.items():
        save_gif(draw(), name)
    save_palette_bitmap("TKAVIWSECURITYDLG", draw_userpermission())
    save_palette_bitmap("TKAVIWFORMPOLICYDLG", draw_policy())
    save_palette_bitmap("TKAVIWCHANGEPASSWORDDLG", draw_permission())
    save_banner()


if __name__ == "__main__":
    main()
