#!/usr/bin/env python3
"""Prints the round functions of the RIPEMD lines in hash/ripemd.cpp.

Each round is sixteen steps of each line written out, the two lines' steps
interleaved. The message-word orders follow the
designers' rule: the left line uses rho^j in round j, the right line
rho^j(pi(i)) with pi(i) = 9i + 5 mod 16. The shift amounts are the designers'
published tables. Each step names its registers as the reference description
does: with the register variables fixed, step k of a line (0 to 79) works on
the list rotated right by k.

The four-register rounds serve RIPEMD-128 and -256, the five-register rounds
RIPEMD-160 and -320.

Usage: gen_ripemd_steps.py [OUTPUT]         (default: hash/ripemd_steps.inc)
       gen_ripemd_steps.py --check FILE  (exit status 1 when FILE differs)
"""
import sys

sys.dont_write_bytecode = True  # run from the source tree: leave no __pycache__ in it
from pi_digits import generator_main  # noqa: E402

RHO = [7, 4, 13, 1, 10, 6, 15, 3, 12, 0, 9, 5, 2, 14, 11, 8]
SHIFT_LEFT = [
    [11, 14, 15, 12, 5, 8, 7, 9, 11, 13, 14, 15, 6, 7, 9, 8],
    [7, 6, 8, 13, 11, 9, 7, 15, 7, 12, 15, 9, 11, 7, 13, 12],
    [11, 13, 6, 7, 14, 9, 13, 15, 14, 8, 13, 6, 5, 12, 7, 5],
    [11, 12, 14, 15, 14, 15, 9, 8, 9, 14, 5, 6, 8, 6, 5, 12],
    [9, 15, 5, 11, 6, 8, 13, 12, 5, 12, 13, 14, 11, 8, 5, 6],
]
SHIFT_RIGHT = [
    [8, 9, 9, 11, 13, 15, 15, 5, 7, 7, 8, 11, 14, 14, 12, 6],
    [9, 13, 15, 7, 12, 8, 9, 11, 7, 7, 12, 7, 6, 15, 13, 11],
    [9, 7, 15, 11, 8, 6, 6, 14, 12, 13, 5, 14, 13, 13, 7, 5],
    [15, 5, 8, 11, 14, 14, 6, 14, 6, 9, 12, 9, 12, 5, 15, 8],
    [8, 5, 12, 9, 12, 5, 14, 6, 8, 13, 6, 5, 15, 13, 11, 11],
]


def order(round_index, right):
    words = [(9 * i + 5) % 16 if right else i for i in range(16)]
    for _ in range(round_index):
        words = [RHO[w] for w in words]
    return words


def steps(registers, round_index, right, names):
    """The sixteen step lines of one round of one line, on register names Names."""
    f = registers - round_index if right else round_index + 1
    side = 'R' if right else 'L'
    # The four-round members end their right line with the constant 0, as
    # the five-round members do: KR4.
    constant = 'K{}{}'.format(side, 4 if right and round_index == registers - 1 else round_index)
    shifts = (SHIFT_RIGHT if right else SHIFT_LEFT)[round_index]
    lines = []
    for i, w in enumerate(order(round_index, right)):
        k = 16 * round_index + i
        regs = [names[(j - k) % registers] for j in range(registers)]
        lines.append('  RMD{}(F{}, {}, {}, x[{}], {});'.format(registers, f, constant, ', '.join(regs), w, shifts[i]))
    return lines


def round_function(registers, round_index):
    """One round of both lines, their steps interleaved one by one: the two
    chains are independent, so the processor overlaps them."""
    left = ['a', 'b', 'c', 'd', 'e'][:registers]
    right = [n + '2' for n in left]
    head = '__attribute__((always_inline)) inline void Lines{}Round{}('.format(registers, round_index + 1)
    indent = ' ' * 4
    lines = [head,
             indent + ', '.join('std::uint32_t& ' + n for n in left) + ',',
             indent + ', '.join('std::uint32_t& ' + n for n in right) + ',',
             indent + 'const std::uint32_t* x) {']
    for l, r in zip(steps(registers, round_index, False, left), steps(registers, round_index, True, right)):
        lines.append(l)
        lines.append(r)
    lines.append('}')
    return '\n'.join(lines)


def render():
    head = ('// The rounds of the RIPEMD lines, printed by tools/gen_ripemd_steps.py from\n'
            '// the designers\' word-order rule and shift tables; do not edit.\n\n')
    rounds = [round_function(registers, j) for registers in (4, 5) for j in range(registers)]
    return head + '\n\n'.join(rounds) + '\n'


if __name__ == '__main__':
    sys.exit(generator_main(sys.argv, 'hash/ripemd_steps.inc', render))
