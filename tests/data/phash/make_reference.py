#!/usr/bin/python3
"""Makes the perceptual-hash fixtures: deterministic images and their
reference hashes computed with Pillow, NumPy and SciPy (Debian's
python3-pil, python3-numpy, python3-scipy).

    /usr/bin/python3 tests/data/phash/make_reference.py

writes the PNG images and reference.tsv beside this script. Columns of
reference.tsv: file, kind, hash (16 hex digits, first coefficient first).
Kinds:
  frame  the file read as an OpenCV frame (BGR or BGRA); BGRA is flattened
         onto white in float32, truncated toward zero
  image  the file read in its own mode; with alpha composited over opaque
         white, otherwise converted to RGB
"""
import os

import numpy as np
import scipy.fftpack
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))


def phash_hex(rgb):
    small = rgb.convert("L").resize((32, 32), Image.LANCZOS)
    pixels = np.asarray(small)
    dct = scipy.fftpack.dct(scipy.fftpack.dct(pixels, axis=0), axis=1)
    low = dct[:8, :8]
    bits = (low > np.median(low)).flatten()
    return "%016x" % int("".join("1" if b else "0" for b in bits), 2)


def as_frame(image):
    """The picture an OpenCV frame of the file is hashed as."""
    if image.mode == "RGBA":
        arr = np.asarray(image)
        alpha = arr[..., 3:4].astype(np.float32) / np.float32(255.0)
        colour = arr[..., :3].astype(np.float32)
        flat = colour * alpha + np.float32(255.0) * (np.float32(1.0) - alpha)
        return Image.fromarray(np.clip(flat, 0, 255).astype(np.uint8), "RGB")
    return image.convert("RGB")


def as_library_image(image):
    """The picture a library image of the file is hashed as."""
    has_alpha = image.mode == "RGBA" and image.getextrema()[3][0] < 255
    if has_alpha:
        white = Image.new("RGBA", image.size, (255, 255, 255, 255))
        return Image.alpha_composite(white, image).convert("RGB")
    return image if image.mode == "RGB" else image.convert("RGB")


def smooth_noise(rng, width, height, cells, channels):
    coarse = rng.randint(0, 256, size=(cells[1], cells[0], channels)).astype(np.uint8)
    mode = "RGB" if channels == 3 else "L"
    img = Image.fromarray(coarse if channels == 3 else coarse[..., 0], mode)
    return img.resize((width, height), Image.BICUBIC)


def gradient(width, height):
    y, x = np.mgrid[0:height, 0:width].astype(np.float64)
    r = 127.5 + 127.5 * np.sin(x / width * 5.0 + y / height * 1.3)
    g = 255.0 * x / max(width - 1, 1)
    b = 255.0 * (y / max(height - 1, 1)) ** 2
    return Image.fromarray(np.dstack([r, g, b]).round().astype(np.uint8), "RGB")


def shapes(width, height):
    arr = np.zeros((height, width, 3), np.uint8)
    arr[:] = (30, 60, 90)
    arr[height // 5 : height // 2, width // 7 : width // 2] = (250, 240, 10)
    arr[height // 2 :, width // 3 : width - width // 6] = (200, 30, 70)
    arr[height // 8 : height // 4, (2 * width) // 3 :] = (20, 220, 160)
    return Image.fromarray(arr, "RGB")


def rgba_scene(rng, width, height):
    base = np.asarray(smooth_noise(rng, width, height, (6, 5), 3))
    y, x = np.mgrid[0:height, 0:width]
    alpha = np.clip(255.0 * x / (width - 1) + 40.0 * np.sin(y / 3.0), 0, 255).astype(np.uint8)
    inside = (x - width * 0.6) ** 2 + (y - height * 0.4) ** 2 < (min(width, height) * 0.25) ** 2
    alpha[inside] = 255
    alpha[: height // 6, : width // 6] = 0
    return Image.fromarray(np.dstack([base, alpha]), "RGBA")


def main():
    rng = np.random.RandomState(20240611)
    images = {
        "gradient_97x61.png": gradient(97, 61),
        "noise_320x180.png": smooth_noise(rng, 320, 180, (16, 9), 3),
        "noise_small_20x13.png": smooth_noise(rng, 20, 13, (5, 4), 3),
        "noise_odd_33x31.png": smooth_noise(rng, 33, 31, (7, 5), 3),
        "exact_32x32.png": smooth_noise(rng, 32, 32, (6, 6), 3),
        "tall_7x200.png": smooth_noise(rng, 7, 200, (3, 20), 3),
        "wide_400x9.png": gradient(400, 9),
        "shapes_201x149.png": shapes(201, 149),
        "gray_123x77.png": smooth_noise(rng, 123, 77, (9, 7), 1),
        "flat_gray_50x50.png": Image.new("L", (50, 50), 77),
        "flat_colour_40x24.png": Image.new("RGB", (40, 24), (200, 120, 33)),
        "single_pixel_1x1.png": Image.new("RGB", (1, 1), (9, 180, 240)),
        "alpha_120x90.png": rgba_scene(rng, 120, 90),
        "alpha_opaque_45x35.png": gradient(45, 35).convert("RGBA"),
        "transparent_16x16.png": Image.new("RGBA", (16, 16), (12, 200, 40, 0)),
        "white_24x24.png": Image.new("RGB", (24, 24), (255, 255, 255)),
    }
    rows = []
    for name, image in sorted(images.items()):
        image.save(os.path.join(HERE, name))
        loaded = Image.open(os.path.join(HERE, name))
        loaded.load()
        if loaded.mode != "L":
            rows.append((name, "frame", phash_hex(as_frame(loaded))))
        rows.append((name, "image", phash_hex(as_library_image(loaded))))
    with open(os.path.join(HERE, "reference.tsv"), "w") as out:
        for row in rows:
            out.write("\t".join(row) + "\n")


if __name__ == "__main__":
    main()
