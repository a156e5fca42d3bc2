"""The top-level tags of an uncompressed movie, for the scripts that read movies without the engine."""


def tags(fws):
    """(code, body) of each tag up to End or the end of the data; fws is the whole file, header included."""
    if len(fws) < 9:
        return
    bits = fws[8] >> 3
    pos = 8 + (5 + 4 * bits + 7) // 8 + 4
    while pos + 2 <= len(fws):
        word = fws[pos] | fws[pos + 1] << 8
        code, length, body = word >> 6, word & 0x3F, pos + 2
        if length == 0x3F:
            if body + 4 > len(fws):
                return
            length = int.from_bytes(fws[body:body + 4], "little")
            body += 4
        yield code, fws[body:body + length]
        if code == 0:
            return
        pos = body + length
