#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Every seed is made here from nothing (a tiny TrueType font, small PNG and JPEG
pictures, settings files, scripts, JSON), so the corpus carries no third-party
file. With --player (the built tumbletot executable) it also takes trace lines
and a scene dump from a short headless run as JSON seeds.

    python3 fuzz/make_seeds.py [--player build/player/tumbletot]
"""
import argparse
import os
import shutil
import struct
import subprocess
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def put(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


# --- Pictures ------------------------------------------------------------------------

def png(width, height, colour_type, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def rgba_png(width, height):
    rows = [b"".join(bytes((x * 30 % 256, y * 40 % 256, 128, 255 if (x + y) % 3 else 90))
                     for x in range(width)) for y in range(height)]
    return png(width, height, 6, rows)


def grey_png(width, height):
    return png(width, height, 0, [bytes((x * 16) % 256 for x in range(width))
                                  for _ in range(height)])


def jpeg(width, height):
    """A JPEG from ImageMagick, or None when `convert` is not there."""
    if not shutil.which("convert"):
        return None
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "seed.jpg")
        subprocess.run(["convert", "-size", f"{width}x{height}", "gradient:red-blue",
                        "-quality", "70", path], check=True)
        with open(path, "rb") as f:
            return f.read()


# --- A tiny TrueType font: one square outline for every printable ASCII character ----

def table_checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(f">{len(data) // 4}I", data)) & 0xFFFFFFFF


def tiny_font():
    first, last = 32, 126
    chars = last - first + 1
    glyph_count = 2  # .notdef (empty) and the square
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, 1000,
                       0, 0, 50, 0, 550, 700, 0, 8, 2, 0, 0)
    hhea = struct.pack(">IhhhHhhhhhh4hhH", 0x00010000, 800, -200, 0, 600, 0, 0, 550, 1, 0, 0,
                       0, 0, 0, 0, 0, glyph_count)
    maxp = struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, glyph_count, 4, 1, 0, 0, 2, 0, 0, 0, 0,
                       0, 0, 0, 0)
    hmtx = struct.pack(">HhHh", 600, 0, 600, 50)
    square = struct.pack(">hhhhhHH", 1, 50, 0, 550, 700, 3, 0)
    square += bytes([0x01] * 4)  # on-curve points, 16-bit signed deltas
    square += struct.pack(">hhhh", 50, 500, 0, -500) + struct.pack(">hhhh", 0, 0, 700, 0)
    square += b"\0" * (-len(square) % 4)
    glyf = square
    loca = struct.pack(">HHH", 0, 0, len(square) // 2)
    # cmap format 4: one segment through a glyph id array (all to the square), then 0xFFFF.
    seg_count = 2
    ends = struct.pack(">HH", last, 0xFFFF)
    starts = struct.pack(">HH", first, 0xFFFF)
    deltas = struct.pack(">hh", 0, 1)
    range_offsets = struct.pack(">HH", seg_count * 2, 0)
    glyph_ids = struct.pack(f">{chars}H", *([1] * chars))
    body = ends + b"\0\0" + starts + deltas + range_offsets + glyph_ids
    subtable = struct.pack(">HHHHHHH", 4, 14 + len(body), 0, seg_count * 2, 2, 1, 0) + body
    cmap = struct.pack(">HHHHI", 0, 1, 3, 1, 12) + subtable
    family = "Seed".encode("utf-16-be")
    name = struct.pack(">HHH", 0, 2, 6 + 24) + \
        struct.pack(">HHHHHH", 3, 1, 0x409, 1, len(family), 0) + \
        struct.pack(">HHHHHH", 3, 1, 0x409, 4, len(family), 0) + family
    post = struct.pack(">IIhhIIIII", 0x00030000, 0, -100, 50, 0, 0, 0, 0, 0)
    tables = {b"cmap": cmap, b"glyf": glyf, b"head": head, b"hhea": hhea, b"hmtx": hmtx,
              b"loca": loca, b"maxp": maxp, b"name": name, b"post": post}
    count = len(tables)
    power = 1
    while power * 2 <= count:
        power *= 2
    out = struct.pack(">IHHHH", 0x00010000, count, power * 16, power.bit_length() - 1,
                      count * 16 - power * 16)
    offset = 12 + 16 * count
    directory, data = b"", b""
    for tag in sorted(tables):
        table = tables[tag]
        directory += tag + struct.pack(">III", table_checksum(table), offset + len(data),
                                       len(table))
        data += table + b"\0" * (-len(table) % 4)
    return out + directory + data


# --- Settings ------------------------------------------------------------------------------

def fnv1a(data):
    h = 2166136261
    for byte in data:
        h = ((h ^ byte) * 16777619) & 0xFFFFFFFF
    return h


def settings_file(lines):
    body = "tumbletot-settings 1\n" + "".join(line + "\n" for line in lines)
    return body + "checksum %08x\n" % fnv1a(body.encode())


# --- Seeds --------------------------------------------------------------------------------

def picture_seeds():
    font = tiny_font()
    pictures = {"square.ttf": font, "rgba.png": rgba_png(12, 9), "grey.png": grey_png(7, 5)}
    picture = jpeg(16, 12)
    if picture:
        pictures["gradient.jpg"] = picture
    for name, data in pictures.items():
        put("image_font", name, data)
        stem, suffix = os.path.splitext(name)
        put("image_font", f"{stem}_half{suffix}", data[:len(data) // 2])
        put("image_font", f"{stem}_head{suffix}", data[:40])
    put("image_font", "garbage.bin", bytes((i * 73 + 19) % 256 for i in range(300)))
    put("image_font", "empty.bin", b"")


def settings_seeds():
    good = settings_file(["int KEY_AD_COUNT 2", "bool background_sound_key true",
                          "bool effect_sound_key false"])
    put("settings", "good.txt", good)
    put("settings", "escaped_key.txt", settings_file(["int a%20b -2147483648", "bool %25 true"]))
    put("settings", "header_only.txt", settings_file([]))
    put("settings", "truncated.txt", good[: len(good) // 2])
    put("settings", "no_checksum.txt", good[: good.index("checksum")])
    put("settings", "bad_checksum.txt", good.replace("checksum ", "checksum 0"))
    put("settings", "body_lines.txt", "int KEY_AD_COUNT 7\nbool x false\n")
    put("settings", "empty.txt", "")


def script_seeds():
    put("script", "every_command.txt",
        "# every command once\nwait 3.5\ntap 384 512\ndown 10 20\nmove 30 40\nup 30 40\n"
        "drag 100 900 100 300\ndrag 1 2 3 4 0.5\nkey back\nkey 42\nbackground\nforeground\n"
        "screenshot shot one.png\ndump tree.json\nquit\n")
    put("script", "errors.txt", "wait -1\n")
    put("script", "numbers.txt", "tap 1e3 -2.5E-1\nwait 86400\nwait 0\n")
    put("script", "comments.txt", "  # only a comment\n\n\ttap 1 2 # trailing\r\nkey BACK\n")
    put("script", "bad_words.txt", "tap x y\nkey -1\nscreenshot .png\nwarp 1\n")


def json_seeds(player):
    put("json_read", "literals.json", '[true,false,null,0,-0.5e10,"a\\u00e9\\ud83d\\ude00\\n"]')
    put("json_read", "object.json", '{"t":1.25,"ev":"scene","name":"HomeLayer","nested":{"a":[]}}')
    put("json_read", "deep.json", "[" * 199 + "]" * 199)
    put("json_read", "bad_utf8.json", b'["\xc3\x28"]')
    put("json_read", "trailing.json", '{"a":1} x')
    put("json_write", "ops.bin", bytes(range(0, 256, 7)) * 3)
    put("json_write", "texts.bin", b"\x04\x05\xc3\xa9\xff\xfe\x41\x02\x03a\x04\x03\xe2\x82\xac")
    if not player:
        return
    # A real trace and dump from a short headless run.
    with tempfile.TemporaryDirectory() as folder:
        script = os.path.join(folder, "tour.txt")
        dump = os.path.join(folder, "home.json")
        trace = os.path.join(folder, "trace.jsonl")
        with open(script, "w") as f:
            f.write(f"wait 3.5\ntap 384 700\nwait 1\nkey back\nwait 0.5\ndump {dump}\n"
                    "background\nforeground\nkey back\n")
        subprocess.run([player, "--headless", "--data", folder, "--script", script,
                        "--trace", trace, "--seed", "1"], check=True)
        with open(trace, "rb") as f:
            lines = f.read().splitlines()
        kinds = {}
        for line in lines:
            kind = line.split(b'"ev":"', 1)[-1].split(b'"', 1)[0].decode()
            kinds.setdefault(kind, line)
        for kind, line in kinds.items():
            put("json_read", f"trace_{kind}.json", line)
        with open(dump, "rb") as f:
            put("json_read", "dump_home.json", f.read().strip())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--player", help="the built tumbletot executable, for trace and dump seeds")
    args = parser.parse_args()
    picture_seeds()
    settings_seeds()
    script_seeds()
    json_seeds(args.player)


if __name__ == "__main__":
    main()
