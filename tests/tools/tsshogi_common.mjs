// What the tsshogi fixture scripts share: a seeded generator and the legal moves of a tsshogi position.

// A small seeded generator (mulberry32): returns a function giving numbers in [0, 1), the same sequence on
// every run for one seed, so the fixtures come out the same.
export function seededRandom(seed) {
  return function random() {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = seed;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const squares = [];
for (const f of "123456789") for (const r of "abcdefghi") squares.push(f + r);

// Every legal move of `position` (a tsshogi Position): board moves with and without promotion by square, then
// drops; tsshogi's own isValidMove decides.
export function legalMoves(position) {
  const moves = [];
  for (const from of squares)
    for (const to of squares) {
      if (from === to) continue;
      for (const usi of [from + to, from + to + "+"]) {
        const m = position.createMoveByUSI(usi);
        if (m && position.isValidMove(m)) moves.push(m);
      }
    }
  for (const piece of "RBGSNLP")
    for (const to of squares) {
      const m = position.createMoveByUSI(piece + "*" + to);
      if (m && position.isValidMove(m)) moves.push(m);
    }
  return moves;
}
