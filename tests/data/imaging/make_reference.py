#!/usr/bin/python3
"""Makes the resampling and compositing fixtures with Pillow (Debian's
python3-pil and python3-numpy):

    /usr/bin/python3 tests/data/imaging/make_reference.py

Sources: src_gray_53x41.png (L), src_rgb_64x48.png (RGB), src_rgba_40x30.png
(RGBA). For each source and each target size, <source>__<W>x<H>.png is
Pillow's Image.resize((W, H), Image.LANCZOS). over_white_rgba_40x30.png is
the RGBA source composited over opaque white (Image.alpha_composite), as RGB.
"""
import os

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = [(32, 32), (17, 9), (150, 101), (200, 7), (64, 20), (3, 3)]


def main():
    rng = np.random.RandomState(7)
    y, x = np.mgrid[0:41, 0:53]
    gray = (127 + 100 * np.sin(x / 4.0) * np.cos(y / 7.0) + rng.randint(-20, 21, size=x.shape)).clip(0, 255)
    rgb = rng.randint(0, 256, size=(48, 64, 3))
    rgb[10:30, 20:50] = (250, 10, 10)
    yy, xx = np.mgrid[0:30, 0:40]
    rgba = np.dstack([rng.randint(0, 256, size=(30, 40, 3)), (xx * 255 // 39)])
    rgba[5:12, 5:12, 3] = 0
    rgba[15:25, 20:30, 3] = 255
    sources = {
        "src_gray_53x41": Image.fromarray(gray.astype(np.uint8), "L"),
        "src_rgb_64x48": Image.fromarray(rgb.astype(np.uint8), "RGB"),
        "src_rgba_40x30": Image.fromarray(rgba.astype(np.uint8), "RGBA"),
    }
    for name, image in sources.items():
        image.save(os.path.join(HERE, name + ".png"))
        for w, h in SIZES:
            image.resize((w, h), Image.LANCZOS).save(os.path.join(HERE, "%s__%dx%d.png" % (name, w, h)))
    rgba_image = sources["src_rgba_40x30"]
    white = Image.new("RGBA", rgba_image.size, (255, 255, 255, 255))
    Image.alpha_composite(white, rgba_image).convert("RGB").save(os.path.join(HERE, "over_white_rgba_40x30.png"))


if __name__ == "__main__":
    main()
