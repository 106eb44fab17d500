"""The hexadecimal digits of pi for the generated constant tables, and how
the generators write their tables and check the committed ones.

The digits are computed with Machin's formula in integer arithmetic,
    pi = 16 arctan(1/5) - 4 arctan(1/239),
so a table follows from its rule and not from a copied listing.
"""
import pathlib
from typing import Callable

GUARD_BITS = 64


def arctan_inverse(x: int, one: int) -> int:
    """arctan(1/x) scaled by `one`, by its alternating power series."""
    power = one // x
    total = power
    x_squared = x * x
    n = 1
    while power:
        power //= x_squared
        term = power // (2 * n + 1)
        total += -term if n % 2 else term
        n += 1
    return total


def pi_fraction_words(count: int) -> list[int]:
    """The first `count` 32-bit words of pi's fractional part in hexadecimal."""
    bits = 32 * count
    one = 1 << (bits + GUARD_BITS)
    pi = 16 * arctan_inverse(5, one) - 4 * arctan_inverse(239, one)
    fraction = (pi - 3 * one) >> GUARD_BITS
    return [(fraction >> (bits - 32 * (i + 1))) & 0xFFFFFFFF for i in range(count)]


def word_lines(words: list[int], per_line: int = 6) -> list[str]:
    """The words as C++ initialisers, `per_line` to a line."""
    return [" ".join(f"0x{w:08X}u," for w in words[start:start + per_line])
            for start in range(0, len(words), per_line)]


def generator_main(argv: list[str], default_output: str, render: Callable[[], str]) -> int:
    """[OUTPUT] writes the rendered table (default: `default_output` below the
    repository); --check FILE returns 1 when FILE differs from it."""
    root = pathlib.Path(__file__).resolve().parent.parent
    if len(argv) == 3 and argv[1] == "--check":
        return 0 if pathlib.Path(argv[2]).read_text() == render() else 1
    out = pathlib.Path(argv[1]) if len(argv) > 1 else root / default_output
    out.write_text(render())
    return 0
