"""The hexadecimal digits of pi's fractional part, for the table generators.

Computed with Machin's formula in integer arithmetic,
    pi = 16 arctan(1/5) - 4 arctan(1/239),
so tables built from these digits come from their rule and not from a copied
listing.
"""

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
