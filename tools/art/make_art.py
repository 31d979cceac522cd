#!/usr/bin/python3
"""Writes every image of the framework and the products, deterministically.

    /usr/bin/python3 tools/art/make_art.py            write all images
    /usr/bin/python3 tools/art/make_art.py --check    fail if a committed image differs
    /usr/bin/python3 tools/art/make_art.py --preview  also write tools/art/preview/ contact sheets
"""

import argparse
import io
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import framework_art  # noqa: E402
import panel  # noqa: E402
from canvas import REPO  # noqa: E402
from products import PRODUCTS  # noqa: E402


def png_bytes(img):
    buf = io.BytesIO()
    img.save(buf, format="PNG", optimize=True)
    return buf.getvalue()


def framework_images():
    yield "assets/images/knob.png", framework_art.knob()
    for name, direction in (("previous", -1), ("next", 1)):
        yield f"assets/images/{name}_normal.png", framework_art.preset_face(direction, down=False)
        yield f"assets/images/{name}_down.png", framework_art.preset_face(direction, down=True)


def product_images(product):
    yield f"products/{product.key}/art/background.png", panel.background(product)
    for name, draw in product.pictures:
        yield f"products/{product.key}/art/{name}", draw()


def all_images():
    yield from framework_images()
    for p in PRODUCTS:
        yield from product_images(p)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--check", action="store_true", help="compare with the files on disk, write nothing")
    ap.add_argument("--preview", action="store_true", help="write contact sheets to tools/art/preview/")
    args = ap.parse_args()

    problems = []
    for p in PRODUCTS:
        problems += [f"{p.key}: {m}" for m in panel.check(p)]
    for m in problems:
        print("layout:", m, file=sys.stderr)
    if problems:
        return 1

    differ = []
    images = {}
    for rel, img in all_images():
        data = png_bytes(img)
        images[rel] = img
        path = os.path.join(REPO, rel)
        if args.check:
            old = open(path, "rb").read() if os.path.exists(path) else b""
            if old != data:
                differ.append(rel)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        print(f"{rel}: {img.width} x {img.height} {img.mode}, {len(data)} bytes")

    if args.preview:
        import preview
        for p in PRODUCTS:
            for path in preview.write(p, images):
                print("preview:", os.path.relpath(path, REPO))

    if differ:
        for rel in differ:
            print("differs:", rel, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
