#!/usr/bin/env python3
"""Writes the fuzzers' seed files: small pictures of every form the BMP reader takes, each a few
dozen bytes, small MIDI files and a small SoundFont. Run from this folder; the output is committed
beside it."""
import struct


def bmp(name, width, height, bits, pixels, compression=0, palette=(), header=40, masks=(),
        colours_used=0, image_size=None):
    if header == 12:
        info = struct.pack('<IHHHH', 12, width, height & 0xFFFF, 1, bits)
        table = b''.join(struct.pack('<BBB', c & 0xFF, (c >> 8) & 0xFF, c >> 16) for c in palette)
    else:
        info = struct.pack('<IiiHHIIiiII', header if header <= 40 else header, width, height, 1,
                           bits, compression, len(pixels) if image_size is None else image_size,
                           2835, 2835, colours_used, 0)
        if header > 40:
            info += b''.join(struct.pack('<I', m) for m in masks)
            info = info.ljust(header, b'\0')
        elif masks:
            info += b''.join(struct.pack('<I', m) for m in masks)
        table = b''.join(struct.pack('<I', c) for c in palette)
    offset = 14 + len(info) + len(table)
    data = b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset) + info + table + pixels
    with open('bmp/' + name, 'wb') as out:
        out.write(data)


def rows(width, height, bytes_per_pixel, value):
    stride = (width * bytes_per_pixel + 3) // 4 * 4
    out = b''
    for y in range(height):
        row = b''.join(value(x, y) for x in range(width))
        out += row.ljust(stride, b'\0')
    return out


bgr = lambda x, y: bytes([x * 40 & 0xFF, y * 60 & 0xFF, (x + y) * 30 & 0xFF])
bmp('rgb24.bmp', 3, 2, 24, rows(3, 2, 3, bgr))
bmp('rgb24-topdown.bmp', 3, -2, 24, rows(3, 2, 3, bgr))
bmp('rgb24-row.bmp', 5, 1, 24, rows(5, 1, 3, bgr))
bmp('rgb32.bmp', 2, 2, 32, rows(2, 2, 4, lambda x, y: bgr(x, y) + b'\0'))
bmp('rgb16.bmp', 3, 2, 16, rows(3, 2, 2, lambda x, y: struct.pack('<H', x * 0x421 + y * 0x1F)))
bmp('bitfields16.bmp', 3, 2, 16, rows(3, 2, 2, lambda x, y: struct.pack('<H', x * 0x841 + y)),
    compression=3, masks=(0xF800, 0x07E0, 0x001F))
bmp('bitfields32-v4.bmp', 2, 2, 32, rows(2, 2, 4, lambda x, y: bgr(x, y) + b'\xff'),
    compression=3, header=108, masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000))
bmp('pal1.bmp', 9, 2, 1, bytes([0b10101010, 0b10000000, 0, 0, 0b01010101, 0, 0, 0]),
    palette=(0x000000, 0xFFFFFF))
bmp('pal4.bmp', 3, 2, 4, bytes([0x12, 0x30, 0, 0, 0x45, 0x60, 0, 0]),
    palette=tuple(i * 0x111111 for i in range(16)), colours_used=16)
bmp('pal8.bmp', 3, 2, 8, bytes([0, 1, 2, 0, 3, 4, 255, 0]),
    palette=(0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x808080), colours_used=5)
bmp('core-pal8.bmp', 2, 2, 8, bytes([0, 1, 0, 0, 1, 0, 0, 0]), palette=(0x102030, 0x405060),
    header=12)
bmp('rle8.bmp', 4, 3, 8, bytes([4, 1, 0, 0, 0, 3, 2, 0, 1, 0, 0, 0, 2, 2, 0, 2, 1, 0, 1, 3, 0, 1]),
    compression=1, palette=(0, 0xFF0000, 0x00FF00, 0x0000FF), colours_used=4)
bmp('rle4.bmp', 4, 2, 4, bytes([4, 0x12, 0, 0, 0, 4, 0x34, 0x56, 0, 1]), compression=2,
    palette=tuple(i * 0x111111 for i in range(16)))
# Three branches that only value profiling found from the seeds above: a compression the reader
# does not know, bit masks that overlap, and run-length data said to be longer than the file.
bmp('unknown-compression.bmp', 3, 2, 24, rows(3, 2, 3, bgr), compression=7)
bmp('overlapping-masks.bmp', 3, 2, 16, rows(3, 2, 2, lambda x, y: struct.pack('<H', x * 0x841 + y)),
    compression=3, masks=(0xFF00, 0x0FF0, 0x00FF))
rle_past_end = bytes([4, 1, 0, 0, 0, 1])
bmp('rle8-size-past-end.bmp', 4, 3, 8, rle_past_end, compression=1,
    palette=(0, 0xFF0000, 0x00FF00, 0x0000FF), colours_used=4, image_size=len(rle_past_end) + 4096)


def quantity(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def track(*events):
    body = b''.join(quantity(delta) + bytes(message) for delta, message in events)
    body += b'\x00\xff\x2f\x00'
    return b'MTrk' + struct.pack('>I', len(body)) + body


def midi(name, format, division, *tracks, riff=False):
    data = b'MThd' + struct.pack('>IHHH', 6, format, len(tracks), division) + b''.join(tracks)
    if riff:
        data = b'RIFF' + struct.pack('<I', len(data) + 12) + b'RMIDdata' + \
            struct.pack('<I', len(data)) + data
    with open('midi/' + name, 'wb') as out:
        out.write(data)


tempo = (0, [0xFF, 0x51, 3, 0x07, 0xA1, 0x20])
notes = [(0, [0xC0, 5]), (0, [0x90, 60, 100]), (48, [0x80, 60, 0]), (0, [0x90, 64, 90]),
         (48, [64, 0]), (0, [0xB0, 7, 100]), (0, [0xE0, 0, 64])]
midi('format0.mid', 0, 96, track(tempo, *notes))
midi('format1.mid', 1, 96, track(tempo, (96, [0xFF, 0x51, 3, 0x03, 0xD0, 0x90])),
     track(*notes), track((24, [0x91, 48, 80]), (96, [0x81, 48, 0])))
midi('sysex.mid', 0, 480, track((0, [0xF0, 5, 0x7E, 0x7F, 9, 1, 0xF7]), (10, [0xF7, 2, 1, 2]),
                                (0, [0x90, 62, 64]), (480, [0x90, 62, 0])))
midi('smpte.mid', 0, 0xE728, track((0, [0x90, 70, 100]), (100, [0x80, 70, 64])))
midi('rmid.mid', 0, 96, track(*notes), riff=True)


def chunk(name, body):
    return name + struct.pack('<I', len(body)) + body + b'\0' * (len(body) % 2)


def riff_list(kind, *chunks):
    return chunk(b'LIST', kind + b''.join(chunks))


def soundfont(name, presets, instruments, samples, sm24=False):
    """presets: (name, bank, program, zones); instruments: (name, zones); a zone is a list of
    (generator, amount) pairs; samples: (name, points, loop, type, link)."""
    def level(headers, record):
        bags = gens = mods = b''
        header_bytes = b''
        bag = gen = 0
        for head, zones in headers:
            header_bytes += record(head, bag)
            for zone in zones:
                bags += struct.pack('<HH', gen, 0)
                gens += b''.join(struct.pack('<HH', g, a) for g, a in zone)
                gen += len(zone)
                bag += 1
        header_bytes += record(None, bag)
        bags += struct.pack('<HH', gen, 0)
        return header_bytes, bags, b'\0' * 10, gens + b'\0' * 4

    def preset_record(head, bag):
        n, bank, program = head if head else (b'EOP', 0, 0)
        return struct.pack('<20sHHHIII', n, program, bank, bag, 0, 0, 0)

    def instrument_record(head, bag):
        return struct.pack('<20sH', head if head else b'EOI', bag)

    phdr, pbag, pmod, pgen = level([((n, b, p), z) for n, b, p, z in presets], preset_record)
    inst, ibag, imod, igen = level(instruments, instrument_record)
    smpl = shdr = b''
    for n, points, (loop_start, loop_end), kind, link in samples:
        start = len(smpl) // 2
        smpl += struct.pack('<%dh' % len(points), *points) + b'\0' * 92
        shdr += struct.pack('<20sIIIIIBbHH', n, start, start + len(points), start + loop_start,
                            start + loop_end, 22050, 60, 0, link, kind)
    shdr += struct.pack('<20sIIIIIBbHH', b'EOS', 0, 0, 0, 0, 0, 0, 0, 0, 0)
    body = b'sfbk' + riff_list(b'INFO', chunk(b'ifil', struct.pack('<HH', 2, 1)),
                               chunk(b'isng', b'EMU8000\0'), chunk(b'INAM', b'Seed\0\0'))
    sdta = [chunk(b'smpl', smpl)]
    if sm24:
        # The low byte of each point, for 24-bit samples.
        sdta.append(chunk(b'sm24', bytes(i * 37 & 0xFF for i in range(len(smpl) // 2))))
    body += riff_list(b'sdta', *sdta)
    body += riff_list(b'pdta', chunk(b'phdr', phdr), chunk(b'pbag', pbag), chunk(b'pmod', pmod),
                      chunk(b'pgen', pgen), chunk(b'inst', inst), chunk(b'ibag', ibag),
                      chunk(b'imod', imod), chunk(b'igen', igen), chunk(b'shdr', shdr))
    with open('soundfont/' + name, 'wb') as out:
        out.write(chunk(b'RIFF', body))


def key_range(low, high):
    return (43, low | high << 8)


def velocity_range(low, high):
    return (44, low | high << 8)


tone = [0, 3000, 6000, 3000, 0, -3000, -6000, -3000]
soundfont('small.sf2',
          [(b'Piano', 0, 0, [[(52, 5)], [key_range(0, 63), (41, 0)], [key_range(64, 127), (41, 1)]]),
           (b'Kit', 128, 0, [[(41, 1)]])],
          [(b'Low', [[(52, 3)], [key_range(0, 127), velocity_range(0, 80), (53, 0)],
                     [velocity_range(81, 127), (53, 1)]]),
           (b'Stereo', [[(53, 1)], [(53, 2)]])],
          [(b'Mono', tone, (2, 6), 1, 0), (b'Left', tone * 2, (0, 16), 4, 2),
           (b'Right', tone, (1, 7), 2, 1)])
soundfont('sm24.sf2',
          [(b'Piano', 0, 0, [[key_range(0, 127), (41, 0)]])],
          [(b'Tone', [[(53, 0)]])],
          [(b'Mono', tone, (2, 6), 1, 0)], sm24=True)
